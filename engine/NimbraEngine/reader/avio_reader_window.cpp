// The held connection of the network byte reader: its start, the judgement of its answer, the
// delivery of its bytes into the read-ahead window with backpressure, its end, and the
// watchdogs beside it.
#include "reader/avio_reader.h"

#include "diagnostics/engine_log.h"
#include "diagnostics/source_network_diagnostics.h"
#include "platform/serial_queue.h"
#include "reader/reader_log_text.h"
#include "source/range_requests.h"
#include "source/source_size_memo.h"

#include <cmath>
#include <cstdio>

namespace nimbra {

namespace {

// A URL-session data task driven as the held connection.
class DataTaskTransfer : public PersistentTransfer {
public:
    DataTaskTransfer(std::shared_ptr<UrlSessionTask> task, std::shared_ptr<PersistentReadDelegate> delegate)
        : _task(std::move(task)), _delegate(std::move(delegate))
    {
    }
    void resume() override { _task->resume(); }
    void cancel() override { _task->cancel(); }
    void releaseTicket() override { _delegate->releaseTicket(); }
    bool pacesItself() const override { return false; }

private:
    std::shared_ptr<UrlSessionTask> _task;
    std::shared_ptr<PersistentReadDelegate> _delegate;
};

} // namespace

std::shared_ptr<UrlSession> sharedPersistentReaderSession()
{
    static std::shared_ptr<UrlSession> session = [] {
        UrlSessionConfiguration configuration;
        configuration.name = "nimbra.avio.callbacks";
        configuration.maximumConnectionsPerHost = 64;
        return UrlSession::create(configuration);
    }();
    return session;
}

static std::shared_ptr<SerialQueue> deliveryGapQueue()
{
    static std::shared_ptr<SerialQueue> queue = SerialQueue::create("nimbra.avio.delivery-gap");
    return queue;
}

void AVIOReader::startHeldConnection(int64_t offset, std::optional<int64_t> length, bool unbounded)
{
    std::unique_lock lock(_winMutex);
    const int64_t generation = ++_conn.generation;
    _conn.headerRevision = _requestHeaderStore ? _requestHeaderStore->revision() : 0;
    std::optional<int64_t> span = length;
    if (!span)
        span = RangeRequests::connectionSpan(unbounded, offset, _heldConnectionEnabled, _isLive, _fileSize);
    const bool openEnded = !span;
    _held.restartAt(offset);
    _conn.requestedOffset = offset;
    const int64_t headerOffset = (_isLive && _liveOffsetsUnsatisfiable) ? 0 : offset;
    _conn.startOver();
    const bool contiguous = _conn.rangeEnd && offset == *_conn.rangeEnd + 1;
    const double nowSeconds = _clock->nowSeconds();
    bool writeLine = true;
    int heldBack = 0;
    if (contiguous && _conn.startLogLastEmitAt && nowSeconds - *_conn.startLogLastEmitAt < 10) {
        ++_conn.startLogSuppressed;
        writeLine = false;
    } else {
        heldBack = _conn.startLogSuppressed;
        _conn.startLogSuppressed = 0;
        _conn.startLogLastEmitAt = nowSeconds;
    }
    _conn.rangeEnd = openEnded ? std::nullopt : std::optional<int64_t>(offset + *span - 1);
    _conn.status = 0;
    _conn.urlFailureCode.reset();
    _conn.retryAfter = 0;
    _conn.startedAt = now();
    _conn.firstDataSeen = false;
    _conn.lastDeliveryAt = now();
    auto old = std::move(_conn.transfer);
    _conn.transfer.reset();
    _winCond.notify_all();
    lock.unlock();

    if (old) {
        old->cancel();
        old->releaseTicket();
    }
    if (isClosed())
        return;

    UrlRequest request(effectiveURL());
    request.headers.set("Range", openEnded ? RangeRequests::openRange(headerOffset)
                                           : RangeRequests::closedRange(offset, offset + *span - 1));
    applyRequestHeaders(request);
    const std::string requestURL = request.url;

    std::weak_ptr<AVIOReader> weak = weak_from_this();
    auto ticket = _budget.acquire(requestURL, _label + "#" + _openDiagnosticID + " pump", 10, true, goneOrClosed());
    if (!ticket && isClosed())
        return;

    std::shared_ptr<PersistentTransfer> transfer;
    if (_heldConnectionEnabled) {
        HeldSourceConnection::Options options;
        options.url = requestURL;
        options.extraHeaders = requestHeaders(requestURL);
        options.extraHeaders.erase("Range");
        options.offset = headerOffset;
        options.generation = generation;
        options.ticket = ticket;
        options.label = _label;
        options.clock = _clock;
        options.budget = &_budget;
        transfer = HeldSourceConnection::create(std::weak_ptr<HeldSourceConnectionDelegate>(weak), options);
    } else {
        auto delegate = std::make_shared<PersistentReadDelegate>(weak, generation, requestHeaders(requestURL), ticket,
                                                                 requestURL, _diagnosticContext);
        auto session = _persistentRequestSession ? _persistentRequestSession : sharedPersistentReaderSession();
        auto task = session->dataTask(request, delegate);
        transfer = std::make_shared<DataTaskTransfer>(task, delegate);
    }

    lock.lock();
    if (_conn.generation != generation || isClosed()) {
        lock.unlock();
        transfer->cancel();
        transfer->releaseTicket();
        return;
    }
    _conn.transfer = transfer;
    lock.unlock();
    transfer->resume();
    scheduleDeliveryWatchdog(generation, _connStallTimeout);
    scheduleFirstByteWatchdog(generation, requestURL);

    if (writeLine) {
        std::string line = "[AVIOReader] " + _label + " conn start gen=" + std::to_string(generation)
            + " offset=" + std::to_string(offset);
        line += openEnded ? std::string(" open-ended") : " len=" + std::to_string(*span / 1048576) + "MB";
        line += " reader=" + _openDiagnosticID + " slot_ms="
            + std::to_string(ticket ? static_cast<int64_t>(ticket->waitedMs) : 0);
        if (_heldConnectionEnabled)
            line += " held";
        if (heldBack > 0)
            line += " (+" + std::to_string(heldBack) + " contiguous ranges since the last line)";
        {
            std::lock_guard guard(_resolvedURLLock);
            if (!_resolvedURL && _droppedResolvedURL)
                line += " re-resolving through the source";
        }
        log(line);
    }
}

void AVIOReader::restartConnection(int64_t offset)
{
    _streaks.restart(cumulativeBytesFetched());
    {
        std::lock_guard lock(_winMutex);
        _nextFaultedRefillAt = TimePoint::min();
    }
    startHeldConnection(offset);
}

void AVIOReader::timedReconnect(bool fresh, int64_t offset, ReaderReadStats& stats)
{
    ++stats.reconnects;
    const TimePoint started = now();
    if (fresh)
        restartConnection(offset);
    else
        startHeldConnection(offset);
    stats.connectMs += seconds(now() - started) * 1000;
}

// --- the answer, the bytes, the end ---

bool AVIOReader::acceptHeldResponse(const UrlResponse& response, const std::string& url, int64_t generation)
{
    const int status = response.statusCode;
    double retryAfter = 0;
    if (RangeRequests::isServiceRefusal(status)) {
        retryAfter = RangeRequests::retryAfterSeconds(response);
        recordOriginRefusal(status, retryAfter, url);
    }
    bool current = false;
    bool ignoredAtOpen = false;
    bool liveJoinLine = false;
    std::optional<std::pair<int64_t, int64_t>> warmMismatch;
    int64_t requestedOffset = 0;
    double headerLatencyMs = 0;
    uint64_t revision = 0;
    {
        std::lock_guard lock(_winMutex);
        current = generation == _conn.generation;
        requestedOffset = _conn.requestedOffset;
        if (current) {
            _conn.status = status;
            _conn.retryAfter = retryAfter;
            revision = _conn.headerRevision;
            headerLatencyMs = seconds(now() - _conn.startedAt) * 1000;
            if (!_isLive && _rangeVerdictPending) {
                auto verdict = RangeRequests::judgeRange(response, _conn.requestedOffset, _conn.rangeEnd);
                if (verdict.kind == RangeAnswer::Kind::ignored) {
                    _rangeIgnoredAtOpenLength = response.expectedContentLength();
                    ignoredAtOpen = true;
                }
            }
            if (_isLive) {
                if (status == 416 && _conn.requestedOffset > 0 && !_liveOffsetsUnsatisfiable) {
                    _liveOffsetsUnsatisfiable = true;
                    liveJoinLine = true;
                }
            } else if (_adoptedWarmSize) {
                auto size = RangeRequests::responseTotalSize(response, _conn.requestedOffset);
                if (size && *size != *_adoptedWarmSize) {
                    warmMismatch = std::make_pair(*_adoptedWarmSize, *size);
                    _headSpan.clear();
                    _tailSpan.reset();
                    _fileSize = 0;
                    _adoptedWarmSize.reset();
                }
            }
            if (!_isLive && (status == 200 || status == 206) && !_openContentType)
                _openContentType = response.headers.value("Content-Type");
            if (!_isLive && _fileSize < 1 && !ignoredAtOpen) {
                auto size = RangeRequests::responseTotalSize(response, _conn.requestedOffset);
                if (size && *size > 0) {
                    _fileSize = *size;
                    SourceSizeMemo::remember(*size, _url);
                }
            }
        }
    }
    if (liveJoinLine)
        log("[AVIOReader] " + _label + " live origin rejected offset " + std::to_string(requestedOffset)
            + " (416); requesting the stream as a join from here");
    if (warmMismatch)
        log("[AVIOReader] " + _label + " the warm said " + std::to_string(warmMismatch->first) + "B, this connection says "
            + std::to_string(warmMismatch->second) + "B; dropping the prewarmed bytes (#551)");
    if (current) {
        if (headerLatencyMs > 2000)
            log("[AVIOReader] gen=" + std::to_string(generation) + " response headers after "
                + std::to_string(static_cast<int64_t>(headerLatencyMs)) + "ms status=" + std::to_string(status));
        if ((status == 401 || status == 403) && _requestHeaderStore)
            _requestHeaderStore->noteCredentialRefusal(status, revision, std::chrono::system_clock::now());
    }

    bool accept = false;
    if (status == 200 && requestedOffset > 0 && !_isLive) {
        if (current) {
            std::lock_guard lock(_winMutex);
            if (generation == _conn.generation)
                _conn.rangeIgnored = true;
        }
        log("[AVIOReader] server ignored Range (200 for offset " + std::to_string(requestedOffset) + "); rejecting body");
        if (ignoredAtOpen)
            log("[AVIOReader] " + _label + " origin answered the ranged open with a 200 (Content-Length "
                + std::to_string(response.expectedContentLength()) + "); hanging up at the head (audit DMX-101)");
    } else if (ignoredAtOpen) {
        log("[AVIOReader] " + _label + " origin answered the ranged open with a 200 (Content-Length "
            + std::to_string(response.expectedContentLength()) + "); hanging up at the head (audit DMX-101)");
    } else if (status == 200 || status == 206) {
        accept = true;
        if (!_isLive && current) {
            auto start = RangeRequests::contentRangeStart(response);
            if (start && start->first != requestedOffset) {
                log("[AVIOReader] " + _label + " gen=" + std::to_string(generation) + " 206 starts at "
                    + std::to_string(start->first) + ", not the requested " + std::to_string(requestedOffset)
                    + "; rejecting body (audit DMX-5)");
                accept = false;
            }
        }
        if (accept) {
            cacheResolvedURL(url);
            return true;
        }
    }
    if (status != 200) {
        std::string line = "[AVIOReader] " + _label + " gen=" + std::to_string(generation) + " rejected response status="
            + std::to_string(status) + " at offset " + std::to_string(requestedOffset) + provenance(url);
        if (retryAfter > 0)
            line += " retryAfter=" + std::to_string(static_cast<int64_t>(retryAfter)) + "s";
        log(line);
        if (RangeRequests::isSourceRefusal(status))
            dropResolvedURL("expiry status");
        else if (status >= 500 && status != 503 && status != 509)
            dropResolvedURL("hard " + std::to_string(status) + " from pinned URL");
    }
    return false;
}

void AVIOReader::deliverHeldBytes(std::vector<uint8_t> bytes, int64_t generation)
{
    std::shared_ptr<PersistentTransfer> overrunTransfer;
    std::shared_ptr<PersistentTransfer> highWaterTransfer;
    int64_t overshootMiB = -1;
    bool firstByte = false;
    double firstMs = 0;
    int64_t aheadMiB = 0;
    std::unique_lock lock(_winMutex);
    if (generation != _conn.generation || isFullyClosed()) {
        _staleGenDroppedBytes += static_cast<int64_t>(bytes.size());
        return;
    }
    bool overrun = false;
    if (_conn.rangeEnd) {
        const int64_t room = _held.roomBefore(*_conn.rangeEnd);
        if (static_cast<int64_t>(bytes.size()) > room) {
            bytes.resize(static_cast<size_t>(std::max<int64_t>(room, 0)));
            overrun = true;
        }
    }
    _conn.lastDeliveryAt = now();
    if (!_conn.firstDataSeen) {
        _conn.firstDataSeen = true;
        {
            std::lock_guard guard(_transportFailureLock);
            _recordedTransportFailure.reset();
        }
        firstByte = true;
        firstMs = seconds(now() - _conn.startedAt) * 1000;
        _lastFirstDataMs = firstMs;
        _nextFaultedRefillAt = TimePoint::min();
    }
    const int64_t length = static_cast<int64_t>(bytes.size());
    if (_conn.endedByBackpressure) {
        _conn.postEndDeliveryBytes += length;
        if (_conn.postEndDeliveryBytes > _winHighWater && !_conn.postEndOvershootLogged) {
            _conn.postEndOvershootLogged = true;
            overshootMiB = _conn.postEndDeliveryBytes / 1048576;
        }
    }
    const int64_t countBefore = _held.count();
    if (length > 0) {
        if (_openPhaseActive && _held.start() == 0 && static_cast<int64_t>(_headSpan.size()) == countBefore
            && _headSpan.size() < 4194304) {
            const size_t take = std::min<size_t>(4194304 - _headSpan.size(), bytes.size());
            _headSpan.insert(_headSpan.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        }
        _held.append(std::move(bytes));
    }
    if (_conn.rangeEnd && _held.end() > *_conn.rangeEnd) {
        _conn.endedAtRangeEnd = true;
        _conn.ended = true;
        if (overrun) {
            overrunTransfer = std::move(_conn.transfer);
            _conn.transfer.reset();
        }
    }
    _winCond.notify_all();
    const int64_t ahead = readAheadLocked();
    if (ahead > _winHighWater && !_conn.ended && !isClosed() && _conn.transfer && !_conn.transfer->pacesItself()) {
        _conn.endedByBackpressure = true;
        _conn.ended = true;
        highWaterTransfer = std::move(_conn.transfer);
        _conn.transfer.reset();
        aheadMiB = ahead / 1048576;
        _winCond.notify_all();
    }
    lock.unlock();
    if (length > 0)
        recordDelivery(length);
    if (overrunTransfer) {
        log("[AVIOReader] " + _label + " gen=" + std::to_string(generation)
            + " origin delivered past the requested range end; ending the connection (audit DMX-1)");
        overrunTransfer->cancel();
        overrunTransfer->releaseTicket();
    }
    if (highWaterTransfer) {
        log("[AVIOReader] " + _label + " window high water: " + std::to_string(aheadMiB)
            + "MB ahead; ending the connection, will re-request at the frontier once the consumer drains");
        highWaterTransfer->cancel();
        highWaterTransfer->releaseTicket();
    }
    if (overshootMiB >= 0)
        log("[AVIOReader] " + _label + " gen=" + std::to_string(generation) + " " + std::to_string(overshootMiB)
            + "MB delivered AFTER the backpressure end; the cancel is not stopping this transport");
    if (firstByte && firstMs > 2000)
        log("[AVIOReader] " + _label + " gen=" + std::to_string(generation) + " first data after "
            + std::to_string(static_cast<int64_t>(firstMs)) + "ms");
}

int64_t AVIOReader::heldRoom(HeldSourceConnection& connection)
{
    std::unique_lock lock(_winMutex);
    TimePoint pauseDeadline = TimePoint::max();
    while (connection.generation() == _conn.generation) {
        if (_conn.ended || isClosed())
            return 0;
        const int64_t room = _winHighWater - readAheadLocked();
        if (room >= 65536) {
            _conn.lastDeliveryAt = now();
            return std::min<int64_t>(room, 1048576);
        }
        std::function<bool()> provider;
        {
            std::lock_guard guard(_playIntentLock);
            provider = _playIntentProvider;
        }
        lock.unlock();
        const bool playing = provider && provider();
        lock.lock();
        if (connection.generation() != _conn.generation)
            return 0;
        if (playing) {
            pauseDeadline = TimePoint::max();
            waitWindow(lock, now() + std::chrono::seconds(1));
            continue;
        }
        if (pauseDeadline == TimePoint::max())
            pauseDeadline = now() + duration(_heldPausedBudgetSeconds);
        if (now() < pauseDeadline) {
            waitWindow(lock, pauseDeadline);
            continue;
        }
        _conn.endedByBackpressure = true;
        _conn.ended = true;
        _conn.transfer.reset();
        const int64_t aheadMiB = readAheadLocked() / 1048576;
        _winCond.notify_all();
        lock.unlock();
        log("[AVIOReader] " + _label + " held connection paused for "
            + std::to_string(static_cast<int64_t>(_heldPausedBudgetSeconds)) + "s with " + std::to_string(aheadMiB)
            + "MB ahead; ending it, will re-request at the frontier when playback resumes");
        return 0;
    }
    return 0;
}

void AVIOReader::heldConnectionFinished(HeldSourceConnection& connection, std::exception_ptr error)
{
    connection.releaseTicket();
    std::optional<UrlError> urlError;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const HeldTransportError& transport) {
            urlError = transport.error;
        } catch (const std::exception& other) {
            UrlError generic;
            generic.code = UrlErrorCode::badServerResponse;
            generic.message = other.what();
            urlError = generic;
        } catch (...) {
            urlError = UrlError{};
        }
    }
    heldConnectionEnded(urlError, connection.generation());
}

