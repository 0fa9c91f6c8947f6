// Media segment fetches: answered from the cache when stored, otherwise a bounded wait for the
// producer or a restart of the producer at the requested segment, escalating when the
// producer is not heading there.
#include "segment_cache/video_segment_provider.h"

#include "segment_cache/progressive_segment_reader.h"
#include "segment_cache/segment_cache.h"
#include "segment_cache/slow_serve_signal.h"

#include <cinttypes>
#include <cstdio>

namespace nimbra {

namespace {

constexpr int noMiss = std::numeric_limits<int>::min();

const char* flag(bool value) { return value ? "true" : "false"; }

} // namespace

SegmentFetch VideoSegmentProvider::fetchSegment(int index, std::function<void()> onSlowServe)
{
    std::shared_ptr<SlowServeSignal> signal;
    if (onSlowServe && !_isLive)
        signal = SlowServeSignal::create(_slowServeThresholdSeconds, std::move(onSlowServe),
                                         _firstSegmentCondition.sharedClock());
    auto body = fetchSegmentBody(index);
    if (signal)
        signal->complete();
    if (!body)
        return std::monostate{};
    if (auto* mapped = std::get_if<std::shared_ptr<const MappedFile>>(&*body))
        return SharedBytes{*mapped, (*mapped)->bytes()};
    return std::shared_ptr<ProgressiveSegmentSource>(std::get<std::shared_ptr<ProgressiveSegmentReader>>(*body));
}

void VideoSegmentProvider::restartAt(int index)
{
    {
        std::lock_guard guard(_stateLock);
        _lastRestartIndex = index;
    }
    if (_restartHandler)
        _restartHandler(index);
    auto guard = _cache->lock();
    _cache->resetHighestStoredIndex();
}

int VideoSegmentProvider::marchFront()
{
    int highWater;
    {
        auto guard = _cache->lock();
        highWater = _cache->highestStoredIndex();
    }
    std::lock_guard guard(_stateLock);
    return std::max(highWater, _lastRestartIndex);
}

std::optional<SegmentBody> VideoSegmentProvider::waitFor(int index, double seconds, bool allowProgressive)
{
    return _cache->waitForSegment(index, allowProgressive && !_isLive && _servesSegmentsProgressively, seconds);
}

void VideoSegmentProvider::declareTarget(int index)
{
    {
        std::lock_guard guard(_stateLock);
        ++_mediaFetchCount;
    }
    int previous;
    {
        auto guard = _cache->lock();
        previous = _cache->currentTargetIndex();
    }
    _cache->declareTarget(index);
    if (index != previous && _segmentPlacedHandler)
        _segmentPlacedHandler(index);

    bool stored;
    int folds;
    {
        auto guard = _cache->lock();
        stored = _cache->isStored(index);
        folds = _cache->foldCount(index);
    }
    const int lastRestart = this->lastRestartIndex();
    if (!_isLive && !stored) {
        if (folds >= 2) {
            log("[VideoSegmentProvider] #358 seg" + std::to_string(index) + " folded by " + std::to_string(folds) +
                " pumps and requested again; no re-anchor can open it, failing the source");
            if (_unrecoverableGapHandler)
                _unrecoverableGapHandler(index);
            return;
        }
        if (folds == 1 && lastRestart != index && _restartHandler) {
            log("[VideoSegmentProvider] #358 seg" + std::to_string(index) +
                " was folded away by the cutter; re-anchoring the producer there so its boundary can open");
            restartAt(index);
            return;
        }
    }

    if (previous < 0 || index >= previous - nearRestartSlack || !_restartHandler)
        return;
    const std::string jump = "[HLSVideoEngine] declareTarget backward jump " + std::to_string(previous);
    auto proactive = [&] {
        log(jump + " \u2192 " + std::to_string(index) + ", proactively restarting producer");
        restartAt(index);
    };
    if (!stored) {
        proactive();
        return;
    }
    if (_sequentialAppendPlaylist) {
        log(jump + " -> " + std::to_string(index) + ": resident on a sequential origin, served from the cache");
        return;
    }
    int runEnd;
    {
        auto guard = _cache->lock();
        runEnd = _cache->storedRunEnd(index);
    }
    const int front = marchFront();
    if (runEnd < front && runEnd - index < producerReach) {
        log(jump + " -> " + std::to_string(index) + ": resident only through seg" + std::to_string(runEnd) +
            ", which is below the march front " + std::to_string(front) +
            ", so the band ends in a gap nothing is producing");
        proactive();
    } else {
        log(jump + " -> " + std::to_string(index) + ": resident through seg" + std::to_string(runEnd) +
            " (march front " + std::to_string(front) + "), no restart");
    }
}

bool VideoSegmentProvider::isWithinReach(int index)
{
    const int lastRestart = this->lastRestartIndex();
    if (index < lastRestart)
        return false;
    return index <= marchFront() + producerReach;
}

void VideoSegmentProvider::logSegmentServe(int index, ServeOutcome outcome, int64_t bytes,
                                           EngineClock::TimePoint startedAt, bool restarted)
{
    const double waitMs =
        std::chrono::duration<double, std::milli>(_firstSegmentCondition.now() - startedAt).count();
    std::size_t cached;
    {
        auto guard = _cache->lock();
        cached = _cache->entryCount();
    }
    const std::string tail = "ms cache=" + std::to_string(cached) + " restarted=" + flag(restarted) + ")";
    std::string line = "[HLSVideoEngine] seg" + std::to_string(index);
    switch (outcome) {
    case ServeOutcome::bytes:
        line += ": served " + std::to_string(bytes) + " B (wait=" + formatted("%.1f", waitMs) + tail;
        break;
    case ServeOutcome::progressive:
        line += ": serving while it is written (wait=" + formatted("%.1f", waitMs) + tail;
        break;
    case ServeOutcome::nothing:
        line += ": cache miss after " + formatted("%.0f", waitMs) + "ms (cache=" + std::to_string(cached) +
                " restarted=" + flag(restarted) + ")";
        break;
    }
    log(line);
}

std::optional<SegmentBody> VideoSegmentProvider::answer(int index, std::optional<SegmentBody> body,
                                                        EngineClock::TimePoint startedAt, bool restarted)
{
    ServeOutcome outcome = ServeOutcome::nothing;
    int64_t bytes = 0;
    if (body) {
        if (auto* mapped = std::get_if<std::shared_ptr<const MappedFile>>(&*body)) {
            outcome = ServeOutcome::bytes;
            bytes = static_cast<int64_t>((*mapped)->size());
        } else {
            outcome = ServeOutcome::progressive;
        }
    }
    logSegmentServe(index, outcome, bytes, startedAt, restarted);
    return body;
}

std::optional<SegmentBody> VideoSegmentProvider::fetchSegmentBody(int index)
{
    if (index < 0)
        return std::nullopt;
    if (_isLive) {
        int count, firstVisible;
        {
            std::lock_guard guard(_stateLock);
            count = static_cast<int>(_segments.size());
            firstVisible = _liveFirstVisible;
        }
        if (index >= count)
            return std::nullopt;
        if (index < firstVisible) {
            log("[HLSVideoEngine] seg" + std::to_string(index) + ": below live window (firstVisible=" +
                std::to_string(firstVisible) + "), fast 404");
            return std::nullopt;
        }
    } else if (index >= static_cast<int>(_segments.size())) {
        return std::nullopt;
    }

    const auto start = _firstSegmentCondition.now();
    declareTarget(index);

    bool stored;
    {
        auto guard = _cache->lock();
        stored = _cache->isStored(index);
    }
    if (stored) {
        // A file that cannot be mapped is dropped by the cache; the fetch goes on as a miss.
        if (auto body = _cache->waitForSegment(index, false, 0))
            return answer(index, std::move(body), start, false);
    }

    std::optional<std::pair<int, int>> range;
    int highWater;
    {
        auto guard = _cache->lock();
        range = _cache->storedRange();
        highWater = _cache->highestStoredIndex();
    }
    const int lastRestart = this->lastRestartIndex();
    const bool near = index >= lastRestart - nearRestartSlack;

    enum class Path { reach, cold, restart } path;
    if (index < highWater)
        path = (range && near && range->first <= index && index <= range->second) ? Path::reach : Path::restart;
    else if (!near)
        path = Path::restart;
    else if (!range)
        path = std::abs(index - lastRestart) <= nearRestartSlack ? Path::cold : Path::restart;
    else
        path = index < range->first ? Path::restart : Path::reach;

    if (path == Path::cold)
        return answer(index, waitFor(index, _forwardBackpressureWaitSeconds, true), start, false);
    if (path == Path::restart)
        return restartLoop(index, false, start);

    const auto [lo, hi] = *range;
    if (index > hi + producerReach)
        return restartLoop(index, false, start);
    if (index <= hi) {
        // A hole inside the stored range: worth a short wait only when the producer is on it.
        const auto base = _activeProducerBase ? _activeProducerBase() : std::nullopt;
        if (base && *base <= index && index <= *base + producerReach) {
            if (auto body = waitFor(index, _sparseHoleWaitSlice, true))
                return answer(index, std::move(body), start, false);
        }
        return restartLoop(index, false, start);
    }

    // Just ahead of the stored range.
    const int front = marchFront();
    bool escalated = false;
    if (!_isLive) {
        int missIndex, missFront;
        {
            std::lock_guard guard(_stateLock);
            missIndex = _forwardMissIndex;
            missFront = _forwardMissFront;
        }
        const bool finished = _producerFinished && _producerFinished();
        if (finished || (missIndex == index && missFront == front)) {
            escalated = true;
            log("[HLSVideoEngine] seg" + std::to_string(index) + ": #169 forward-wait march dead (front=" +
                std::to_string(front) + " " + (finished ? "producer finished" : "frozen across a full wait") +
                "); escalating to restart");
        }
    }
    if (front + producerReach < index || escalated)
        return restartLoop(index, escalated, start);
    auto body = waitFor(index, _forwardBackpressureWaitSeconds, true);
    if (!_isLive) {
        const int frontAfter = body ? noMiss : marchFront();
        std::lock_guard guard(_stateLock);
        _forwardMissIndex = body ? noMiss : index;
        _forwardMissFront = frontAfter;
    }
    return answer(index, std::move(body), start, false);
}

std::optional<SegmentBody> VideoSegmentProvider::restartLoop(int index, bool escalated, EngineClock::TimePoint start)
{
    if (!_restartHandler)
        return answer(index, waitFor(index, _forwardBackpressureWaitSeconds, true), start, true);

    const auto deadline = _firstSegmentCondition.deadlineAfter(_repositionRideCapSeconds);
    int attempt = 0;
    bool restartedHere = false;
    const bool blind = escalated || !_activeProducerBase;
    while (true) {
        const bool riding = _restartActivity && _restartActivity();
        if (riding) {
            if (_firstSegmentCondition.now() > deadline)
                break;
        } else {
            bool nearBase = false;
            if (!blind) {
                const auto base = _activeProducerBase();
                nearBase = base && *base <= index && index - *base <= producerReach;
            }
            int target, highWater;
            std::optional<std::pair<int, int>> range;
            {
                auto guard = _cache->lock();
                target = _cache->currentTargetIndex();
                highWater = _cache->highestStoredIndex();
                range = _cache->storedRange();
            }
            if (target == index && !nearBase &&
                (index != lastRestartIndex() || (attempt == restartAttempts - 1 && !restartedHere))) {
                const std::string stored =
                    range ? std::to_string(range->first) + ".." + std::to_string(range->second) : "empty";
                log("[HLSVideoEngine] seg" + std::to_string(index) + ": out-of-range fetch (cache.range=" + stored +
                    " highWater=" + std::to_string(highWater) + " attempt=" + std::to_string(attempt + 1) + "/" +
                    std::to_string(restartAttempts) + "), restarting producer");
                {
                    std::lock_guard guard(_stateLock);
                    _lastRestartIndex = index;
                    _forwardMissIndex = noMiss;
                    _forwardMissFront = noMiss;
                }
                _restartHandler(index);
                {
                    auto guard = _cache->lock();
                    _cache->resetHighestStoredIndex();
                }
                restartedHere = true;
            }
            ++attempt;
        }
        if (auto body = waitFor(index, _repositionWaitSlice, true))
            return answer(index, std::move(body), start, true);
        {
            auto guard = _cache->lock();
            if (_cache->isClosed())
                break;
        }
        if (attempt >= restartAttempts)
            break;
    }
    return answer(index, std::nullopt, start, true);
}

} // namespace nimbra
