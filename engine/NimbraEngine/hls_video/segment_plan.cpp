#include "hls_video/segment_plan.h"

#include "demux/demuxer.h"
#include "hls_video/engine_utilities.h"
#include "hls_video/video_stream_checks.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nimbra::SegmentPlanBuilder {

namespace {

using HLSVideoEngineUtilities::fixed;

bool validTimeBase(AVRational tb) { return tb.num >= 1 && tb.den >= 1; }
double secondsPerTick(AVRational tb) { return double(tb.num) / double(tb.den); }

// A tick count from seconds, or none when it is not finite or reaches 2^62 in magnitude.
std::optional<int64_t> ticks(double seconds, double perTick)
{
    const double value = std::trunc(seconds / perTick);
    if (!std::isfinite(value) || std::fabs(value) >= 4611686018427387904.0)
        return std::nullopt;
    return int64_t(value);
}

std::optional<int64_t> anchored(int64_t anchor, std::optional<int64_t> offset)
{
    int64_t out = 0;
    if (!offset || __builtin_add_overflow(anchor, *offset, &out))
        return std::nullopt;
    return out;
}

double atLeastAMillisecond(double duration) { return duration > 0.001 ? duration : 0.001; }

} // namespace

bool indexIsUsable(std::vector<int64_t> keyframes, AVRational timeBase, double duration, double maxGap,
                   double minCoverage, double tailSlack)
{
    if (!validTimeBase(timeBase) || !(duration > 0) || keyframes.size() < 2)
        return false;
    std::sort(keyframes.begin(), keyframes.end());
    const double perTick = secondsPerTick(timeBase);
    const double coverage = double(keyframes.back() - keyframes.front()) * perTick;
    if (coverage < minCoverage || duration - coverage > tailSlack)
        return false;
    for (size_t i = 1; i < keyframes.size(); ++i)
        if (double(keyframes[i] - keyframes[i - 1]) * perTick > maxGap)
            return false;
    return true;
}

std::string indexUnusableReason(std::vector<int64_t> keyframes, AVRational timeBase)
{
    if (keyframes.size() < 2)
        return std::to_string(keyframes.size()) + " IRAPs in index, need >=2";
    std::sort(keyframes.begin(), keyframes.end());
    double coverage = 0;
    double largestGap = 0;
    if (validTimeBase(timeBase)) {
        const double perTick = secondsPerTick(timeBase);
        coverage = double(keyframes.back() - keyframes.front()) * perTick;
        for (size_t i = 1; i < keyframes.size(); ++i)
            largestGap = std::max(largestGap, double(keyframes[i] - keyframes[i - 1]) * perTick);
    }
    return "index unusable (" + std::to_string(keyframes.size()) + " IRAPs, coverage=" + fixed("%.1f", coverage) +
           "s, largestGap=" + fixed("%.1f", largestGap) + "s)";
}

SegmentPlan planFromDeclaredBoundaries(const std::vector<double>& starts, AVRational timeBase, int64_t anchor,
                                       double duration)
{
    if (!validTimeBase(timeBase) || !(duration > 0) || starts.size() < 2 || starts[0] != 0)
        return {};
    double shortest = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < starts.size(); ++i) {
        if (!(starts[i] > starts[i - 1]))
            return {};
        shortest = std::min(shortest, starts[i] - starts[i - 1]);
    }
    const double perTick = secondsPerTick(timeBase);
    const double end = starts.back() < duration ? duration : starts.back() + shortest;
    const double backoff = std::min(shortest * 0.5, 0.5);
    SegmentPlan plan;
    for (size_t j = 0; j < starts.size(); ++j) {
        const bool last = j + 1 == starts.size();
        PlanSegment segment;
        segment.startSeconds = starts[j];
        const auto start = j == 0 ? std::optional<int64_t>(anchor) : anchored(anchor, ticks(starts[j] - backoff, perTick));
        const auto stop = last ? anchored(anchor, ticks(end, perTick)) : anchored(anchor, ticks(starts[j + 1] - backoff, perTick));
        if (!start || !stop)
            return {};
        segment.startPts = *start;
        segment.endPts = *stop;
        segment.durationSeconds = atLeastAMillisecond((last ? end : starts[j + 1]) - starts[j]);
        plan.push_back(segment);
    }
    return plan;
}