void AVIOReader::heldConnectionEnded(const std::optional<UrlError>& error, int64_t generation)
{
    bool current = false;
    bool ownEnd = false;
    int64_t ahead = 0;
    {
        std::lock_guard lock(_winMutex);
        current = generation == _conn.generation;
        if (current) {
            _conn.urlFailureCode = error ? std::optional<int>(error->numericCode()) : std::nullopt;
            if (error && !error->isCancellation()) {
                std::lock_guard guard(_transportFailureLock);
                _recordedTransportFailure = error->numericCode();
            }
            _conn.ended = true;
            _conn.transfer.reset();
            ownEnd = _conn.endedByBackpressure || _conn.endedAtRangeEnd;
            ahead = readAheadLocked();
            _winCond.notify_all();
        }
    }
    if (error && !(ownEnd && error->isCancellation()) && !(error->isCancellation() && !current)) {
        log("[AVIOReader] " + _label + " conn gen=" + std::to_string(generation) + " ended with error: " + error->message);
        recordTransportSecurityFailure(error);
    }
    if (current && _isLive)
        log("[AVIOReader] Live source: connection ended gen=" + std::to_string(generation) + " buffered="
            + std::to_string(ahead / 1024) + "KB; reconnect will fire when buffer drains");
}

// --- watchdogs ---

