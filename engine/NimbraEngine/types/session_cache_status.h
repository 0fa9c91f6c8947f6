#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "types/playback_enums.h"

namespace nimbra {

// The session cache's state as the diagnostics publish it.
struct SessionCacheStatus {
    SessionCacheRoute route = SessionCacheRoute::none;
    std::string capability = "inactive";
    std::optional<int64_t> requestedBudgetBytes;
    std::optional<int64_t> volumeSafetyLimitBytes;
    int64_t baseEffectiveBudgetBytes = 0;
    int64_t playbackSafeFloorBytes = 0;
    int64_t effectiveBudgetBytes = 0;
    int64_t currentResidentBytes = 0;
    int64_t currentForwardBytes = 0;
    int forwardWindowSegments = 0;
    int backwardWindowSegments = 0;
    bool producerParked = false;
    int64_t evictionCount = 0;
    bool hardWindowFloorExceeded = false;
    std::optional<SessionCacheCleanupReason> cleanupReason;
    SessionCacheCleanupResult cleanupResult = SessionCacheCleanupResult::notRun;
    std::optional<std::string> lastFailure;

    bool operator==(const SessionCacheStatus&) const = default;

    // Route none, capability "inactive", nothing requested, all counts 0, not run.
    static SessionCacheStatus empty() { return {}; }
    // A native remote-HLS session: route nativeRemoteHLS, capability "unsupported", the
    // requested budget, every count 0, no cleanup reason, no failure.
    static SessionCacheStatus nativeRemoteHLS(std::optional<int64_t> requestedBudgetBytes)
    {
        SessionCacheStatus s;
        s.route = SessionCacheRoute::nativeRemoteHLS;
        s.capability = "unsupported";
        s.requestedBudgetBytes = requestedBudgetBytes;
        return s;
    }
};

} // namespace nimbra
