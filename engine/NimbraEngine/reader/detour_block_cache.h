#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace nimbra {

// A small least-recently-used cache of 4 MiB source blocks fetched off the held connection.
// Its capacity grows by one block (up to a ceiling) whenever a block it evicted for room is
// fetched again, and falls back toward the base capacity as blocks go idle.
class DetourBlockCache {
public:
    static constexpr int64_t kBlockSize = 4194304;
    static constexpr int kBaseBlocks = 8;
    static constexpr int kCeilingBlocks = 24;

    using Block = std::shared_ptr<const std::vector<uint8_t>>;

    // `now` answers seconds on a monotonic clock.
    explicit DetourBlockCache(std::function<double()> now);

    static int64_t blockIndex(int64_t offset) { return offset >> 22; }

    // Copies from the block holding `offset`, never across the block's end. (copied, hit)
    std::pair<int64_t, bool> read(uint8_t* destination, int64_t count, int64_t offset);
    Block block(int64_t offset);
    void insert(int64_t index, std::vector<uint8_t> data);
    // Releases blocks not stored or hit for `seconds`; answers how many.
    int releaseIdle(double seconds);
    void removeAll();

    int currentCapacity() const;
    int residentBlocks() const;
    std::vector<int64_t> residentIndexes() const;
    std::vector<int64_t> evictedForCapacity() const;

private:
    mutable std::mutex _lock;
    std::map<int64_t, Block> _blocks;
    std::vector<int64_t> _lru;
    std::map<int64_t, double> _lastHit;
    std::vector<int64_t> _evictedForCapacity;
    int _currentCapacity = kBaseBlocks;
    std::function<double()> _now;
};

} // namespace nimbra
