// The live side of the provider: the sliding playlist window and the cache trim behind it,
// the resident cap, the first-manifest gate, blocking reloads and the delivery stall.
#include "segment_cache/video_segment_provider.h"

#include "platform/serial_queue.h"
#include "segment_cache/live_dvr_retention_policy.h"
#include "segment_cache/segment_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace nimbra {

LiveWindowSizing VideoSegmentProvider::sizingInForce() const
{
    if (_nativeLiveDVRPolicy)
        if (auto snapshot = _nativeLiveDVRPolicy->snapshot())
            return _baseLiveWindowSizing.withSnapshot(snapshot->windowSeconds, snapshot->retentionBytes);
    return _baseLiveWindowSizing;
}

std::optional<double> VideoSegmentProvider::meanRecentDuration() const
{
    if (_liveRecentDurations.empty())
        return std::nullopt;
    return std::accumulate(_liveRecentDurations.begin(), _liveRecentDurations.end(), 0.0) /
           static_cast<double>(_liveRecentDurations.size());
}

MediaPlaylistWindow VideoSegmentProvider::mediaPlaylistWindow()
{
    const auto average = _cache->averageSegmentBytes();
    std::optional<int> floor;
    if (_nativeLiveDVRPolicy && _nativeLiveDVRPolicy->snapshot()) {
        std::optional<std::pair<int, int>> range;
        {
            auto guard = _cache->lock();
            range = _cache->storedRange();
        }
        if (range)
            floor = _cache->storedRunStart(range->second);
    }
    const LiveWindowSizing sizing = sizingInForce();

    std::lock_guard guard(_stateLock);
    ++_refreshCounter;
    if (!_isLive) {
        if (_sequentialAppendPlaylist)
            return {static_cast<int>(std::min(_segments.size(), _seqDurations.size())), 0, _refreshCounter, _seqEnded, 0};
        return {static_cast<int>(_segments.size()), 0, _refreshCounter, false, 0};
    }

    const int count = static_cast<int>(_segments.size());
    const auto mean = meanRecentDuration();
    const int entries = sizing.servedEntries(mean, average);
    const int asked = sizing.entryCount(mean);
    if (!_loggedLiveWindowClamp && entries < asked) {
        _loggedLiveWindowClamp = true;
        const double per = sizing.perEntrySeconds(mean);
        const int64_t budget = sizing.retentionBudgetBytes;
        std::string reason;
        if (!average || *average < 1 || budget < 1 || budget / *average > LiveWindowSizing::maximumEntries) {
            reason = "a live playlist is rebuilt and re-served on every poll, so it is capped at " +
                     std::to_string(LiveWindowSizing::maximumEntries) + " entries";
        } else {
            reason = std::to_string(budget / (1024 * 1024)) + " MiB of retention holds " +
                     std::to_string(budget / *average) + " segments of " + std::to_string(*average / 1024) + " KiB";
        }
        log("[HLSVideoEngine] #443 live window served at " + std::to_string(entries) + " segments (~" +
            std::to_string(static_cast<int64_t>(entries * per)) + "s) of the " + std::to_string(asked) +
            " asked for (~" + std::to_string(static_cast<int64_t>(asked * per)) + "s): " + reason +
            ". The window slides here instead of the producer parking against a resident cap it cannot pass");
    }

    const int head = count - entries;
    int first = floor ? std::max(head, *floor) : head;
    first = std::min(std::max(first, 0), count);
    if (_liveFirstVisible < first) {
        for (int i = _liveFirstVisible; i < first; ++i)
            if (_segments[static_cast<std::size_t>(i)].discontinuous)
                ++_discontinuitySequence;
        _liveFirstVisible = first;
        // Trim the cache off the playlist build's thread.
        std::weak_ptr<VideoSegmentProvider> weak = weak_from_this();
        EngineThreadPool::shared().concurrent()->post([weak, cache = _cache, first] {
            int target;
            {
                auto guard = cache->lock();
                target = cache->currentTargetIndex();
            }
            cache->evictBelow(target < 0 || target >= first ? first : first - 1);
            if (auto provider = weak.lock())
                provider->noteWindowSlid(first, target);
        });
    }
    return {count, _liveFirstVisible, _refreshCounter, false, _discontinuitySequence};
}