SegmentPlan keyframeAlignedPlan(std::vector<int64_t> keyframes, AVRational timeBase, double duration)
{
    if (keyframes.size() < 2 || !validTimeBase(timeBase))
        return {};
    std::sort(keyframes.begin(), keyframes.end());
    const double perTick = secondsPerTick(timeBase);
    const int64_t first = keyframes.front();
    const auto endPts = anchored(first, ticks(duration, perTick));
    if (!endPts)
        return {};
    SegmentPlan plan;
    size_t at = 0; // the keyframe the next segment starts at
    for (int m = 0;; ++m) {
        PlanSegment segment;
        segment.startPts = keyframes[at];
        segment.startSeconds = double(keyframes[at] - first) * perTick;
        size_t next = at + 1;
        while (next < keyframes.size() && double(keyframes[next] - first) * perTick < targetSeconds * (m + 1))
            ++next;
        if (next >= keyframes.size()) {
            segment.endPts = *endPts;
            segment.durationSeconds = atLeastAMillisecond(duration - segment.startSeconds);
            plan.push_back(segment);
            break;
        }
        segment.endPts = keyframes[next];
        segment.durationSeconds = atLeastAMillisecond(double(keyframes[next] - first) * perTick - segment.startSeconds);
        plan.push_back(segment);
        at = next;
    }
    return plan;
}

IRAPSpacingResult measureIRAPSpacing(Demuxer& demuxer, int32_t streamIndex, AVRational timeBase, double anchorSeconds)
{
    if (!validTimeBase(timeBase))
        return {};
    const double perTick = secondsPerTick(timeBase);
    demuxer.seek(std::max(0.0, anchorSeconds));
    std::optional<int64_t> reference;
    IRAPSpacingResult result;
    bool decided = false;
    VideoStreamChecks::readPackets(demuxer, 20000, [&](const AVPacket& packet) {
        if (packet.stream_index != streamIndex)
            return true;
        const int64_t timestamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (timestamp == AV_NOPTS_VALUE)
            return true;
        const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
        if (!reference) {
            if (key)
                reference = timestamp;
            return true;
        }
        const double spacing = double(timestamp - *reference) * perTick;
        if (key && spacing > 0)
            result = {IRAPSpacingResult::Kind::measured, spacing};
        else if (spacing > IRAPSpacingResult::scanBudgetSeconds)
            result = {IRAPSpacingResult::Kind::exceedsScanBudget, IRAPSpacingResult::scanBudgetSeconds};
        else
            return true;
        decided = true;
        return false;
    });
    if (decided)
        return result;
    if (reference)
        return {IRAPSpacingResult::Kind::singleIRAP, IRAPSpacingResult::scanBudgetSeconds};
    return {};
}

double strideForSpacing(const IRAPSpacingResult& result)
{
    if (result.kind == IRAPSpacingResult::Kind::unknown || !std::isfinite(result.seconds))
        return targetSeconds;
    return std::max(result.seconds, targetSeconds);
}

std::string spacingReason(const IRAPSpacingResult& result)
{
    switch (result.kind) {
    case IRAPSpacingResult::Kind::measured:
        return "measured IRAP spacing " + fixed("%.3f", result.seconds) + "s";
    case IRAPSpacingResult::Kind::exceedsScanBudget:
        return "IRAP spacing exceeds the " + fixed("%.0f", result.seconds) + "s scan budget";
    case IRAPSpacingResult::Kind::singleIRAP:
        return "source holds one IRAP, no second to space against";
    case IRAPSpacingResult::Kind::unknown:
        break;
    }
    return "IRAP spacing unknown (no keyframe scanned)";
}