void AVIOReader::scheduleFirstByteWatchdog(int64_t generation, const std::string& url)
{
    std::weak_ptr<AVIOReader> weak = weak_from_this();
    _clock->after(std::chrono::seconds(5), deliveryGapQueue(), [weak, generation, url] {
        if (auto reader = weak.lock())
            reader->checkFirstByte(generation, url);
    });
}

void AVIOReader::scheduleDeliveryWatchdog(int64_t generation, double after)
{
    std::weak_ptr<AVIOReader> weak = weak_from_this();
    _clock->after(duration(after), deliveryGapQueue(), [weak, generation] {
        if (auto reader = weak.lock())
            reader->checkDelivery(generation);
    });
}

void AVIOReader::checkFirstByte(int64_t generation, const std::string& url)
{
    if (isClosed())
        return;
    double waited = 0;
    int64_t offset = 0;
    {
        std::lock_guard lock(_winMutex);
        if (generation != _conn.generation || _conn.ended || !_conn.transfer || _conn.firstDataSeen)
            return;
        waited = seconds(now() - _conn.startedAt);
        offset = _conn.requestedOffset;
    }
    auto snapshot = _budget.snapshot(url);
    log("[AVIOReader] " + _label + " gen=" + std::to_string(generation) + " no first byte after " + ReaderLogText::oneDecimal(waited)
        + "s at offset " + std::to_string(offset) + "; "
        + (snapshot ? std::to_string(snapshot->inflight) + " request(s) open to this origin"
                    : std::string("origin not in the budget's books"))
        + ", transport pool allows 64 connections per host");
}

