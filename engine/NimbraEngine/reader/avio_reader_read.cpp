// The read path of the network byte reader: the entry with its guards, the held-window read
// (window, resident spans, tail wait, detours, far jumps, reconnects), the reconnection policy
// with its streaks and backoff, and the detour reads with their block cache.
#include "reader/avio_reader.h"

#include "diagnostics/engine_log.h"
#include "reader/reader_log_text.h"
#include "source/range_requests.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

namespace nimbra {

namespace {

constexpr int64_t kEightMiB = 8388608;

} // namespace

int32_t AVIOReader::read(uint8_t* destination, int32_t count)
{
    if (isClosed())
        return -1;
    if (now().time_since_epoch().count() >= _readDeadline.load()) {
        _readDeadlineFired.store(true);
        return -1;
    }
    bool budgeted = false;
    {
        std::lock_guard lock(_budgetLock);
        if (_readByteBudget.remaining) {
            if (*_readByteBudget.remaining < 1) {
                _readByteBudget.exhausted = true;
                return -1;
            }
            count = static_cast<int32_t>(std::min<int64_t>(count, *_readByteBudget.remaining));
            budgeted = true;
        }
    }
    int64_t size = 0;
    {
        std::lock_guard lock(_winMutex);
        size = _fileSize;
    }
    int32_t result;
    if (_isLive || size > 0) {
        if (_prefetchEnabled)
            result = readThroughWindow(destination, count);
        else if (size < 1)
            result = readStreaming(destination, count);
        else
            result = readChunked(destination, count);
    } else {
        result = readStreaming(destination, count);
    }
    if (result <= 0)
        return result;
    throttle(result);
    if (budgeted) {
        std::lock_guard lock(_budgetLock);
        if (_readByteBudget.remaining)
            *_readByteBudget.remaining -= result;
    }
    return result;
}

void AVIOReader::throttle(int64_t bytes)
{
    if (_throttleKbps < 1 || bytes < 1)
        return;
    TimePoint target;
    {
        std::lock_guard lock(_throttleLock);
        const TimePoint current = now();
        const double secondsForBytes = static_cast<double>(bytes) / (static_cast<double>(_throttleKbps) * 125.0);
        _throttleVClock = std::max(_throttleVClock, current) + duration(secondsForBytes);
        target = _throttleVClock;
    }
    const TimePoint current = now();
    if (target > current)
        _clock->sleepFor(target - current);
}

int64_t AVIOReader::serveFromResidentSpans(uint8_t* destination, int64_t count, int64_t offset, int& source)
{
    source = 0;
    if (offset >= 0 && offset < static_cast<int64_t>(_headSpan.size())) {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(_headSpan.size()) - offset);
        std::memcpy(destination, _headSpan.data() + offset, static_cast<size_t>(n));
        source = 1;
        return n;
    }
    if (_tailSpan) {
        if (auto n = _tailSpan->copy(destination, count, offset)) {
            source = 2;
            return *n;
        }
    }
    return 0;
}

void AVIOReader::logSlowRead(int64_t startOffset, int64_t startGeneration, int64_t startStale, TimePoint started,
                             ReaderReadStats& stats)
{
    const double elapsedMs = seconds(now() - started) * 1000;
    if (elapsedMs < stats.thresholdMs)
        return;
    int64_t generation = 0;
    {
        std::lock_guard lock(_winMutex);
        stats.staleGenDroppedBytes += _staleGenDroppedBytes - startStale;
        generation = _conn.generation;
    }
    auto snapshot = _budget.snapshot(effectiveURL());
    if (auto line = ReaderTransportLog::logSlowRead(startOffset, startGeneration, generation, snapshot, elapsedMs, stats))
        log(*line);
}

