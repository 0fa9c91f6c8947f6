#include "diagnostics/video_frame_progress.h"

#include <algorithm>
#include <cmath>

namespace nimbra {

double VideoFrameProgress::threshold(std::optional<double> frameInterval)
{
    if (!frameInterval || !std::isfinite(*frameInterval) || *frameInterval <= 0)
        return 0.35;
    return std::max(3 * *frameInterval, 0.35);
}

std::optional<VideoFrameProgress::Event> VideoFrameProgress::observe(std::optional<double> newestFrameTime,
    bool isPlaying, std::optional<double> frameInterval, double clock, double now)
{
    if (!isPlaying || !std::isfinite(clock) || !std::isfinite(now)) {
        *this = VideoFrameProgress{};
        return std::nullopt;
    }
    if (lastClock && (clock < *lastClock || clock - *lastClock > 1.0)) {
        // The clock jumped (a seek or a stall of the sampler): start over.
        samples = 0;
        frameTime.reset();
        changedAt.reset();
        clockAtChange.reset();
        gapReported = false;
        recoveryPending = false;
    }
    lastClock = clock;

    if (newestFrameTime && std::isfinite(*newestFrameTime) && (!frameTime || *frameTime != *newestFrameTime)) {
        const double age = changedAt ? std::max(0.0, now - *changedAt) : 0.0;
        recoveryPending = false;
        ++samples;
        frameTime = newestFrameTime;
        changedAt = now;
        clockAtChange = clock;
        const bool hadGap = gapReported;
        gapReported = false;
        if (hadGap)
            return Event{Event::Case::resumed, age, 0};
        return std::nullopt;
    }

    if (recoveryPending) {
        if (!changedAt)
            changedAt = now;
        if (!clockAtChange)
            clockAtChange = clock;
    } else if (samples < 3 || !changedAt) {
        return std::nullopt;
    }

    if (clockAtChange && changedAt) {
        const double wall = std::max(0.0, now - *changedAt);
        const double advance = clock - *clockAtChange;
        const double t = threshold(frameInterval);
        if (!gapReported && wall >= t && advance >= 0.8 * t) {
            gapReported = true;
            return Event{Event::Case::gap, wall, advance};
        }
    }
    return std::nullopt;
}

bool VideoFrameProgress::isFrozen(std::optional<double> sampleAt, std::optional<double> frameInterval, double now) const
{
    if (!(samples >= 3 || recoveryPending))
        return false;
    if (!sampleAt || *sampleAt > now || now - *sampleAt > 0.25)
        return false;
    if (!changedAt || !clockAtChange || !lastClock)
        return false;
    const double t = threshold(frameInterval);
    return now - *changedAt >= t && *lastClock - *clockAtChange >= 0.8 * t;
}

std::optional<double> VideoPacketProgress::typicalInterval() const
{
    if (intervals.empty())
        return std::nullopt;
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

std::optional<VideoPacketProgress::Gap> VideoPacketProgress::observe(double seconds)
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    std::optional<Gap> report;
    if (last) {
        const double step = seconds - *last;
        if (step > 0) {
            const auto typical = typicalInterval();
            if (intervals.size() >= 4 && typical && step > std::max(0.25, 5 * *typical)) {
                report = Gap{*last, step, *typical};
            } else {
                intervals.push_back(step);
                if (intervals.size() > kMaximumIntervals)
                    intervals.erase(intervals.begin(), intervals.end() - kMaximumIntervals);
            }
        } else if (step < 0) {
            intervals.clear();
        }
    }
    last = seconds;
    return report;
}

} // namespace nimbra