void AVIOReader::checkDelivery(int64_t generation)
{
    if (isClosed())
        return;
    std::unique_lock lock(_winMutex);
    if (generation != _conn.generation || _conn.ended || !_conn.transfer)
        return;
    if (_openAwaitedGeneration == generation && !_conn.firstDataSeen) {
        lock.unlock();
        scheduleDeliveryWatchdog(generation, 20);
        return;
    }
    const int64_t ahead = readAheadLocked();
    if (_heldConnectionEnabled && _winHighWater - ahead <= 65535) {
        _conn.lastDeliveryAt = now();
        lock.unlock();
        scheduleDeliveryWatchdog(generation, 20);
        return;
    }
    const double idle = seconds(now() - _conn.lastDeliveryAt);
    if (idle < 20) {
        lock.unlock();
        scheduleDeliveryWatchdog(generation, std::max(0.02, 20 - idle));
        return;
    }
    _conn.ended = true;
    auto transfer = std::move(_conn.transfer);
    _conn.transfer.reset();
    const bool delivered = _conn.firstDataSeen;
    const int64_t windowEnd = _held.end();
    _winCond.notify_all();
    lock.unlock();
    transfer->cancel();
    transfer->releaseTicket();
    log("[AVIOReader] " + _label + " gen=" + std::to_string(generation) + " no delivery for " + ReaderLogText::oneDecimal(idle)
        + "s at offset " + std::to_string(windowEnd) + " (" + std::to_string(ahead / 1024) + "KB read-ahead held, "
        + (delivered ? "had delivered data" : "never delivered data") + "); ending it");
}

} // namespace nimbra