int32_t AVIOReader::readThroughWindow(uint8_t* destination, int32_t count)
{
    _detours.releaseIdle(false);
    const TimePoint started = now();
    ReaderReadStats stats;
    int64_t startOffset = 0, startGeneration = 0, startStale = 0;
    {
        std::lock_guard lock(_winMutex);
        startOffset = _position.load();
        startGeneration = _conn.generation;
        startStale = _staleGenDroppedBytes;
    }
    if (count < 1)
        return 0;
    int64_t done = 0;
    std::optional<TimePoint> tailDeadline;
    auto finish = [&](int32_t result) {
        logSlowRead(startOffset, startGeneration, startStale, started, stats);
        return result;
    };
    auto doneOr = [&](int32_t code) { return done > 0 ? static_cast<int32_t>(done) : code; };

    while (done < count) {
        ++stats.iterations;
        if (isClosed())
            return finish(doneOr(-1));
        const TimePoint readDeadline{EngineClock::Duration(_readDeadline.load())};
        if (now() >= readDeadline) {
            _readDeadlineFired.store(true);
            return finish(doneOr(-1));
        }
        const TimePoint lockStart = now();
        std::unique_lock lock(_winMutex);
        stats.lockWaitMs += seconds(now() - lockStart) * 1000;
        const int64_t P = _position.load();
        const int64_t windowEnd = _held.end();
        const bool inWindow = _held.contains(P);

        if (!_openPhaseActive && !_indexPassActive && !_headSpan.empty()
            && (P < 0 || P >= static_cast<int64_t>(_headSpan.size()))) {
            _headSpan.clear();
            _headSpan.shrink_to_fit();
        }
        if (!inWindow) {
            if (!_headSpan.empty() || _tailSpan) {
                int source = 0;
                const int64_t n = serveFromResidentSpans(destination + done, count - done, P, source);
                if (n > 0) {
                    std::string line;
                    if (source == 2 && !_tailSpanServeLogged) {
                        _tailSpanServeLogged = true;
                        line = "[AVIOReader] " + _label + " tail prefetch served the read at " + std::to_string(P)
                            + "; no reconnect for it";
                    } else if (source == 1 && !_openPhaseActive && !_headSpanPlaybackServeLogged) {
                        _headSpanPlaybackServeLogged = true;
                        line = "[AVIOReader] " + _label + " retained file head served playback's first read at "
                            + std::to_string(P) + "; no reconnect for it";
                    } else if (source == 1 && !_headSpanServeLogged) {
                        _headSpanServeLogged = true;
                        line = "[AVIOReader] " + _label + " retained file head served the return to "
                            + std::to_string(P) + "; no reconnect for it";
                    }
                    _position.store(P + n);
                    _winCond.notify_all();
                    lock.unlock();
                    if (!line.empty())
                        log(line);
                    done += n;
                    ++stats.detourReads;
                    continue;
                }
            }
            if (_tail.inFlight() && _fileSize > 0 && _fileSize - 65536 <= P && P < _fileSize) {
                if (!tailDeadline) {
                    double budget = _tailPrefetchWaitBudgetForTesting.value_or(
                        std::clamp(2 * _lastFirstDataMs / 1000, 0.25, 5.0));
                    const TimePoint candidate = now() + duration(budget) - (now() - _tail.startedAt());
                    tailDeadline = std::max(candidate, now());
                }
                if (now() < *tailDeadline) {
                    const TimePoint waitStart = now();
                    waitWindow(lock, std::min(*tailDeadline, readDeadline));
                    lock.unlock();
                    ++stats.tailWaits;
                    stats.tailWaitMs += seconds(now() - waitStart) * 1000;
                    continue;
                }
            }
        }
        if (!_isLive && _fileSize > 0 && P >= _fileSize) {
            lock.unlock();
            return finish(doneOr(AVERROR_EOF));
        }
        if (!_conn.transfer && !inWindow && !_conn.endedByBackpressure
            && !(_conn.ended && !_conn.firstDataSeen && !_conn.endedAtRangeEnd && !_conn.endedByBackpressure)) {
            lock.unlock();
            timedReconnect(true, P, stats);
            continue;
        }
        if (P < _held.start()) {
            const bool pending = _playbackRepositionPending;
            const int64_t size = _fileSize;
            lock.unlock();
            auto serveHit = [&](int64_t n) {
                std::lock_guard guard(_winMutex);
                _position.store(P + n);
                _winCond.notify_all();
            };
            if (pending) {
                if (_isLive || size < 1 || singleConnectionOrigin()) {
                    timedReconnect(true, P, stats);
                    continue;
                }
                if (P < size) {
                    auto [n, hit] = _detours.readCached(destination + done, count - done, P);
                    if (hit) {
                        serveHit(n);
                        done += n;
                        ++stats.detourReads;
                        continue;
                    }
                }
                {
                    std::lock_guard guard(_winMutex);
                    _playbackRepositionPending = false;
                }
                _detours.endRun();
                _detours.releaseIdle(true);
                timedReconnect(true, P, stats);
                continue;
            }
            if (_isLive || size < 1 || singleConnectionOrigin()) {
                timedReconnect(true, P, stats);
                continue;
            }
            if (_detours.continuesRunOf(P, kEightMiB)) {
                _detours.endRun();
                _detours.releaseIdle(true);
                timedReconnect(true, P, stats);
                continue;
            }
            const TimePoint detourStart = now();
            int64_t currentSize = 0;
            {
                std::lock_guard guard(_winMutex);
                currentSize = _fileSize;
            }
            auto outcome = _detours.read(destination + done, count - done, P, currentSize,
                                         _readDeadline.load() != TimePoint::max().time_since_epoch().count(),
                                         !isFullyClosed());
            stats.detourMs += seconds(now() - detourStart) * 1000;
            if (outcome.kind == DetourReader::Kind::hit || outcome.kind == DetourReader::Kind::fetched) {
                ++stats.detourReads;
                if (outcome.kind == DetourReader::Kind::fetched)
                    ++stats.detourFetches;
                serveHit(outcome.count);
                done += outcome.count;
                if (outcome.kind == DetourReader::Kind::fetched) {
                    _streaks.noteProgress(false);
                    setNetworkPhase(ReaderNetworkPhase::flowing);
                }
                _detours.noteRun(P, outcome.count);
                continue;
            }
            ++stats.detourFetches;
            if (outcome.kind == DetourReader::Kind::rateLimited) {
                if (_streaks.rateLimitExhausted(now())) {
                    log("[AVIOReader] Detour rate-limit gave up at offset " + std::to_string(P) + " ("
                        + std::to_string(_streaks.rateLimitStreak()) + " consecutive rate-limited)");
                    setNetworkPhase(ReaderNetworkPhase::exhausted);
                    return finish(doneOr(-1));
                }
                setNetworkPhase(ReaderNetworkPhase::reconnecting);
                const int streak = dropPinIfStuck(true) ? 0 : _streaks.rateLimitStreak();
                backoff(streak, true, outcome.retryAfter, &stats);
                continue;
            }
            if (isClosed())
                return finish(doneOr(-1));
            if (now() >= TimePoint{EngineClock::Duration(_readDeadline.load())}) {
                _readDeadlineFired.store(true);
                return finish(doneOr(-1));
            }
            timedReconnect(true, P, stats);
            continue;
        }
        _playbackRepositionPending = false;
        if (inWindow) {
            const int64_t n = std::min<int64_t>(count - done, windowEnd - P);
            _held.copy(destination + done, P, n);
            _position.store(P + n);
            done += n;
            _held.trimBehind(_position.load(), 6291456, 2097152);
            const bool flowing = _conn.firstDataSeen;
            if (flowing)
                _streaks.noteProgress(true);
            const int64_t ahead = readAheadLocked();
            const int64_t end = _held.end();
            bool reRequest = false;
            bool askFaulted = false;
            if (_conn.transfer || ahead > kEightMiB) {
            } else if (!_isLive && _fileSize > 0 && end >= _fileSize) {
            } else if (_conn.endedAtRangeEnd || _conn.endedByBackpressure) {
                reRequest = true;
            } else if (now() >= _nextFaultedRefillAt) {
                askFaulted = true;
            }
            const int status = _conn.status;
            const double retryAfter = _conn.retryAfter;
            const bool rangeIgnored = _conn.rangeIgnored;
            _winCond.notify_all();
            lock.unlock();
            if (flowing)
                setNetworkPhase(ReaderNetworkPhase::flowing);
            if (askFaulted)
                reRequest = scheduleFaultedRefill(end, ahead, status, retryAfter, rangeIgnored);
            if (reRequest)
                timedReconnect(false, end, stats);
            continue;
        }
        // P at or after the window end.
        if (P - windowEnd > kEightMiB) {
            const int64_t size = _fileSize;
            lock.unlock();
            if (!_isLive && size > 0 && !singleConnectionOrigin() && P < size) {
                auto [n, hit] = _detours.readCached(destination + done, count - done, P);
                if (hit) {
                    {
                        std::lock_guard guard(_winMutex);
                        _position.store(P + n);
                        _winCond.notify_all();
                    }
                    done += n;
                    ++stats.detourReads;
                    _detours.noteRun(P, n);
                    continue;
                }
            }
            timedReconnect(true, P, stats);
            continue;
        }
        if (_conn.ended) {
            if (_conn.endedByBackpressure) {
                lock.unlock();
                log("[AVIOReader] " + _label + " window drained after backpressure end; re-requesting at "
                    + std::to_string(windowEnd));
                timedReconnect(false, windowEnd, stats);
                continue;
            }
            if (_conn.endedAtRangeEnd) {
                lock.unlock();
                timedReconnect(false, windowEnd, stats);
                continue;
            }
            const int status = _conn.status;
            const double retryAfter = _conn.retryAfter;
            const bool rangeIgnored = _conn.rangeIgnored;
            lock.unlock();
            if (endedConnectionPolicy(windowEnd, status, retryAfter, stats, rangeIgnored) == Give::up)
                return finish(doneOr(giveUp(rangeIgnored ? AVIOReaderError(AVIOReaderError::Case::originIgnoresRange)
                                                         : endedConnectionCause(status),
                                            _isLive ? -5 : -1)));
            continue;
        }
        const TimePoint waitStart = now();
        const TimePoint stallDeadline = std::min(now() + duration(_connStallTimeout), readDeadline);
        const int64_t generationBefore = _conn.generation;
        const int64_t countBefore = _held.count();
        const bool woken = waitWindow(lock, stallDeadline);
        const bool progressed = _conn.generation != generationBefore || _held.count() != countBefore || _conn.ended
            || _position.load() != P;
        lock.unlock();
        ++stats.stallWaits;
        stats.stallWaitMs += seconds(now() - waitStart) * 1000;
        if (woken)
            ++stats.stallSignals;
        if (woken || progressed || now() >= readDeadline)
            continue;
        if (stallPolicy(windowEnd, stats) == Give::up)
            return finish(doneOr(giveUp(AVIOReaderError(AVIOReaderError::Case::requestTimeout), _isLive ? -5 : -1)));
    }
    return finish(static_cast<int32_t>(done));
}