SegmentPlan uniformStridePlan(AVRational timeBase, int64_t anchor, double duration, double stride)
{
    if (!std::isfinite(duration) || !(duration > 0))
        return {};
    if (!std::isfinite(stride) || !(stride > 0))
        stride = duration * 0.25 > maximumSegments ? duration / maximumSegments : targetSeconds;
    else if (duration / stride > maximumSegments)
        stride = duration / maximumSegments;
    const int count = int(std::clamp(std::ceil(duration / stride), 1.0, double(maximumSegments)));
    if (!validTimeBase(timeBase))
        return {};
    const double perTick = secondsPerTick(timeBase);
    SegmentPlan plan;
    plan.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double start = i * stride;
        const double end = ((i + 1) * stride < duration && i != count - 1) ? (i + 1) * stride : duration;
        const auto startPts = anchored(anchor, ticks(start, perTick));
        const auto endPts = anchored(anchor, ticks(end, perTick));
        if (!startPts || !endPts)
            return {};
        plan.push_back({*startPts, *endPts, start, atLeastAMillisecond(end - start), false});
    }
    return plan;
}

SegmentPlan mergingShortSegments(SegmentPlan plan, double minimum)
{
    if (plan.size() < 2 || minimum <= 0)
        return plan;
    SegmentPlan kept;
    for (const auto& segment : plan) {
        if (!kept.empty() && segment.durationSeconds < minimum) {
            kept.back().endPts = segment.endPts;
            kept.back().durationSeconds += segment.durationSeconds;
        } else {
            kept.push_back(segment);
        }
    }
    if (kept.size() >= 2 && kept[0].durationSeconds < minimum) {
        kept[1].startPts = kept[0].startPts;
        kept[1].startSeconds = kept[0].startSeconds;
        kept[1].discontinuous = kept[0].discontinuous;
        kept[1].durationSeconds += kept[0].durationSeconds;
        kept.erase(kept.begin());
    }
    if (kept.size() >= 2 && kept.back().durationSeconds < targetSeconds) {
        auto& before = kept[kept.size() - 2];
        before.endPts = kept.back().endPts;
        before.durationSeconds += kept.back().durationSeconds;
        kept.pop_back();
    }
    return kept;
}

std::vector<int64_t> keyframeReachTicks(int64_t advance, std::vector<int64_t> keyframes,
                                        const std::vector<int64_t>& starts)
{
    if (advance <= 0)
        return {};
    std::sort(keyframes.begin(), keyframes.end());
    std::vector<int64_t> reach;
    reach.reserve(starts.size());
    for (int64_t s : starts) {
        const auto below = std::lower_bound(keyframes.begin(), keyframes.end(), s);
        if (below == keyframes.begin()) {
            reach.push_back(advance);
            continue;
        }
        const int64_t k = *std::prev(below);
        reach.push_back(std::max<int64_t>(0, std::min(s - k - 1, advance)));
    }
    return reach;
}

std::optional<int64_t> peakSegmentBitrate(const SegmentPlan& plan, const std::map<int64_t, int64_t>& byteMap)
{
    if (plan.size() < 2)
        return std::nullopt;
    double peak = 0;
    for (size_t i = 0; i + 1 < plan.size(); ++i) {
        const auto start = byteMap.find(plan[i].startPts);
        const auto end = byteMap.find(plan[i].endPts);
        if (start == byteMap.end() || end == byteMap.end() || start->second < 0 || start->second >= end->second ||
            !(plan[i].durationSeconds > 0))
            return std::nullopt;
        peak = std::max(peak, double(end->second - start->second) * 8 / plan[i].durationSeconds);
    }
    if (!(peak > 0) || !std::isfinite(peak))
        return std::nullopt;
    return int64_t(peak);
}

std::optional<int> segmentIndex(const SegmentPlan& plan, double seconds)
{
    if (plan.empty())
        return std::nullopt;
    const auto after = std::upper_bound(plan.begin(), plan.end(), seconds,
                                        [](double t, const PlanSegment& s) { return t < s.startSeconds; });
    if (after == plan.begin())
        return 0;
    return int(std::distance(plan.begin(), after)) - 1;
}

} // namespace nimbra::SegmentPlanBuilder
