// The network byte reader's other transports: the forward-only streaming GET, one-shot and
// chunk fetches, the tail prefetch, and the seek and size answers to FFmpeg.
#include "reader/avio_reader.h"
#include "reader/reader_signal.h"

#include "diagnostics/engine_log.h"
#include "platform/blocking_pool.h"
#include "platform/cancellation.h"
#include "prewarm/range_fetch.h"
#include "prewarm/source_size_probe_scope.h"
#include "reader/reader_log_text.h"
#include "reader/suffix_range_support.h"
#include "source/range_requests.h"
#include "source/source_size_memo.h"
#include "types/probe_control.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <condition_variable>
#include <cstring>
#include <sstream>
#include <thread>

namespace nimbra {

std::shared_ptr<UrlSession> AVIOReader::fetchSession()
{
    // The reader's own: prewarm fetches run on a session of their own, so they can never hold
    // the connections a reader's chunk, detour or tail prefetch is waiting for.
    static const std::shared_ptr<UrlSession> shared = RangeFetch::makeSession();
    return shared;
}

// --- streaming ---

void AVIOReader::startStreaming()
{
    // The transfer blocks its thread for its whole life, so it runs on the elastic blocking
    // pool rather than on a serial queue (a strand of the fixed engine pool). A reader streams
    // once: a second start would run two transfers into one buffer, so it is refused.
    if (!_stream.claimStart())
        return;
    std::weak_ptr<AVIOReader> weak = weak_from_this();
    BlockingPool::shared()->post([weak] {
        StreamingRun run;
        if (auto reader = weak.lock())
            run = reader->runStreamingTransfer();
        if (!run.task)
            return;
        // A reader released without a close still ends its transfer.
        while (!run.waitDone(std::chrono::milliseconds(200)))
            if (weak.expired())
                run.task->cancel();
        if (auto reader = weak.lock())
            reader->_stream.detach();
        run.session->invalidateAndCancel();
        run.lease->release();
    });
}

AVIOReader::StreamingRun AVIOReader::runStreamingTransfer()
{
    UrlRequest request(_url);
    applyRequestHeaders(request);
    auto giveUp = [this] {
        _stream.end(std::nullopt, false);
        return StreamingRun{};
    };
    std::optional<OriginRequestBudget::Ticket> ticket;
    std::weak_ptr<AVIOReader> weak = weak_from_this();
    const auto gone = goneOrClosed();
    if (_probeControl) {
        if (isClosed())
            return giveUp();
        try {
            _probeControl->checkpoint();
        } catch (...) {
            return giveUp();
        }
        const double wait = std::min(10.0, _probeControl->timeLeft().value_or(10.0));
        ticket = _budget.acquire(request.url, _label + " stream", wait, true, gone);
        if (!ticket) {
            _probeControl->fail(std::make_exception_ptr(ProbeError(ProbeError::Code::sourceBusy)));
            return giveUp();
        }
        try {
            _probeControl->checkpoint();
        } catch (...) {
            _budget.release(ticket);
            return giveUp();
        }
    } else {
        ticket = _budget.acquire(request.url, _label + " stream", 10, true, gone);
        if (isClosed()) {
            _budget.release(ticket);
            return giveUp();
        }
    }
    auto lease = std::make_shared<OriginRequestBudget::Lease>(_budget, ticket);
    auto delegate = std::make_shared<StreamingDelegate>(requestHeaders(request.url), _diagnosticContext);
    auto done = std::make_shared<ReaderSignal>();
    delegate->onResponse = [weak](const UrlResponse& response) {
        auto reader = weak.lock();
        if (!reader)
            return;
        const int64_t expected = response.expectedContentLength();
        if (expected > 0)
            reader->_stream.setExpectedBytes(expected);
    };
    delegate->onRefused = [weak](int status, const std::string& url) {
        auto reader = weak.lock();
        if (!reader)
            return;
        reader->_stream.refuse(status);
        if (RangeRequests::isServiceRefusal(status))
            reader->recordOriginRefusal(status, 0, url);
        reader->log("[AVIOReader] " + reader->_label + " streaming GET refused status=" + std::to_string(status)
                    + "; hanging up at the header");
    };
    delegate->onData = [weak](std::vector<uint8_t> bytes) {
        auto reader = weak.lock();
        if (!reader || reader->isClosed() || bytes.empty())
            return;
        const auto arrival = reader->_stream.append(std::move(bytes));
        if (!arrival.taken)
            return;
        if (arrival.first) {
            std::lock_guard guard(reader->_transportFailureLock);
            reader->_recordedTransportFailure.reset();
        }
        if (arrival.toCancel) {
            reader->log("[AVIOReader] " + reader->_label
                        + " streaming buffer passed 131072KB with the transfer suspended: the origin ignores flow control, so the source is ended here to keep memory bounded and the read will fail (audit DMX-7, DMX-107)");
            arrival.toCancel->cancel();
        } else if (arrival.toSuspend) {
            arrival.toSuspend->suspend();
        }
        reader->recordDelivery(arrival.bytes);
    };
    delegate->onComplete = [weak, lease, done](const std::optional<UrlError>& error) {
        lease->release();
        auto reader = weak.lock();
        if (reader) {
            if (error && !error->isCancellation()) {
                std::lock_guard guard(reader->_transportFailureLock);
                reader->_recordedTransportFailure = error->numericCode();
            }
            reader->_stream.end(error ? std::optional<int>(error->numericCode()) : std::nullopt,
                                error && !reader->isClosed());
        }
        if (reader && error)
            reader->recordTransportSecurityFailure(error);
        done->fire();
    };
    UrlSessionConfiguration configuration;
    configuration.name = "nimbra.avio.callbacks";
    configuration.maximumConnectionsPerHost = 64;
    auto session = UrlSession::create(configuration);
    auto task = session->dataTask(request, delegate);
    _stream.attach(session, task);
    task->resume();
    if (isClosed())
        task->cancel();
    return StreamingRun{session, task, lease, [done](std::chrono::milliseconds slice) { return done->waitSlice(slice); }};
}

int32_t AVIOReader::readStreaming(uint8_t* destination, int32_t size)
{
    int64_t copied = 0;
    while (size > 0 && copied < size) {
        int64_t position = _position.load();
        const auto step = _stream.take(destination + copied, size - copied, position);
        if (step.copied > 0) {
            _position.store(position);
            copied += step.copied;
        }
        if (step.toResume)
            step.toResume->resume();
        if (step.ended)
            break;
        if (step.mustWait && !waitStreamData(15))
            break;
        if (isClosed())
            break;
    }
    if (copied > 0)
        return static_cast<int32_t>(copied);
    const auto stream = _stream.status();
    const int refused = stream.refusedStatus;
    const bool ended = stream.ended, failed = stream.failed;
    const std::optional<AVIOReaderError> cause = stream.cause;
    const int64_t total = stream.total, expected = stream.expected;
    if (refused != 0) {
        log("[AVIOReader] " + _label + " streaming GET refused status=" + std::to_string(refused) + " after open; reporting EIO");
        return giveUp(AVIOReaderError::httpStatus(refused), -5);
    }
    if (ended && !failed && (expected < 1 || total >= expected))
        return AVERROR_EOF;
    if (isClosed())
        return -1;
    const char* state = ended && failed ? "failed" : ended ? "ended short" : "stalled out";
    log("[AVIOReader] " + _label + " stream " + state + " at " + std::to_string(total)
        + (expected >= 1 ? "/" + std::to_string(expected) : std::string()) + " bytes"
        + (cause ? " (" + std::string(cause->what()) + ")" : std::string()) + "; reporting EIO");
    if (cause)
        return giveUp(*cause, -5);
    return giveUp(ended ? endedConnectionCause(0) : AVIOReaderError(AVIOReaderError::Case::requestTimeout), -5);
}

void AVIOReader::playForwardOnly(int64_t contentLength)
{
    log("[AVIOReader] " + _label + " origin does not honour Range (Content-Length " + std::to_string(contentLength)
        + "); playing forward-only from one unranged GET (audit DMX-101)");
    _originIgnoresRange.store(true);
    {
        std::lock_guard lock(_winMutex);
        _fileSize = -1;
    }
    _stream.setExpectedBytes(contentLength);
    std::shared_ptr<UrlSessionTask> tail;
    {
        std::lock_guard lock(_winMutex);
        tail = _tail.abandon();
    }
    if (tail)
        tail->cancel();
    startStreaming();
    waitStreamData(15);
}

// --- origin slots ---

std::optional<OriginRequestBudget::Ticket> AVIOReader::takeSlot(const std::string& url, const std::string& label,
                                                                double wait, bool proceedWithoutSlot)
{
    const auto gone = goneOrClosed();
    if (_probeControl) {
        if (isClosed())
            throw CancellationError();
        _probeControl->checkpoint();
        if (auto left = _probeControl->timeLeft())
            wait = std::min(wait, *left);
        auto ticket = _budget.acquire(url, label, wait, true, gone);
        if (!ticket) {
            auto error = std::make_exception_ptr(ProbeError(ProbeError::Code::sourceBusy));
            _probeControl->fail(error);
            std::rethrow_exception(error);
        }
        try {
            _probeControl->checkpoint();
        } catch (...) {
            _budget.release(ticket);
            throw;
        }
        return ticket;
    }
    auto ticket = _budget.acquire(url, label, wait, proceedWithoutSlot, gone);
    if (isClosed()) {
        _budget.release(ticket);
        throw CancellationError();
    }
    return ticket;
}

// --- one-shot fetch and chunks ---

void AVIOReader::drainCancelledProbeRequest(const std::function<bool(std::chrono::milliseconds)>& finished)
{
    // A probe's cancelled request is waited out, so nothing of it outlives the probe.
    if (!_probeControl)
        return;
    {
        std::lock_guard lock(_probeDrainLock);
        _drainingProbeRequest = true;
    }
    while (!finished(std::chrono::milliseconds(100))) {
    }
    std::lock_guard lock(_probeDrainLock);
    _drainingProbeRequest = false;
}

AVIOReader::FetchResult AVIOReader::fetchOnce(UrlRequest request, const std::string& label, double timeout,
                                               double slotWait)
{
    const std::string slotURL = request.url.empty() ? _url : request.url;
    auto ticket = takeSlot(slotURL, _label + " " + label, slotWait, true);
    auto lease = std::make_shared<OriginRequestBudget::Lease>(_budget, ticket);
    auto delegate = std::make_shared<ChunkFetchDelegate>(requestHeaders(request.url),
                                                         RangeRequests::expectedBodyLength(request), _diagnosticContext);
    auto done = std::make_shared<ReaderSignal>();
    std::weak_ptr<AVIOReader> weak = weak_from_this();
    delegate->onCompletion = [weak, lease, done](const std::optional<UrlResponse>& response) {
        if (response && RangeRequests::isServiceRefusal(response->statusCode)) {
            if (auto reader = weak.lock())
                reader->recordOriginRefusal(response->statusCode, RangeRequests::retryAfterSeconds(*response), response->url);
        }
        lease->release();
        done->fire();
    };
    delegate->onResolved = [weak](const std::string& url) {
        if (auto reader = weak.lock())
            reader->cacheResolvedURL(url);
    };
    auto session = _probeRequestSession ? _probeRequestSession : fetchSession();
    auto task = session->dataTask(request, delegate);
    task->resume();
    const TimePoint deadline = now() + duration(timeout);
    bool completed = false;
    while (true) {
        if (done->waitSlice(std::chrono::milliseconds(0))) {
            completed = true;
            break;
        }
        if (isClosed() || now() >= TimePoint{EngineClock::Duration(_readDeadline.load())} || now() >= deadline)
            break;
        const auto left = deadline - now();
        if (done->waitSlice(std::clamp<EngineClock::Duration>(left, std::chrono::milliseconds(1), std::chrono::milliseconds(100)))) {
            completed = true;
            break;
        }
    }
    if (!completed) {
        task->cancel();
        drainCancelledProbeRequest([&](std::chrono::milliseconds slice) { return done->waitSlice(slice); });
        lease->release();
        throw AVIOReaderError(AVIOReaderError::Case::requestTimeout);
    }
    lease->release();
    if (delegate->error && !delegate->truncated) {
        recordTransportSecurityFailure(delegate->error);
        throw std::runtime_error(delegate->error->message);
    }
    if (!delegate->response)
        throw AVIOReaderError(AVIOReaderError::Case::noResponse);
    if (delegate->truncated)
        log("[AVIOReader] response body ran past the requested range; kept " + std::to_string(delegate->body.size())
                + " bytes and hung up (origin ignored Range?)",
            true);
    FetchResult result;
    result.body = std::move(delegate->body);
    result.response = delegate->response;
    result.truncated = delegate->truncated;
    return result;
}

std::optional<std::vector<uint8_t>> AVIOReader::fetchChunkOnce(int64_t offset, int64_t length, bool fromSource)
{
    std::string target = _url;
    bool throughPin = false;
    if (!fromSource) {
        if (auto pinned = resolvedURL()) {
            target = *pinned;
            throughPin = true;
        }
    }
    UrlRequest request(target);
    request.headers.set("Range", RangeRequests::closedRange(offset, offset + length - 1));
    request.timeoutInterval = duration(std::min(_chunkRequestTimeout, 15.0));
    applyRequestHeaders(request);
    std::string lastError = "?";
    for (int attempt = 0; attempt < _chunkMaxRetries; ++attempt) {
        FetchResult result;
        try {
            result = fetchOnce(request, "fetch", _chunkRequestTimeout, 4);
        } catch (const std::exception& error) {
            lastError = error.what();
            if (isClosed() || now() >= TimePoint{EngineClock::Duration(_readDeadline.load())})
                return std::nullopt;
            if (attempt + 1 < _chunkMaxRetries)
                _clock->sleepFor(duration(0.5 * (1 << attempt)));
            continue;
        }
        const int status = result.response->statusCode;
        if (status == 200 && offset > 0 && !_isLive) {
            log("[AVIOReader] server ignored Range (200 for offset " + std::to_string(offset) + "); rejecting chunk");
            return std::nullopt;
        }
        if ((status == 200 || status == 206) && !_isLive) {
            auto start = RangeRequests::contentRangeStart(*result.response);
            if (start && start->first != offset) {
                log("[AVIOReader] chunk fetch: 206 starts at " + std::to_string(start->first) + ", not "
                    + std::to_string(offset) + "; rejecting (audit DMX-5)");
                return std::nullopt;
            }
        } else if (status != 200 && status != 206) {
            if (throughPin && RangeRequests::isSourceRefusal(status))
                dropResolvedURL("expiry status");
            log("[AVIOReader] chunk fetch got HTTP " + std::to_string(status) + " at offset " + std::to_string(offset)
                    + (throughPin ? " (cached URL, will retry source)" : ""),
                true);
            return std::nullopt;
        }
        if (!_isLive) {
            std::lock_guard lock(_winMutex);
            if (!_openContentType)
                _openContentType = result.response->headers.value("Content-Type");
        }
        recordDelivery(static_cast<int64_t>(result.body.size()));
        return std::move(result.body);
    }
    log("[AVIOReader] Fetch failed after " + std::to_string(_chunkMaxRetries) + " retries at offset "
            + std::to_string(offset) + ": " + lastError,
        true);
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> AVIOReader::fetchChunk(int64_t offset, int64_t length)
{
    if (auto data = fetchChunkOnce(offset, length, false))
        return data;
    if (resolvedURL())
        return fetchChunkOnce(offset, length, true);
    return std::nullopt;
}

int32_t AVIOReader::readChunked(uint8_t* destination, int32_t size)
{
    if (size < 1)
        return AVERROR_EOF;
    int64_t copied = 0;
    auto doneOr = [&](int32_t code) { return copied > 0 ? static_cast<int32_t>(copied) : code; };
    while (true) {
        if (isClosed())
            return doneOr(-1);
        if (now() >= TimePoint{EngineClock::Duration(_readDeadline.load())}) {
            _readDeadlineFired.store(true);
            return doneOr(-1);
        }
        {
            std::lock_guard lock(_bufferLock);
            const int64_t P = _position.load();
            const int64_t inChunk = P - _currentOffset;
            if (inChunk >= 0 && inChunk < static_cast<int64_t>(_currentBuffer.size())) {
                const int64_t n = std::min<int64_t>(size - copied, static_cast<int64_t>(_currentBuffer.size()) - inChunk);
                std::memcpy(destination + copied, _currentBuffer.data() + inChunk, static_cast<size_t>(n));
                _position.store(P + n);
                copied += n;
                if (copied == size)
                    return static_cast<int32_t>(copied);
                continue;
            }
        }
        int64_t fileSize = 0;
        {
            std::lock_guard lock(_winMutex);
            fileSize = _fileSize;
        }
        const int64_t P = _position.load();
        const int64_t length = fileSize < 1 ? _chunkSize : std::min<int64_t>(fileSize - P, _chunkSize);
        if (length <= 0)
            return doneOr(AVERROR_EOF);
        auto data = fetchChunk(P, length);
        if (!data) {
            if (isClosed())
                return doneOr(-1);
            if (now() >= TimePoint{EngineClock::Duration(_readDeadline.load())}) {
                _readDeadlineFired.store(true);
                return doneOr(-1);
            }
            return doneOr(giveUp(AVIOReaderError(AVIOReaderError::Case::noResponse), -5));
        }
        if (data->empty())
            return doneOr(AVERROR_EOF);
        std::lock_guard lock(_bufferLock);
        _currentBuffer = std::move(*data);
        _currentOffset = P;
        _prefetchBuffer.reset();
    }
}

// --- tail prefetch ---

void AVIOReader::issueTailPrefetch()
{
    if (_isLive || isClosed())
        return;
    const std::string target = effectiveURL();
    UrlRequest request = TailPrefetch::suffixRequest(target, duration(std::min(_chunkRequestTimeout, 4.0)));
    applyRequestHeaders(request);
    _tail.issue(std::move(request), requestHeaders(target), _diagnosticContext, singleConnectionOrigin(),
                fetchSession(), weak_from_this());
}

bool AVIOReader::settleTailPrefetch(const TailPrefetchDelegate::Outcome& outcome)
{
    std::lock_guard lock(_winMutex);
    bool installed = false;
    if (outcome.isSpan && !isFullyClosed() && !_tailSpan) {
        _tailSpan = ResidentSpan{outcome.start, outcome.data};
        installed = true;
    }
    _winCond.notify_all();
    return installed;
}

// --- seek ---

int64_t AVIOReader::seek(int64_t offset, int whence)
{
    int64_t size = 0;
    {
        std::lock_guard lock(_winMutex);
        size = _fileSize;
    }
    if (whence == AVSEEK_SIZE) {
        if (size > 0 || !_originIgnoresRange.load())
            return size;
        return _stream.expectedBytes();
    }
    const bool windowMode = (_isLive || size >= 1) && _prefetchEnabled;
    const bool chunkMode = size >= 1 && !_prefetchEnabled;
    int64_t target = 0;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = offset + _position.load();
        break;
    case SEEK_END:
        if (size < 0)
            return -1;
        target = offset + size;
        break;
    default:
        return -1;
    }
    if (windowMode) {
        std::lock_guard lock(_winMutex);
        _position.store(target);
        _winCond.notify_all();
        return target;
    }
    if (chunkMode) {
        _position.store(target);
        std::lock_guard lock(_bufferLock);
        const int64_t inChunk = target - _currentOffset;
        if (!(inChunk >= 0 && inChunk < static_cast<int64_t>(_currentBuffer.size()))) {
            _currentBuffer.clear();
            _currentOffset = target;
            _prefetchBuffer.reset();
        }
        return target;
    }
    if (!_stream.canSeekTo(target))
        return -1;
    _position.store(target);
    return target;
}

} // namespace nimbra