// --- reconnection policy ---

void AVIOReader::backoff(int streak, bool rateLimited, double retryAfter, ReaderReadStats* stats)
{
    const double delay = backoffDelay(streak, rateLimited, retryAfter, _isLive);
    if (delay <= 0)
        return;
    const TimePoint started = now();
    const TimePoint until = started + duration(delay);
    while (!isClosed()) {
        const TimePoint current = now();
        if (current >= until)
            break;
        _clock->sleepFor(std::min<EngineClock::Duration>(until - current, std::chrono::milliseconds(100)));
    }
    if (stats)
        stats->backoffMs += seconds(now() - started) * 1000;
}

std::optional<uint64_t> AVIOReader::headerRevision() const
{
    if (!_requestHeaderStore)
        return std::nullopt;
    return _requestHeaderStore->revision();
}

bool AVIOReader::dropPinIfStuck(bool rateLimited)
{
    if (rateLimited) {
        double idle = 0;
        {
            std::lock_guard lock(_deliveryClockLock);
            idle = seconds(now() - _lastNetworkDeliveryAt);
        }
        if (idle >= _pinIdleSeconds && resolvedURL()) {
            dropResolvedURL("rate-limited after " + std::to_string(static_cast<int64_t>(idle)) + "s idle through pinned URL");
            return true;
        }
        if (_streaks.rateLimitStreak() >= 3)
            dropResolvedURL("rate-limited x" + std::to_string(_streaks.rateLimitStreak()) + " through pinned URL");
        return false;
    }
    if (_streaks.unproductiveReconnects() >= 2)
        dropResolvedURL("unproductive reconnect streak");
    return false;
}

