#pragma once

#include <optional>
#include <utility>

#include "platform/published.h"

namespace nimbra {

// A closed range of seconds.
struct SecondsRange {
    double lowerBound = 0;
    double upperBound = 0;
    bool contains(double t) const { return t >= lowerBound && t <= upperBound; }
    bool operator==(const SecondsRange&) const = default;
};

// The engine's clock: every field is published; setting one publishes the new value to its
// subscribers at once. `currentTime` is on the display (presentation) axis, `sourceTime` the
// same instant on the source's own timeline (subtitle cues are timed on it).
class PlaybackClock {
public:
    Published<double> currentTime{0.0};
    Published<double> sourceTime{0.0};
    Published<float> progress{0.0f};
    Published<double> liveEdgeTime{0.0};
    Published<std::optional<SecondsRange>> seekableLiveRange{std::nullopt};
    Published<bool> isAtLiveEdge{false};
    Published<double> behindLiveSeconds{0.0};
    Published<double> bufferedPosition{0.0};
    Published<bool> sourceTimeFollowsPicture{false};

    // Stop: currentTime, bufferedPosition and progress go back to 0.
    void stop()
    {
        currentTime.set(0.0);
        bufferedPosition.set(0.0);
        progress.set(0.0f);
    }
};

} // namespace nimbra