void VideoSegmentProvider::noteWindowSlid(int firstVisible, int consumerTarget)
{
    if (consumerTarget < 0)
        return;
    std::lock_guard guard(_stateLock);
    if (consumerTarget + 1 >= firstVisible) {
        _liveConsumerOutsideWindowLatched = false;
        return;
    }
    if (std::exchange(_liveConsumerOutsideWindowLatched, true))
        return;
    log("[HLSVideoEngine] live window slid past the consumer: firstVisible=" + std::to_string(firstVisible) +
        " consumerTarget=" + std::to_string(consumerTarget) +
        " (producer is running more than one window ahead; expect a cache miss or a live-edge jump)");
}

int VideoSegmentProvider::liveResidentCap()
{
    const auto average = _cache->averageSegmentBytes();
    const LiveWindowSizing sizing = sizingInForce();
    std::optional<double> mean;
    {
        std::lock_guard guard(_stateLock);
        mean = meanRecentDuration();
    }
    return sizing.servedEntries(mean, average) + LiveWindowSizing::residentCapExtra;
}

bool VideoSegmentProvider::liveDeliveryStalled()
{
    double since, target;
    {
        std::lock_guard guard(_stateLock);
        if (_liveDeliveryStalledLatched)
            return true;
        if (!_isLive || !_lastLiveSegmentFinalizedAt || !_sealedTargetDuration)
            return false;
        since = std::chrono::duration<double>(_firstSegmentCondition.now() - *_lastLiveSegmentFinalizedAt).count();
        target = *_sealedTargetDuration;
        if (!(since > LiveOutagePolicy::stalledAfterSeconds(target)))
            return false;
        _liveDeliveryStalledLatched = true;
    }
    log("[HLSVideoEngine] #446 source stopped delivering (no segment finalized for " + formatted("%.1f", since) +
        "s, TARGETDURATION " + std::to_string(static_cast<int>(target)) +
        "s); withdrawing CAN-BLOCK-RELOAD so a held poll cannot starve a client the cache could still feed");
    return true;
}

bool VideoSegmentProvider::canBlockReload()
{
    bool halted;
    {
        std::lock_guard guard(_stateLock);
        halted = _liveProductionHalted;
    }
    const bool stalled = liveDeliveryStalled();
    if (halted || stalled)
        return false;
    if (_blockingReloadOverride)
        return *_blockingReloadOverride;
    return true; // no measured cadence policy: the source is taken as steady
}

bool VideoSegmentProvider::awaitMediaSequence(int sequence, double timeout)
{
    if (!_isLive)
        return true;
    const auto deadline = _firstSegmentCondition.deadlineAfter(timeout);
    std::unique_lock lock(_firstSegmentCondition.mutex());
    ++_parkedWaiters;
    auto listed = [&] {
        std::lock_guard guard(_stateLock);
        return sequence < static_cast<int>(_segments.size());
    };
    bool answer = false;
    if (!_waitersCancelled) {
        while (true) {
            if (listed()) {
                answer = true;
                break;
            }
            const auto wake = std::min(deadline, _firstSegmentCondition.deadlineAfter(LiveOutagePolicy::segmentWaitRecheckSeconds));
            if (_firstSegmentCondition.waitUntil(lock, wake)) {
                if (_waitersCancelled)
                    break;
                continue;
            }
            if (_firstSegmentCondition.now() >= deadline) {
                answer = listed();
                break;
            }
            if (liveDeliveryStalled() || _waitersCancelled)
                break;
        }
    }
    --_parkedWaiters;
    return answer;
}

void VideoSegmentProvider::setConsumerBufferedSecondsProvider(std::function<std::optional<double>()> provider)
{
    std::lock_guard guard(_stateLock);
    _consumerBufferedSecondsProvider = std::move(provider);
}

