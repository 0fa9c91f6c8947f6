#pragma once

#include <optional>
#include <vector>

namespace nimbra {

// The live rewind window.
struct LiveWindow {
    std::optional<double> windowSeconds;
    double edgeTime = 0;
    double playhead = 0;
    std::optional<double> residentFloorSeconds;
    double lastEdgeStepSeconds = 0;
    std::optional<double> targetDurationSeconds;
    std::optional<double> edgeHoldbackSeconds;
    std::vector<double> trackingDistances;
    bool isAtEdge = false;

    bool operator==(const LiveWindow&) const = default;
};

} // namespace nimbra
