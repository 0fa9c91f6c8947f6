#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

namespace nimbra {

class Demuxer;

// One segment of an on-demand session's plan: where the producer cuts (video ticks) and what
// the media playlist announces (seconds from the plan's first keyframe).
struct PlanSegment {
    int64_t startPts = 0;
    int64_t endPts = 0;
    double startSeconds = 0;
    double durationSeconds = 0;
    bool discontinuous = false;
    bool operator==(const PlanSegment&) const = default;
};
using SegmentPlan = std::vector<PlanSegment>;

// The outcome of the keyframe spacing scan.
struct IRAPSpacingResult {
    enum class Kind { measured, exceedsScanBudget, singleIRAP, unknown };
    Kind kind = Kind::unknown;
    double seconds = 0; // measured spacing, or the 30 s budget
    static constexpr double scanBudgetSeconds = 30;
};

// The builders of the segment plan; pure functions of their inputs (the spacing scan reads the
// demuxer). Invalid input gives an empty plan.
namespace SegmentPlanBuilder {
constexpr double targetSeconds = 4.0;
constexpr int maximumSegments = 200000;

bool indexIsUsable(std::vector<int64_t> keyframes, AVRational timeBase, double duration, double maxGap,
                   double minCoverage, double tailSlack);
// "index unusable (...)" or "<K> IRAPs in index, need >=2".
std::string indexUnusableReason(std::vector<int64_t> keyframes, AVRational timeBase);
SegmentPlan planFromDeclaredBoundaries(const std::vector<double>& starts, AVRational timeBase, int64_t anchor,
                                       double duration);
SegmentPlan keyframeAlignedPlan(std::vector<int64_t> keyframes, AVRational timeBase, double duration);
IRAPSpacingResult measureIRAPSpacing(Demuxer& demuxer, int32_t streamIndex, AVRational timeBase,
                                     double anchorSeconds);
double strideForSpacing(const IRAPSpacingResult& result);
std::string spacingReason(const IRAPSpacingResult& result);
SegmentPlan uniformStridePlan(AVRational timeBase, int64_t anchor, double duration, double stride);
SegmentPlan mergingShortSegments(SegmentPlan plan, double minimum);
std::vector<int64_t> keyframeReachTicks(int64_t advance, std::vector<int64_t> keyframes,
                                        const std::vector<int64_t>& starts);
std::optional<int64_t> peakSegmentBitrate(const SegmentPlan& plan, const std::map<int64_t, int64_t>& byteMap);
// The plan index of the segment that holds `seconds` (0 before the plan, the last one after it);
// none for an empty plan.
std::optional<int> segmentIndex(const SegmentPlan& plan, double seconds);
} // namespace SegmentPlanBuilder

} // namespace nimbra