AVIOReader::Give AVIOReader::endedConnectionPolicy(int64_t offset, int status, double retryAfter, ReaderReadStats& stats,
                                                   bool rangeIgnored)
{
    if (rangeIgnored) {
        // The origin sent the whole body for a ranged request: the same request again cannot
        // bring the bytes at this offset, so the reader gives up now instead of backing off.
        log("[AVIOReader] " + _label + " reconnect exhausted at offset " + std::to_string(offset)
            + " status=200 (the origin ignores Range; retrying the same range cannot succeed)");
        setNetworkPhase(ReaderNetworkPhase::exhausted);
        return Give::up;
    }
    const auto verdict = _streaks.countEnd(status, cumulativeBytesFetched(), now(), headerRevision());
    const bool exhausted = verdict.exhausted;
    const bool rateLimited = verdict.kind == ReconnectionStreaks::Kind::rateLimited;
    const int streak = verdict.streak;
    const std::string kind(ReconnectionStreaks::describe(verdict.kind));
    if (exhausted) {
        log("[AVIOReader] " + _label + " reconnect exhausted at offset " + std::to_string(offset) + " status="
            + std::to_string(status) + " (" + std::to_string(streak) + " " + kind + ")"
            + (_isLive ? " [live source lost]" : ""));
        setNetworkPhase(ReaderNetworkPhase::exhausted);
        return Give::up;
    }
    log("[AVIOReader] " + _label + " conn ended at offset " + std::to_string(offset) + " status=" + std::to_string(status)
        + ", reconnecting (streak=" + std::to_string(streak) + " retryAfter=" + ReaderLogText::decimal(retryAfter) + "s)");
    {
        std::lock_guard lock(_unplannedLock);
        _lastUnplannedReconnectAt = now();
    }
    setNetworkPhase(ReaderNetworkPhase::reconnecting);
    int backoffStreak = streak;
    if (verdict.kind != ReconnectionStreaks::Kind::credentialRefusal && dropPinIfStuck(rateLimited))
        backoffStreak = 0;
    backoff(backoffStreak, rateLimited, retryAfter, &stats);
    timedReconnect(false, offset, stats);
    return Give::reconnected;
}