// Lateness is judged against the target duration alone: no delivery rhythm is measured here.
VideoSegmentProvider::OutageReading VideoSegmentProvider::readOutage() const
{
    OutageReading reading;
    if (_sealedTargetDuration)
        reading.target = *_sealedTargetDuration;
    reading.silenceLimit = LiveOutagePolicy::silenceLimitSeconds(reading.target);
    if (_lastLiveSegmentFinalizedAt && reading.target && *reading.target > 0)
        reading.silence =
            std::chrono::duration<double>(_firstSegmentCondition.now() - *_lastLiveSegmentFinalizedAt).count();
    reading.late = reading.target && *reading.target > 0 && reading.silence &&
                   *reading.silence > LiveOutagePolicy::lateThresholdSeconds(*reading.target, std::nullopt);
    return reading;
}

bool VideoSegmentProvider::liveWindowClosed()
{
    int target;
    {
        auto guard = _cache->lock();
        target = _cache->currentTargetIndex();
    }
    std::function<std::optional<double>()> buffered;
    {
        std::lock_guard guard(_stateLock);
        buffered = _consumerBufferedSecondsProvider;
    }
    double inHand = 0;
    if (buffered)
        if (auto held = buffered(); held && *held > 0)
            inHand = *held;

    OutageReading reading;
    int count;
    double listed = 0, playable, maxSilence = 0, minDepth = 0;
    bool newlyLate = false, episodeEnded = false;
    {
        std::lock_guard guard(_stateLock);
        if (_liveOutageEndlistLatched)
            return true;
        reading = readOutage();
        count = static_cast<int>(_segments.size());
        if (target >= 0)
            for (int i = target + 1; i < count; ++i)
                listed += _segments[static_cast<std::size_t>(i)].durationSeconds;
        playable = inHand + listed;
        if (reading.late) {
            _liveOutageEpisodeMaxSilence = std::max(_liveOutageEpisodeMaxSilence, reading.silence.value_or(0));
            _liveOutageEpisodeMinDepth = std::min(_liveOutageEpisodeMinDepth, playable);
            newlyLate = !_liveOutageSourceLateNoted;
        } else if (_liveOutageSourceLateNoted) {
            episodeEnded = true;
            maxSilence = std::exchange(_liveOutageEpisodeMaxSilence, 0);
            minDepth = std::exchange(_liveOutageEpisodeMinDepth, std::numeric_limits<double>::max());
        }
        _liveOutageSourceLateNoted = reading.late;
    }
    if (!_isLive)
        return false;

    const double closeNeed = LiveOutagePolicy::closeNeedSeconds(reading.target);
    const bool hasPlayable = target >= 0 && playable > 0;
    if (newlyLate && reading.target && reading.silence) {
        std::string line = "[VideoSegmentProvider] #446 the source has missed its cadence (quiet " +
                           formatted("%.2f", *reading.silence) + "s, no rhythm measured yet, TARGETDURATION " +
                           std::to_string(static_cast<int>(*reading.target)) + "s): ";
        if (hasPlayable)
            line += "the consumer is at " + std::to_string(target) + " of " + std::to_string(count) +
                    " and can play for " + formatted("%.1f", playable) + "s without being handed anything (" +
                    formatted("%.1f", listed) + "s listed, " + formatted("%.1f", inHand) +
                    "s already in hand), and the window stays live while more than " + formatted("%.1f", closeNeed) +
                    "s of that is left to tell it in, and in any case no longer than " +
                    formatted("%.1f", reading.silenceLimit) + "s of silence";
        else
            line += "the consumer has nothing left to play, so there is nothing to serve as a finished asset";
        log(line);
    }
    if (episodeEnded)
        log("[VideoSegmentProvider] #446 the source is cutting again and the window was never closed (it was quiet for " +
            formatted("%.2f", maxSilence) + "s at the widest, and the consumer never fell below " +
            formatted("%.1f", minDepth) + "s of playable depth against the " + formatted("%.1f", closeNeed) +
            "s a close would have needed); no ENDLIST and no item swap. A source that hands its backlog over at once "
            "on the way back can still step the picture, which is not this decision's to give");

    const bool silenceExceeded = reading.silence && *reading.silence > reading.silenceLimit;
    if (!reading.late || !hasPlayable || !(silenceExceeded || closeNeed >= playable))
        return false;
    {
        std::lock_guard guard(_stateLock);
        _liveOutageEndlistLatched = true;
        _liveOutageSourceLateNoted = false;
        _liveOutageEpisodeMaxSilence = 0;
        _liveOutageEpisodeMinDepth = std::numeric_limits<double>::max();
    }
    const std::string reason =
        (closeNeed >= playable || !silenceExceeded)
            ? ", at or under the " + formatted("%.1f", closeNeed) +
                  "s the close itself needs to reach the consumer, so the wait has run out of content"
            : ", past the " + formatted("%.1f", reading.silenceLimit) +
                  "s at which the producer gives up a source that cuts nothing, so a window left open here would "
                  "never be closed at all";
    log("[VideoSegmentProvider] #446 the source stopped delivering with the consumer at " + std::to_string(target) +
        " of " + std::to_string(count) + " (quiet " + formatted("%.2f", reading.silence.value_or(0)) + "s, " +
        formatted("%.1f", playable) + "s of playable depth left, " + formatted("%.1f", listed) +
        "s of it still to fetch" + reason +
        "); serving the rest of the window as a finished asset (ENDLIST) so AVPlayer keeps fetching the runway it "
        "already holds instead of striking out on an unchanged playlist");
    return true;
}

