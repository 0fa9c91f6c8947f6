// Where served segments sit on the player's timeline: the axis each producer opened a segment's
// gate at, the deliveries, and the placement the provider reports, which moves the playlist
// shift to where the segment really sits.
#include "hls_video/hls_video_engine.h"

#include "diagnostics/engine_log.h"
#include "hls_video/engine_utilities.h"

#include <algorithm>
#include <cmath>

namespace nimbra {

using HLSVideoEngineUtilities::fixed;

void HLSVideoEngine::recordVideoShift(int64_t shiftTicks, int64_t startTicks, int64_t carriedTicks, uint64_t epoch)
{
    const double tb = _sourceVideoTbSeconds;
    const double shift = shiftTicks == INT64_MIN ? 0 : double(shiftTicks) * tb;
    const int index = segmentIndex(double(startTicks) * tb);
    EpochAxis axis;
    int lastPlaced = -1;
    {
        std::lock_guard guard(_anchorShiftLock);
        if (!_installedProducerEpoch || *_installedProducerEpoch != epoch) {
            log("[HLSVideoEngine] gate open at seg" + std::to_string(index) + " from a superseded producer, ignored");
            return;
        }
        bool isRecut = false;
        if (_recutMark && _recutMark->producerEpoch && *_recutMark->producerEpoch == epoch && _recutMark->index == index) {
            _recutMark.reset();
            isRecut = true;
        }
        axis = {shift, carriedTicks == INT64_MIN ? 0 : double(carriedTicks) * tb, isRecut};
        _epochAxisByIndex.erase(_epochAxisByIndex.lower_bound(index), _epochAxisByIndex.end());
        _epochAxisByIndex[index] = axis;
        lastPlaced = _lastPlacedIndex;
    }
    {
        std::lock_guard guard(_gateOpenLock);
        _lastGateOpen = std::make_pair(index, axis);
    }
    _gateOpenCondition.notify_all();
    if (index == lastPlaced)
        composePlacement(index);
}

void HLSVideoEngine::recordSegmentDelivery(int index, bool delivered)
{
    std::lock_guard guard(_anchorShiftLock);
    ++_segmentDeliverySerial;
    if (_segmentDeliveryByIndex.size() > 128)
        std::erase_if(_segmentDeliveryByIndex, [index](const auto& entry) { return std::abs(entry.first - index) > 64; });
    _segmentDeliveryByIndex[index] = {_segmentDeliverySerial, delivered};
    if (delivered && !_firstDeliveredIndexSinceSeek)
        _firstDeliveredIndexSinceSeek = index;
}

void HLSVideoEngine::composePlacement(int index)
{
    std::optional<EpochAxis> axis;
    double displacement = 0;
    double offsetInForce = 0;
    {
        std::lock_guard guard(_anchorShiftLock);
        _lastPlacedIndex = index;
        if (auto found = _epochAxisByIndex.find(index); found != _epochAxisByIndex.end())
            axis = found->second;
        displacement = _lastPlacementDisplacement;
        offsetInForce = _placementOffsetSeconds;
    }
    if (!axis)
        return; // the gate has not opened; it composes when it does
    double advertised = 0;
    {
        std::lock_guard guard(_restartLock);
        if (index < 0 || index >= int(_segmentPlan.size()))
            return;
        advertised = _segmentPlan[size_t(index)].startSeconds;
    }
    const double oldShift = playlistShiftSeconds();
    const double base = offsetInForce - displacement;
    const double gap = axis->isRecut ? 0 : axis->presented - axis->carried;
    const double newOffset = gap + base;
    const double newShift = axis->carried + newOffset;
    const double itemTime = advertised - base;
    const double worth = gap + axis->carried;
    std::optional<int> superseded;
    {
        std::lock_guard guard(_anchorShiftLock);
        if (_lastPublishedPlacement)
            superseded = _lastPublishedPlacement->index;
        _lastPublishedPlacement = PublishedPlacement{index, advertised, *axis, base, offsetInForce, _segmentDeliverySerial};
        _placementOffsetSeconds = newOffset;
    }
    if (superseded)
        log("[HLSVideoEngine] #418 seg" + std::to_string(*superseded) + " superseded before it was measured; seg" +
            std::to_string(index) + " measures the axis it left behind");
    log("[HLSVideoEngine] #418 seg" + std::to_string(index) + " placed (advertised " + fixed("%.3f", advertised) +
        "s, worth " + fixed("%.3f", worth) + "s, sitting " + fixed("%.3f", displacement) +
        "s below its axis): axis shift " + fixed("%.3f", oldShift) + "s -> " + fixed("%.3f", newShift) + "s from item " +
        fixed("%.3f", itemTime) + "s");
    {
        std::lock_guard guard(_anchorShiftLock);
        _placementOffsetSeconds = newOffset;
    }
    {
        std::lock_guard guard(_shiftLock);
        _playlistShiftSeconds = newShift;
    }
    if (_options.onPlaylistShiftChanged)
        _options.onPlaylistShiftChanged(newShift, itemTime);
}

std::pair<double, bool> HLSVideoEngine::learnDisplacement(const PublishedPlacement& placement, double measuredBase)
{
    const double raw = placement.offsetInForce - measuredBase;
    const double learned = std::isfinite(raw) && std::fabs(raw) > 0.001 ? std::clamp(raw, -0.25, 0.25) : 0;
    double previous = 0;
    {
        std::lock_guard guard(_anchorShiftLock);
        previous = _lastPlacementDisplacement;
        _lastPlacementDisplacement = learned;
    }
    if (std::fabs(learned - previous) <= 0.001)
        return {learned, false};
    log("[HLSVideoEngine] #418 seg" + std::to_string(placement.index) + " sat " + fixed("%.3f", learned) +
        "s below the axis it composed on, not " + fixed("%.3f", previous) +
        "s; the next composition starts there (displacement " + fixed("%.3f", placement.offsetInForce) +
        "s, base measured " + fixed("%.3f", measuredBase) + "s)");
    return {learned, true};
}

std::string HLSVideoEngine::describeLesson(double distance, LessonOutcome outcome)
{
    switch (outcome) {
    case LessonOutcome::changed:
        return "taught the distance " + fixed("%.3f", distance) + "s";
    case LessonOutcome::unchanged:
        return "taught the standing distance " + fixed("%.3f", distance) + "s again";
    case LessonOutcome::rebuiltTimeline:
        break;
    }
    return "taught nothing, read off a rebuilt timeline; the distance stays " + fixed("%.3f", distance) + "s";
}

std::optional<double> HLSVideoEngine::nearestObservedStart(const std::vector<std::pair<double, double>>& runs,
                                                           double target)
{
    std::optional<double> best;
    for (const auto& [start, end] : runs)
        if (std::isfinite(start) && std::fabs(start - target) <= 0.5 &&
            (!best || std::fabs(start - target) < std::fabs(*best - target)))
            best = start;
    return best;
}

bool HLSVideoEngine::observedRunsContain(const std::vector<std::pair<double, double>>& runs, double seconds)
{
    return std::any_of(runs.begin(), runs.end(), [seconds](const auto& run) {
        return std::isfinite(run.first) && std::isfinite(run.second) && run.first <= seconds && seconds <= run.second;
    });
}

double HLSVideoEngine::playlistShiftSeconds()
{
    std::lock_guard guard(_shiftLock);
    return _playlistShiftSeconds;
}

std::optional<HLSVideoEngine::PublishedPlacement> HLSVideoEngine::lastPublishedPlacement()
{
    std::lock_guard guard(_anchorShiftLock);
    return _lastPublishedPlacement;
}

} // namespace nimbra