AVIOReader::Give AVIOReader::stallPolicy(int64_t offset, ReaderReadStats& stats)
{
    if (_streaks.unproductiveExhausted(0, cumulativeBytesFetched())) {
        log("[AVIOReader] " + _label + " stall gave up at offset " + std::to_string(offset) + " ("
            + std::to_string(_streaks.unproductiveReconnects()) + " unproductive)" + (_isLive ? " [live source lost]" : ""));
        setNetworkPhase(ReaderNetworkPhase::exhausted);
        return Give::up;
    }
    log("[AVIOReader] " + _label + " stall at offset " + std::to_string(offset) + ", reconnecting");
    {
        std::lock_guard lock(_unplannedLock);
        _lastUnplannedReconnectAt = now();
    }
    setNetworkPhase(ReaderNetworkPhase::reconnecting);
    backoff(_streaks.unproductiveReconnects(), false, 0, &stats);
    timedReconnect(false, offset, stats);
    return Give::reconnected;
}

bool AVIOReader::scheduleFaultedRefill(int64_t offset, int64_t readAheadLeft, int status, double retryAfter,
                                       bool rangeIgnored)
{
    const auto verdict = _streaks.countEnd(status, cumulativeBytesFetched(), now(), headerRevision());
    const bool exhausted = verdict.exhausted || rangeIgnored;
    const bool rateLimited = verdict.kind == ReconnectionStreaks::Kind::rateLimited;
    const int streak = verdict.streak;
    int backoffStreak = streak;
    if (verdict.kind != ReconnectionStreaks::Kind::credentialRefusal && dropPinIfStuck(rateLimited))
        backoffStreak = 0;
    if (exhausted) {
        {
            std::lock_guard lock(_winMutex);
            _nextFaultedRefillAt = TimePoint::max();
        }
        log("[AVIOReader] " + _label + " faulted refill exhausted at offset " + std::to_string(offset) + " status="
            + std::to_string(status) + "; serving the remaining " + std::to_string(readAheadLeft / 1024)
            + "KB, then the read will fail");
        return false;
    }
    {
        std::lock_guard lock(_unplannedLock);
        _lastUnplannedReconnectAt = now();
    }
    const double delay = backoffDelay(backoffStreak, rateLimited, retryAfter, _isLive);
    {
        std::lock_guard lock(_winMutex);
        _nextFaultedRefillAt = now() + duration(delay);
    }
    log("[AVIOReader] " + _label + " replacing a faulted connection at offset " + std::to_string(offset) + " with "
        + std::to_string(readAheadLeft / 1024) + "KB of read-ahead left (streak=" + std::to_string(streak)
        + " status=" + std::to_string(status) + ", next attempt in " + ReaderLogText::oneDecimal(delay) + "s)");
    return true;
}

