#pragma once

#include "types/playback_enums.h"
#include "types/session_cache_status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nimbra {

class Demuxer;
class HLSLocalServer;
class HLSSegmentProducer;
class SegmentCache;
class VideoSegmentProvider;

// The slow half of stopping a loopback session: everything the session detached, closed in a
// fixed order on the blocking pool so that stop() returns at once. The producer gets one
// bounded wait; the demuxers close last, which also ends a read the producer is stuck in.
struct SessionTeardownTask {
    std::shared_ptr<HLSSegmentProducer> producer; // already told to stop
    std::shared_ptr<HLSLocalServer> server;
    std::shared_ptr<SegmentCache> cache;
    std::shared_ptr<VideoSegmentProvider> provider;
    SessionCacheCleanupReason reason = SessionCacheCleanupReason::sessionStopped;
    std::function<void(const SessionCacheStatus&)> statusCallback;
    std::optional<int64_t> requestedBudgetBytes; // only when positive
    int64_t baseEffectiveBudgetBytes = 0;
    std::optional<int64_t> volumeSafetyLimitBytes;
    // main, pre-opened, then those replaced by restarts
    std::vector<std::shared_ptr<Demuxer>> demuxers;
    // Owned codec parameter copies: released with the task.
    std::vector<std::shared_ptr<void>> ownedValues;

    static constexpr double producerWaitSeconds = 3;

    void run();
    // Runs the task on the engine's blocking pool.
    static void start(SessionTeardownTask task);
};

} // namespace nimbra
