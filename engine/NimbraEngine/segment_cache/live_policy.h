#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace nimbra {

// How many entries a live playlist window keeps.
struct LiveWindowSizing {
    static constexpr double defaultWindowSeconds = 60;
    static constexpr double windowCapSeconds = 86400;
    static constexpr double edgeMarginSeconds = 15;
    static constexpr double smallestEntrySeconds = 0.5;
    static constexpr int minimumEntries = 8;
    static constexpr int maximumEntries = 900;
    static constexpr int residentCapExtra = 24;

    double targetSegmentDurationSeconds = 0;
    std::optional<double> dvrWindowSeconds;
    int64_t retentionBudgetBytes = 0; // 0 or less: no byte limit
    std::optional<double> edgeCushionSeconds;

    // Entries that cover the window at the mean (or target) segment duration.
    int entryCount(std::optional<double> meanSegmentSeconds) const;
    // Seconds one entry stands for: the target (at least 0.5 s), or the mean when longer.
    double perEntrySeconds(std::optional<double> meanSegmentSeconds) const;
    // The sizing in force when the DVR policy gives a snapshot: its window and bytes replace
    // the base ones (an expired snapshot leaves no window and no byte limit).
    LiveWindowSizing withSnapshot(std::optional<double> windowSeconds, int64_t retentionBytes) const;
    // Entries actually served: the asked count, bounded by what the byte budget holds at the
    // average stored segment size, then kept within 8 ... 900.
    int servedEntries(std::optional<double> meanSegmentSeconds, std::optional<int64_t> averageSegmentBytes) const;
    // The window target of the live start-up gate: entryCount without a mean, within 8 ... 900.
    int startupWindowTarget() const;
};

// Values of the live start-up gate.
struct LiveStartupPolicy {
    static constexpr double graceCapSeconds = 120;
    static constexpr double holdbackTargets = 3;
    static constexpr double backlogRecheckSeconds = 0.025;

    // The two process switches: NIMBRA_BOUNDED_START_FLOOR exactly "1" forbids a bounded start
    // below the holdback; NIMBRA_FIRST_SERVE_LATCH_ALL exactly "0" limits the first-serve latch.
    bool boundedStartFloorsAtHoldback = false;
    bool firstServeLatchCoversEngineCut = true;

    using Lookup = std::function<const char*(const char*)>;
    static LiveStartupPolicy fromEnvironment(const Lookup& lookup);
    // Read from the process environment the first time it is asked, then fixed.
    static const LiveStartupPolicy& processWide();

    // The start grace kept by a provider: none unless finite and not negative, at most 120 s.
    static std::optional<double> startupGrace(std::optional<double> seconds);
    // The single-segment start minimum: none unless finite and above 0.
    static std::optional<double> singleSegmentMinimum(std::optional<double> seconds);
    // Three target durations, or the edge cushion when that is longer.
    static double holdbackSeconds(double targetDurationSeconds, std::optional<double> edgeCushionSeconds);
};

// Thresholds of the live outage decisions, for a sealed target duration T (seconds).
struct LiveOutagePolicy {
    static constexpr double defaultHoldTargetSeconds = 6;
    static constexpr double segmentWaitRecheckSeconds = 1;

    // Blocking reloads are withdrawn once nothing was finalized for longer than 1.5 T.
    static double stalledAfterSeconds(double targetDurationSeconds) { return 1.5 * targetDurationSeconds; }
    // The source is late past 1.5 T, or past 1.25 cadences when that is longer, never past
    // the silence limit.
    static double lateThresholdSeconds(double targetDurationSeconds, std::optional<double> cadenceSeconds);
    // Silence beyond which the producer gives the source up: max(1.5 T, 35 − 1.5 T); 0 without T.
    static double silenceLimitSeconds(std::optional<double> targetDurationSeconds);
    // Playable depth an ENDLIST still needs to reach the player: T; 0 without T.
    static double closeNeedSeconds(std::optional<double> targetDurationSeconds);
    // How long a blocking reload may be held: three sealed target durations, 18 s before a seal.
    static double blockingReloadHoldSeconds(std::optional<int> sealedTargetDuration);
};

} // namespace nimbra
