#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine_clock.h"
#include "platform/executor.h"

namespace nimbra {

// What a read of a player item's logs fetches (bits).
struct ItemDiagnosticRequest {
    static constexpr uint32_t access = 1;
    static constexpr uint32_t errors = 2;
    static constexpr uint32_t failureDetails = 4;
    static constexpr uint32_t finalRead = access | errors | failureDetails;
    uint32_t bits = 0;
    bool contains(uint32_t b) const { return (bits & b) == b; }
    bool empty() const { return bits == 0; }
    bool operator==(const ItemDiagnosticRequest&) const = default;
};

struct ItemDiagnosticSnapshot {
    struct Access {
        std::string uri;
        std::string server;
        int64_t bytes = 0;
        int requests = 0;
        int stalls = 0;
        int droppedFrames = 0;
        bool operator==(const Access&) const = default;
    };
    struct Error {
        int code = 0;
        std::string domain;
        std::optional<std::string> comment;
        std::optional<std::string> uri;
        std::optional<std::string> server;
        bool operator==(const Error&) const = default;
    };
    std::optional<std::vector<Access>> access;
    std::optional<std::vector<Error>> errors;
    std::vector<std::string> failureDetails;
    std::optional<std::vector<std::string>> failedTracks;
};

struct ItemLogCounters {
    std::optional<int64_t> transferredBytes;
    std::optional<int> droppedFrames;
    bool operator==(const ItemLogCounters&) const = default;
};

class AVPlayerItemDiagnostics;

// The process-wide pool that reads player-item logs off the main thread, one read per item
// at a time, each bounded by the read timeout; results come back on the main executor.
class ItemDiagnosticReadPool : public std::enable_shared_from_this<ItemDiagnosticReadPool> {
public:
    // The shared pool, made on first use: engine pool threads, the host's main executor, the
    // shared engine clock, read timeout 15 s.
    static std::shared_ptr<ItemDiagnosticReadPool> shared();
    static std::shared_ptr<ItemDiagnosticReadPool> create(std::shared_ptr<Executor> worker,
        std::shared_ptr<Executor> main, std::shared_ptr<EngineClock> clock, double readTimeout = 15.0);

    const double readTimeout;
    // Queues a read of `diagnostics`' pending request (main thread).
    void read(const std::shared_ptr<AVPlayerItemDiagnostics>& diagnostics);
    // Forgets `diagnostics` when it is waiting for a read.
    void detach(const AVPlayerItemDiagnostics* diagnostics);
    size_t pendingCount() const;
    int runningCount() const;

private:
    ItemDiagnosticReadPool(std::shared_ptr<Executor> worker, std::shared_ptr<Executor> main,
        std::shared_ptr<EngineClock> clock, double readTimeout);
    void startNext();
    void finishRead(const std::shared_ptr<AVPlayerItemDiagnostics>& d, uint64_t readID, ItemDiagnosticRequest served,
        std::optional<ItemDiagnosticSnapshot> snapshot);

    std::shared_ptr<Executor> worker_;
    std::shared_ptr<Executor> main_;
    std::shared_ptr<EngineClock> clock_;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<AVPlayerItemDiagnostics>> pending_;
    std::map<uint64_t, TimerHandle> timeouts_; // per read in flight
    int running_ = 0;
    uint64_t nextReadID_ = 1;
};

// Reads one player item's access and error logs off the main thread. Its state belongs to
// the main thread; the read itself runs on the pool.
class AVPlayerItemDiagnostics : public std::enable_shared_from_this<AVPlayerItemDiagnostics> {
public:
    using ReadFunction = std::function<ItemDiagnosticSnapshot(ItemDiagnosticRequest)>;
    using DescribeFunction = std::function<std::string()>;
    using SnapshotHandler = std::function<void(const ItemDiagnosticSnapshot&, ItemDiagnosticRequest served)>;
    using RetiredHandler = std::function<void(const ItemLogCounters&, bool completed)>;

    static constexpr int kMaximumAccessEntries = 5;

    static std::shared_ptr<AVPlayerItemDiagnostics> create(
        ReadFunction read, DescribeFunction describe, std::shared_ptr<ItemDiagnosticReadPool> pool);

    bool active = true;
    bool retired = false;
    ItemDiagnosticRequest pending;
    int seenErrors = 0;
    ItemLogCounters counters;
    SnapshotHandler onSnapshot;
    RetiredHandler onRetired;
    const std::shared_ptr<ItemDiagnosticReadPool> pool;

    // Adds `bits` to the pending request and asks the pool to read (or leaves it queued while
    // a read of this object is in flight). Nothing for retired diagnostics.
    void request(uint32_t bits);
    void refresh();
    // The entries after this object's access cursor, cut so that no more than five entries are
    // ever returned for it; advances the cursor.
    std::vector<ItemDiagnosticSnapshot::Access> newAccessEntries(
        const std::vector<ItemDiagnosticSnapshot::Access>& list);
    // Only while active: marks retired, drops onSnapshot, stores `completion` as onRetired and
    // asks for the final read; the completion later gets the final counters and whether the
    // read completed within the pool's timeout.
    void retire(RetiredHandler completion);
    // One line describing the item for the log.
    std::string describeItem() const { return describe_ ? describe_() : std::string("item"); }

private:
    friend class ItemDiagnosticReadPool;
    AVPlayerItemDiagnostics(ReadFunction read, DescribeFunction describe, std::shared_ptr<ItemDiagnosticReadPool> pool);

    ReadFunction read_;
    DescribeFunction describe_;
    std::optional<uint64_t> inFlightRead_;
    size_t accessCursor_ = 0;
    int returnedAccess_ = 0;
};

} // namespace nimbra
