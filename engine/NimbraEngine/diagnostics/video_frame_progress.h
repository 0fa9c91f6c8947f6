#pragma once

#include <optional>
#include <vector>

namespace nimbra {

// The video-frame sampler's record: watches the newest decoded frame time against the player
// clock and reports when pictures stop changing while the clock runs (a gap) and when they
// change again (resumed).
struct VideoFrameProgress {
    struct Event {
        enum class Case { gap, resumed };
        Case value = Case::gap;
        double age = 0;          // seconds since the picture last changed
        double clockAdvance = 0; // gap only: how far the clock ran meanwhile
        bool operator==(const Event&) const = default;
    };

    int samples = 0;
    std::optional<double> frameTime;
    std::optional<double> changedAt;
    std::optional<double> clockAtChange;
    std::optional<double> lastClock;
    bool gapReported = false;
    bool recoveryPending = false;

    bool operator==(const VideoFrameProgress&) const = default;

    // The stall threshold: max(3 x frame interval, 0.35 s); 0.35 s when the interval is absent,
    // not finite or not above 0.
    static double threshold(std::optional<double> frameInterval);

    // One sample: the newest decoded frame time, whether playing, the frame interval, the
    // player clock and a monotonic now.
    std::optional<Event> observe(std::optional<double> newestFrameTime, bool isPlaying,
        std::optional<double> frameInterval, double clock, double now);

    // Whether the picture is frozen now: enough samples (or a pending recovery), a recent
    // sample (at most 0.25 s old, not in the future), and both the wall time since the last
    // change and the clock's advance past the threshold.
    bool isFrozen(std::optional<double> sampleAt, std::optional<double> frameInterval, double now) const;
};

// Kept by the host beside VideoFrameProgress for its recovery steps.
struct VideoPresentationProgress {
    enum class Action { nudge, reload };
    std::optional<double> suspectClock;
    std::optional<double> suspectAt;
    std::optional<double> healthyAt;
    std::optional<double> lastClock;
    std::optional<double> lastObservation;
    int attempts = 0;
    bool operator==(const VideoPresentationProgress&) const = default;
};

// Watches the seconds of demuxed video packets for a gap well beyond their usual cadence.
struct VideoPacketProgress {
    struct Gap {
        double previous = 0;
        double gap = 0;
        double cadence = 0;
        bool operator==(const Gap&) const = default;
    };

    static constexpr size_t kMaximumIntervals = 8;

    std::optional<double> last;
    std::vector<double> intervals; // recent positive steps, oldest first

    // The kept interval at position count / 2 in ascending order; none when there are none.
    std::optional<double> typicalInterval() const;
    std::optional<Gap> observe(double seconds);
};

} // namespace nimbra