bool VideoSegmentProvider::sourceResumedAfterEndlist()
{
    std::lock_guard guard(_stateLock);
    return _liveOutageEndlistLatched && !readOutage().late;
}

bool VideoSegmentProvider::hasOutageRunway()
{
    int target;
    {
        auto guard = _cache->lock();
        target = _cache->currentTargetIndex();
    }
    std::lock_guard guard(_stateLock);
    return _liveOutageEndlistLatched && target >= 0 && target + 1 < static_cast<int>(_segments.size());
}

double VideoSegmentProvider::blockingReloadTimeout()
{
    std::lock_guard guard(_stateLock);
    return LiveOutagePolicy::blockingReloadHoldSeconds(_sealedTargetDuration);
}

// The first live manifest fixes where the player starts and the target duration, so it waits
// for the holdback (three targets, or the edge cushion) or a full window; a session that
// allows it starts bounded after a short grace. Later requests pass at once.
void VideoSegmentProvider::awaitLiveStartup(double timeout)
{
    if (!_isLive)
        return;
    const auto start = _firstSegmentCondition.now();
    const auto deadline = _firstSegmentCondition.deadlineAfter(timeout);
    const LiveWindowSizing sizing = sizingInForce();
    const int windowTarget = sizing.startupWindowTarget();
    const auto cushion = sizing.edgeCushionSeconds;
    const auto elapsed = [&] {
        return formatted("%.3f", std::chrono::duration<double>(_firstSegmentCondition.now() - start).count());
    };
    std::unique_lock lock(_firstSegmentCondition.mutex());
    ++_parkedWaiters;
    const auto leave = [&] { --_parkedWaiters; };
    if (_waitersCancelled)
        return leave();

    struct Listed {
        int count = 0;
        double total = 0, longest = 0;
        int target = 1;
        double holdback = 0;
        bool meetsHoldback() const { return std::round(total * 1000) / 1000 >= holdback; }
    };
    // The target is the longest listed segment in whole seconds until one is sealed.
    const auto readListed = [&] {
        Listed l;
        std::lock_guard guard(_stateLock);
        l.count = static_cast<int>(_segments.size());
        for (const auto& s : _segments) {
            l.total += s.durationSeconds;
            l.longest = std::max(l.longest, s.durationSeconds);
        }
        l.target = _sealedTargetDuration.value_or(std::max(1, static_cast<int>(std::ceil(l.longest))));
        l.holdback = LiveStartupPolicy::holdbackSeconds(l.target, cushion);
        return l;
    };
    const auto fullEnough = [&](const Listed& l) { return l.count >= 2 && (l.count >= windowTarget || l.meetsHoldback()); };
    const auto boundedAllowed = [&](const Listed& l) {
        return l.count >= 2 || (l.count == 1 && _singleSegmentStartupMinimumSeconds && std::isfinite(l.total) &&
                                l.total >= *_singleSegmentStartupMinimumSeconds);
    };

    std::optional<EngineClock::TimePoint> boundedDeadline;
    std::optional<std::string> reason;
    bool warning = false;
    Listed listed;
    while (true) {
        if (!std::exchange(_didLogStartupPolicy, true))
            log(std::string("[HLSVideoEngine] live startup policy: bounded=") +
                (_allowsBoundedDegradedStart ? "true" : "false") +
                " grace=" + (_startupGraceSeconds ? formatted("%.3f", *_startupGraceSeconds) : "auto") +
                " singleSegmentMinimum=" +
                (_singleSegmentStartupMinimumSeconds ? formatted("%.3f", *_singleSegmentStartupMinimumSeconds) : "off") +
                " holdbackFloor=" + (_boundedStartFloorsAtHoldback ? "true" : "false") +
                " edgeCushion=" + (cushion ? formatted("%.3f", *cushion) : "off"));
        if (_firstManifestServed && (_firstServeLatchCoversEngineCut || retiredPlaylistCount() > 0)) {
            if (!std::exchange(_didAccountForRepeatServe, true))
                log("[HLSVideoEngine] repeat live manifest request held " + elapsed() + "s, first-serve latch");
            return leave();
        }
        listed = readListed();
        if (fullEnough(listed)) {
            reason.reset();
            break;
        }
        if (_allowsBoundedDegradedStart && !cushion && !_boundedStartFloorsAtHoldback && boundedAllowed(listed) &&
            !boundedDeadline) {
            const double grace = _startupGraceSeconds.value_or(std::clamp(listed.longest, 0.5, 2.0));
            boundedDeadline = _firstSegmentCondition.deadlineAfter(grace);
            reason = "fastZap bounded start after " + formatted("%.3f", grace) + "s grace";
        }
        const auto wake = boundedDeadline ? std::min(*boundedDeadline, deadline) : deadline;
        if (_firstSegmentCondition.waitUntil(lock, wake)) {
            if (_waitersCancelled)
                return leave();
            continue;
        }
        listed = readListed();
        const auto now = _firstSegmentCondition.now();
        if (fullEnough(listed)) {
            reason.reset();
            break;
        }
        if (boundedDeadline && now >= *boundedDeadline && boundedAllowed(listed))
            break;
        if (now >= deadline) {
            if (listed.count >= 1) {
                warning = true;
                reason = std::to_string(static_cast<int64_t>(timeout)) + "s timeout (undersized startup cushion)";
                break;
            }
            if (!std::exchange(_didAccountForFirstServe, true))
                log("[HLSVideoEngine] WARNING: first live manifest not served after " + elapsed() +
                    "s: no segment was cut");
            return leave();
        }
        if (_waitersCancelled)
            return leave();
    }
    sealTargetDuration(listed.target);
    int sealed;
    {
        std::lock_guard guard(_stateLock);
        sealed = *_sealedTargetDuration;
    }
    _firstManifestServed = true;
    _firstSegmentCondition.broadcast();
    if (std::exchange(_didAccountForFirstServe, true)) {
        if (!std::exchange(_didAccountForRepeatServe, true))
            log("[HLSVideoEngine] repeat live manifest request held " + elapsed() + "s" + (reason ? ", " + *reason : ""));
        return leave();
    }
    const double holdback = LiveStartupPolicy::holdbackSeconds(sealed, cushion);
    log(std::string(warning ? "[HLSVideoEngine] WARNING: " : "[HLSVideoEngine] ") + "first live manifest served after " +
        elapsed() + "s: " + std::to_string(listed.count) + " segments / " + formatted("%.3f", listed.total) + "s " +
        (std::round(listed.total * 1000) / 1000 >= holdback ? ">=" : "<") + " " + formatted("%.3f", holdback) +
        "s holdback (TARGETDURATION " + std::to_string(sealed) + "s)" + (reason ? ", " + *reason : ""));
    leave();
}

} // namespace nimbra
