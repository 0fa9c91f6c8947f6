#pragma once

#include "platform/engine_clock.h"
#include "reader/detour_block_cache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbra {

// Serves reads that land behind the held connection's window (a "detour") without moving
// the connection: one block-aligned ranged fetch per miss, kept in a DetourBlockCache. It
// also tracks the current run of contiguous detour reads, so the reader can tell a long
// sequential run (worth a fresh connection) from scattered index reads, and releases blocks
// that went idle. Used from the reader's read path only; the cache itself is thread-safe.
class DetourReader {
public:
    enum class Kind { hit, fetched, rateLimited, failed };
    struct Outcome {
        Kind kind = Kind::failed;
        int64_t count = 0;
        double retryAfter = 0;
    };
    // One ranged fetch of `length` bytes at `offset` into `data`: fetched, rateLimited (with
    // the server's Retry-After) or failed.
    using BlockFetch = std::function<Outcome(int64_t offset, int64_t length, std::vector<uint8_t>& data)>;
    using Log = std::function<void(const std::string& line)>;

    static constexpr double kBlockIdleSeconds = 30;

    DetourReader(std::shared_ptr<EngineClock> clock, BlockFetch fetch, Log verboseLog);

    // Copies up to `count` bytes at `offset` (never past the end of its block) from the cache,
    // else from one fetch of the whole block, which is cached when it arrived complete and
    // `keepBlocks`. No fetch while a read deadline is armed. `fileSize` bounds the block.
    Outcome read(uint8_t* destination, int64_t count, int64_t offset, int64_t fileSize, bool deadlineArmed,
                 bool keepBlocks);
    // The cache only; hit false when the block is not resident.
    std::pair<int64_t, bool> readCached(uint8_t* destination, int64_t count, int64_t offset);

    // Notes `count` bytes served at `offset` as part of the current run.
    void noteRun(int64_t offset, int64_t count);
    // Whether a read at `offset` continues a run of at least `bytes`.
    bool continuesRunOf(int64_t offset, int64_t bytes) const;
    void endRun();
    // Releases blocks idle for 30 s; at most once a second unless `force`.
    void releaseIdle(bool force);

    DetourBlockCache& cache() { return _cache; }

private:
    std::shared_ptr<EngineClock> _clock;
    BlockFetch _fetch;
    Log _verboseLog;
    DetourBlockCache _cache;
    EngineClock::TimePoint _lastIdleSweep = EngineClock::TimePoint::min();
    int64_t _runNextExpected = -1;
    int64_t _runBytes = 0;
};

} // namespace nimbra
