#include "segment_cache/live_policy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace nimbra {

int LiveWindowSizing::entryCount(std::optional<double> meanSegmentSeconds) const
{
    double window;
    if (!dvrWindowSeconds || std::isnan(*dvrWindowSeconds))
        window = defaultWindowSeconds;
    else if (*dvrWindowSeconds <= 0)
        window = 0;
    else
        window = std::min(*dvrWindowSeconds, windowCapSeconds);
    if (edgeCushionSeconds)
        window = std::max(window, *edgeCushionSeconds + edgeMarginSeconds);
    return static_cast<int>(std::ceil(window / perEntrySeconds(meanSegmentSeconds)));
}

double LiveWindowSizing::perEntrySeconds(std::optional<double> meanSegmentSeconds) const
{
    double per = std::isnan(targetSegmentDurationSeconds) ? smallestEntrySeconds
                                                          : std::max(targetSegmentDurationSeconds, smallestEntrySeconds);
    if (meanSegmentSeconds && *meanSegmentSeconds >= per)
        per = *meanSegmentSeconds;
    return per;
}

LiveWindowSizing LiveWindowSizing::withSnapshot(std::optional<double> windowSeconds, int64_t retentionBytes) const
{
    LiveWindowSizing sizing = *this;
    sizing.dvrWindowSeconds = windowSeconds;
    sizing.retentionBudgetBytes = retentionBytes;
    return sizing;
}

int LiveWindowSizing::servedEntries(std::optional<double> meanSegmentSeconds,
                                    std::optional<int64_t> averageSegmentBytes) const
{
    int entries = entryCount(meanSegmentSeconds);
    if (retentionBudgetBytes > 0 && averageSegmentBytes && *averageSegmentBytes > 0)
        entries = static_cast<int>(std::min<int64_t>(entries, retentionBudgetBytes / *averageSegmentBytes));
    return std::clamp(entries, minimumEntries, maximumEntries);
}

int LiveWindowSizing::startupWindowTarget() const
{
    return std::clamp(entryCount(std::nullopt), minimumEntries, maximumEntries);
}

LiveStartupPolicy LiveStartupPolicy::fromEnvironment(const Lookup& lookup)
{
    LiveStartupPolicy policy;
    const char* floor = lookup ? lookup("NIMBRA_BOUNDED_START_FLOOR") : nullptr;
    const char* latch = lookup ? lookup("NIMBRA_FIRST_SERVE_LATCH_ALL") : nullptr;
    policy.boundedStartFloorsAtHoldback = floor && std::string_view(floor) == "1";
    policy.firstServeLatchCoversEngineCut = !(latch && std::string_view(latch) == "0");
    return policy;
}

const LiveStartupPolicy& LiveStartupPolicy::processWide()
{
    static const LiveStartupPolicy policy = fromEnvironment([](const char* name) { return std::getenv(name); });
    return policy;
}

std::optional<double> LiveStartupPolicy::startupGrace(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return std::nullopt;
    return std::min(*seconds, graceCapSeconds);
}

std::optional<double> LiveStartupPolicy::singleSegmentMinimum(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0))
        return std::nullopt;
    return seconds;
}

double LiveStartupPolicy::holdbackSeconds(double targetDurationSeconds, std::optional<double> edgeCushionSeconds)
{
    const double holdback = holdbackTargets * targetDurationSeconds;
    return edgeCushionSeconds ? std::max(holdback, *edgeCushionSeconds) : holdback;
}

double LiveOutagePolicy::silenceLimitSeconds(std::optional<double> targetDurationSeconds)
{
    if (!targetDurationSeconds)
        return 0;
    return std::max(1.5 * *targetDurationSeconds, 35 - 1.5 * *targetDurationSeconds);
}

double LiveOutagePolicy::lateThresholdSeconds(double targetDurationSeconds, std::optional<double> cadenceSeconds)
{
    const double base = 1.5 * targetDurationSeconds;
    if (!cadenceSeconds || !(*cadenceSeconds > 0))
        return base;
    return std::min(std::max(base, 1.25 * *cadenceSeconds), silenceLimitSeconds(targetDurationSeconds));
}

double LiveOutagePolicy::closeNeedSeconds(std::optional<double> targetDurationSeconds)
{
    return targetDurationSeconds ? *targetDurationSeconds : 0;
}

double LiveOutagePolicy::blockingReloadHoldSeconds(std::optional<int> sealedTargetDuration)
{
    return 3.0 * (sealedTargetDuration ? *sealedTargetDuration : defaultHoldTargetSeconds);
}

} // namespace nimbra
