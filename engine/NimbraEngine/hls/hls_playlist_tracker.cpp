#include "hls/hls_playlist_tracker.h"

#include <algorithm>
#include <cmath>

namespace nimbra {

int64_t ceilingSecondsCapped(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    const double milliseconds = std::round(seconds * 1000.0); // halves away from zero
    const double whole = std::ceil(milliseconds / 1000.0);
    if (whole >= 86400.0)
        return 86400;
    if (whole <= 0)
        return 0;
    return static_cast<int64_t>(whole);
}

HLSPlaylistTracker::HLSPlaylistTracker(std::optional<double> joinCushionSeconds)
    : edgeOffset(8), minJoinCoverageSeconds(8.0)
{
    if (joinCushionSeconds && std::isfinite(*joinCushionSeconds) && *joinCushionSeconds > 0) {
        const double a = *joinCushionSeconds + 4.0;
        edgeOffset = std::max<int64_t>(8, static_cast<int64_t>(std::ceil(a)));
        minJoinCoverageSeconds = std::max(8.0, a);
    }
}

double HLSPlaylistTracker::holdbackSeconds(const std::vector<HLSMediaSegment>& segments)
{
    if (segments.empty())
        return 0;
    double largest = segments.front().duration;
    for (const auto& segment : segments)
        largest = std::max(largest, segment.duration);
    if (!(largest > 0))
        return 0;
    return 3.0 * static_cast<double>(ceilingSecondsCapped(largest / 1.5)) + std::min(4.0, largest);
}

int64_t HLSPlaylistTracker::joinSegmentCount(const std::vector<double>& durations, int64_t limit, double coverage)
{
    const auto n = static_cast<int64_t>(durations.size());
    if (n == 0)
        return 0;
    // Walks back from the segment before `end` (exclusive); answers the first k where k reaches
    // the limit or the sum reaches the coverage, or none when the window runs out first (then
    // `exhaustedSum` holds the window's total).
    auto walk = [&](int64_t end, double& exhaustedSum) -> std::optional<int64_t> {
        double sum = 0;
        for (int64_t k = 1; k <= end; ++k) {
            sum += durations[static_cast<std::size_t>(end - k)];
            if (k == limit || sum >= coverage)
                return k;
        }
        exhaustedSum = sum;
        return std::nullopt;
    };
    double total = 0;
    int64_t k0;
    if (auto found = walk(n, total)) {
        k0 = *found;
    } else {
        if (n < limit && total < coverage)
            return n;
        k0 = n;
    }
    if (k0 < 2)
        return k0;
    int64_t best = k0;
    for (int64_t j = 1; j <= k0 - 1; ++j) {
        const int64_t window = n - j;
        double sum = 0;
        int64_t c;
        if (auto found = walk(window, sum)) {
            c = *found;
        } else {
            if (window >= limit || sum >= coverage)
                c = window;
            else
                break;
        }
        best = std::max(best, c);
    }
    return std::min({best, k0 + 1, limit, n});
}

int64_t HLSPlaylistTracker::joinSequence(const HLSMediaPlaylist& playlist) const
{
    const auto n = static_cast<int64_t>(playlist.segments.size());
    const int64_t limit = n >= 4 ? std::min(n - 1, edgeOffset) : edgeOffset;
    const double td = playlist.targetDuration;
    const double b = (minJoinCoverageSeconds <= td * 1.5) ? td * 1.5 : minJoinCoverageSeconds;
    const double holdback = holdbackSeconds(playlist.segments);
    const double coverage = (b <= holdback) ? holdback : b;
    std::vector<double> durations;
    durations.reserve(playlist.segments.size());
    for (const auto& segment : playlist.segments)
        durations.push_back(segment.duration);
    return playlist.endSequence() - joinSegmentCount(durations, limit, coverage);
}

std::vector<HLSMediaSegment> HLSPlaylistTracker::segmentsFrom(const HLSMediaPlaylist& playlist, bool markDiscontinuity)
{
    const auto n = static_cast<int64_t>(playlist.segments.size());
    const int64_t start = joinSequence(playlist) - playlist.mediaSequence;
    std::vector<HLSMediaSegment> result;
    if (start >= n)
        return result;
    const int64_t from = std::max<int64_t>(0, start);
    result.assign(playlist.segments.begin() + from, playlist.segments.end());
    if (markDiscontinuity && !result.empty())
        result.front().discontinuityBefore = true;
    return result;
}

std::vector<HLSMediaSegment> HLSPlaylistTracker::rejoin(const HLSMediaPlaylist& playlist)
{
    nextSequence = playlist.endSequence();
    stallCount = 0;
    sequenceRegressionCount = 0;
    return segmentsFrom(playlist, true);
}

std::vector<HLSMediaSegment> HLSPlaylistTracker::nextSegments(const HLSMediaPlaylist& playlist)
{
    const int64_t ms = playlist.mediaSequence;
    const int64_t end = playlist.endSequence();
    if (!nextSequence) {
        nextSequence = end;
        return segmentsFrom(playlist, false);
    }
    const int64_t g = *nextSequence;
    if (g < ms)
        return rejoin(playlist);
    if (g > end) {
        ++sequenceRegressionCount;
        if (sequenceRegressionCount < 3)
            return {};
        return rejoin(playlist);
    }
    sequenceRegressionCount = 0;
    const int64_t index = g - ms;
    std::vector<HLSMediaSegment> result;
    if (index < static_cast<int64_t>(playlist.segments.size()))
        result.assign(playlist.segments.begin() + index, playlist.segments.end());
    if (result.empty()) {
        ++stallCount;
    } else {
        stallCount = 0;
        nextSequence = end;
    }
    return result;
}

} // namespace nimbra