// --- detours ---

bool AVIOReader::singleConnectionOrigin() const
{
    auto limit = _budget.learnedLimit(effectiveURL());
    return limit && *limit == 1;
}

DetourReader::Outcome AVIOReader::fetchDetourBlock(int64_t offset, int64_t length, std::vector<uint8_t>& data)
{
    UrlRequest request(effectiveURL());
    request.headers.set("Range", RangeRequests::closedRange(offset, offset + length - 1));
    const double limit = std::min(_chunkRequestTimeout, kDetourFetchBudgetSeconds);
    request.timeoutInterval = duration(limit);
    applyRequestHeaders(request);
    FetchResult result;
    try {
        result = fetchOnce(request, "detour", limit, limit);
    } catch (...) {
        return {};
    }
    if (!result.response)
        return {};
    const int status = result.response->statusCode;
    if (status == 206 || (status == 200 && offset == 0)) {
        auto start = RangeRequests::contentRangeStart(*result.response);
        if (start && start->first != offset) {
            log("[AVIOReader] detour: 206 starts at " + std::to_string(start->first) + ", not " + std::to_string(offset)
                + "; rejecting (audit DMX-5)");
            return {};
        }
        recordDelivery(static_cast<int64_t>(result.body.size()));
        data = std::move(result.body);
        return {DetourReader::Kind::fetched, static_cast<int64_t>(data.size()), 0};
    }
    if (status == 200) {
        log("[AVIOReader] detour: server ignored Range (200 for offset " + std::to_string(offset) + "); rejecting", true);
        return {};
    }
    if (RangeRequests::isServiceRefusal(status))
        return {DetourReader::Kind::rateLimited, 0, RangeRequests::retryAfterSeconds(*result.response)};
    if (RangeRequests::isSourceRefusal(status))
        dropResolvedURL("expiry status");
    return {};
}

} // namespace nimbra
