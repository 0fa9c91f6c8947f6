// The network byte reader's open: the FFmpeg I/O context, adopting a prewarmed source, the
// held, chunked and forward-only opens, the first-data waits and retries, the refusal and range
// verdicts, and recognising what the body is (a DASH manifest, a disc image).
#include "reader/avio_reader.h"

#include "dash/dash_manifest.h"
#include "diagnostics/engine_log.h"
#include "platform/cancellation.h"
#include "platform/engine_tls.h"
#include "reader/reader_log_text.h"
#include "source/range_requests.h"
#include "source/source_size_memo.h"
#include "types/probe_control.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <sstream>

namespace nimbra {

namespace {

constexpr int kIOBufferSize = 262144;

} // namespace

// --- open ---

void AVIOReader::open()
{
    checkpoint();
    closedCheck();
    _buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    if (!_buffer)
        throw AVIOReaderError::allocationFailed();
    _context = avio_alloc_context(_buffer, kIOBufferSize, 0, this, &AVIOReader::readCallback, nullptr,
                                  &AVIOReader::seekCallback);
    if (!_context) {
        av_freep(&_buffer);
        _buffer = nullptr;
        throw AVIOReaderError::allocationFailed();
    }
    if (_sequentialOnly)
        openForwardOnly();
    else if (_prefetchEnabled)
        openHeld();
    else
        openChunked();
}

std::optional<PrewarmedSource> AVIOReader::adoptPrewarmedSource()
{
    if (_isLive)
        return std::nullopt;
    auto stored = _prewarmStore.take(_url);
    if (!stored)
        return std::nullopt;
    if (stored->head.start != 0 || stored->head.data.empty() || stored->contentLength <= 0)
        return std::nullopt;
    if (stored->requestHeaders != currentHeaders()) {
        log("[AVIOReader] " + _label + " a warm exists for this URL but was fetched with different headers; opening cold (#551)");
        return std::nullopt;
    }
    {
        std::lock_guard lock(_winMutex);
        _headSpan = stored->head.data;
        _tailSpan = stored->tail;
        _fileSize = stored->contentLength;
        _adoptedWarmSize = stored->contentLength;
        if (!_openContentType)
            _openContentType = stored->contentType;
    }
    SourceSizeMemo::remember(stored->contentLength, _url);
    cacheResolvedURL(stored->resolvedURL);
    const int64_t tailBytes = stored->tail ? static_cast<int64_t>(stored->tail->data.size()) : 0;
    log("[AVIOReader] " + _label + " adopted a prewarmed source: head=" + std::to_string(stored->head.data.size())
        + "B tail=" + std::to_string(tailBytes) + "B of " + std::to_string(stored->contentLength)
        + "B; the data connection starts at " + std::to_string(stored->head.data.size()) + " (#551)");
    return stored;
}

bool AVIOReader::awaitFirstData(double budget, const std::string& phase)
{
    std::unique_lock lock(_winMutex);
    const TimePoint started = now();
    const TimePoint deadline = started + duration(budget);
    _openAwaitedGeneration = _conn.generation;
    while (_held.count() == 0 && !_conn.ended) {
        if (isClosed())
            break;
        if (!waitWindow(lock, deadline) && now() >= deadline)
            break;
    }
    _openAwaitedGeneration.reset();
    const bool data = _held.count() > 0;
    const char* result = data ? "data" : isClosed() ? "cancelled" : _conn.ended ? "ended" : "timeout";
    const int64_t generation = _conn.generation;
    const int status = _conn.status;
    const int64_t size = _fileSize;
    lock.unlock();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now() - started).count();
    log("[SourceOpen] reader=" + _openDiagnosticID + " phase=" + phase + " gen=" + std::to_string(generation)
        + " result=" + result + " elapsed_ms=" + std::to_string(elapsed) + " budget=" + ReaderLogText::decimal(budget)
        + "s status=" + std::to_string(status) + " size=" + std::to_string(size));
    return data;
}

bool AVIOReader::retryDataConnection(bool gotData)
{
    if (_isLive || gotData)
        return gotData;
    checkpoint();
    closedCheck();
    {
        std::lock_guard lock(_winMutex);
        if (_fileSize > 0 || _conn.status != 0 || _held.count() > 0)
            return false;
    }
    failIfSourceRefused(0);
    log("[SourceOpen] reader=" + _openDiagnosticID + " phase=data-retry reason=no-response budget="
        + ReaderLogText::decimal(_sourceOpenPolicy.sizeProbeTimeout) + "s");
    startHeldConnection(0, std::nullopt, true);
    const bool result = awaitFirstData(_sourceOpenPolicy.sizeProbeTimeout, "data-retry");
    checkpoint();
    closedCheck();
    failIfSourceRefused(0);
    bool ended = false;
    {
        std::lock_guard lock(_winMutex);
        if (!(_fileSize <= 0 && _conn.status == 0 && _held.count() == 0))
            return result;
        ended = _conn.ended;
    }
    log("[SourceOpen] reader=" + _openDiagnosticID + " phase=failed reason=no-response seekability=unknown not downgrading to sequential");
    failTyped(AVIOReaderError(ended ? AVIOReaderError::Case::noResponse : AVIOReaderError::Case::requestTimeout));
    return false;
}

void AVIOReader::failIfSourceRefused(int fallbackStatus)
{
    int streamRefused = 0;
    bool streamEmpty = false;
    std::optional<int> streamCode;
    int tlsCode = 0;
    {
        const auto stream = _stream.status();
        streamRefused = stream.refusedStatus;
        streamEmpty = stream.endedEmpty;
        if (streamEmpty)
            streamCode = stream.urlFailureCode;
        std::lock_guard lock(_transportFailureLock);
        tlsCode = _transportSecurityCode;
    }
    int connStatus = 0;
    std::optional<int> connCode;
    {
        std::lock_guard lock(_winMutex);
        if (_conn.ended && _held.count() == 0) {
            if (_conn.status >= 400)
                connStatus = _conn.status;
            connCode = _conn.urlFailureCode;
        }
    }
    int refused = streamRefused != 0 ? streamRefused : streamEmpty ? fallbackStatus : (_isLive ? connStatus : 0);
    if (tlsCode != 0) {
        log("[AVIOReader] " + _label + " source unreachable: " + EngineTLS::failureDescription(tlsCode) + "; failing the open typed");
        failTyped(AVIOReaderError::transportSecurityFailed(tlsCode));
    }
    auto code = streamCode ? streamCode : connCode;
    if (code && *code >= -1206 && *code <= -1200 && refused == 0)
        failTyped(AVIOReaderError::transportSecurityFailed(*code));
    if (refused != 0) {
        log("[AVIOReader] " + _label + " source refused: HTTP " + std::to_string(refused) + "; failing the open typed");
        failTyped(AVIOReaderError::httpStatus(refused));
    }
}

std::optional<int> AVIOReader::credentialRefusalStatus()
{
    std::lock_guard lock(_winMutex);
    if (_conn.ended && RangeRequests::isSourceRefusal(_conn.status))
        return _conn.status;
    return std::nullopt;
}

std::vector<uint8_t> AVIOReader::peekWindow(size_t count)
{
    std::lock_guard lock(_winMutex);
    return _held.head(static_cast<int64_t>(count));
}

std::vector<uint8_t> AVIOReader::peekStreamHead(size_t count) { return _stream.peekHead(count); }

AVIOReader::RangeVerdict AVIOReader::takeOpenRangeVerdict()
{
    RangeVerdict verdict;
    {
        std::lock_guard lock(_winMutex);
        _rangeVerdictPending = false;
        auto ignored = _rangeIgnoredAtOpenLength;
        _rangeIgnoredAtOpenLength.reset();
        verdict.status = _conn.status;
        verdict.sizeKnown = _fileSize > 0;
        if (!verdict.sizeKnown) {
            verdict.transfer = retireConnectionLocked();
            verdict.rangeIgnoredLength = ignored;
        }
    }
    return verdict;
}

std::optional<AVIOReader::RangeVerdict> AVIOReader::takePostProbeRangeVerdict()
{
    std::lock_guard lock(_winMutex);
    _rangeVerdictPending = false;
    if (!_rangeIgnoredAtOpenLength)
        return std::nullopt;
    RangeVerdict verdict;
    verdict.rangeIgnoredLength = _rangeIgnoredAtOpenLength;
    _rangeIgnoredAtOpenLength.reset();
    verdict.transfer = retireConnectionLocked();
    return verdict;
}

std::shared_ptr<PersistentTransfer> AVIOReader::retireConnectionLocked()
{
    ++_conn.generation;
    auto transfer = std::move(_conn.transfer);
    _conn.transfer.reset();
    _held.clear();
    _conn.ended = true;
    _conn.urlFailureCode.reset();
    _winCond.notify_all();
    return transfer;
}

void AVIOReader::recordTransportSecurityFailure(const std::optional<UrlError>& error)
{
    if (!error)
        return;
    auto code = EngineTLS::failureCode(&*error);
    if (!code)
        return;
    int earlier = 0;
    {
        std::lock_guard lock(_transportFailureLock);
        earlier = _transportSecurityCode;
        if (earlier == 0)
            _transportSecurityCode = *code;
    }
    if (earlier == 0)
        log("[AVIOReader] " + _label + " TLS refused (NSURLError " + std::to_string(*code)
            + "): " + EngineTLS::failureDescription(*code));
}

bool AVIOReader::waitStreamData(double secondsToWait) { return _stream.waitForChange(secondsToWait); }

void AVIOReader::recognizeBody(const std::vector<uint8_t>& head, const std::optional<PrewarmedSource>& adopted)
{
    if (RangeRequests::looksLikeHLSPlaylist(head)) {
        if (_isLive) {
            log("[AVIOReader] HLS playlist body on the raw live path (NE#140); stopping here. A URL source is routed onto the live ingest by load() (NE#363); a custom reader keeps the typed rejection.");
            failTyped(AVIOReaderError(AVIOReaderError::Case::hlsPlaylistOnRawLivePath));
        }
        log("[AVIOReader] HLS playlist body on the VOD loopback path (NE#154); rerouting to the native remote-HLS bypass.");
        failTyped(AVIOReaderError(AVIOReaderError::Case::hlsPlaylistOnVODPath));
    }
    if (DASHManifest::looksLikeMPD(head)) {
        log("[AVIOReader] " + _label + " MPEG-DASH manifest body (NE#859); handing it to the DASH opener.");
        failTyped(AVIOReaderError(AVIOReaderError::Case::dashManifest));
    }
    if (_isLive || !_routesDiscMediaType)
        return;
    std::optional<std::string> contentType;
    {
        std::lock_guard lock(_winMutex);
        contentType = _openContentType;
    }
    if (RangeRequests::isDiscImageContentType(contentType)) {
        log("[AVIOReader] " + _label + " the source declares a disc image type (NE#860); handing it to the disc adapter.");
        close();
        closeFully();
        if (adopted)
            _prewarmStore.store(*adopted, _url);
        throw AVIOReaderError(AVIOReaderError::Case::discImageMediaType);
    }
}

void AVIOReader::openHeld()
{
    {
        std::lock_guard lock(_winMutex);
        _openPhaseActive = true;
    }
    auto adopted = adoptPrewarmedSource();
    bool issueTail = true;
    if (adopted) {
        if (adopted->tail || adopted->head.start + static_cast<int64_t>(adopted->head.data.size()) >= adopted->contentLength)
            issueTail = false;
    }
    if (issueTail)
        issueTailPrefetch();

    bool gotData = false;
    bool fromLiveNoData = false;
    bool fromSizeKnown = false;
    const double firstByteBudget = _isLive ? 15.0 : _sourceOpenPolicy.firstByteTimeout;
    auto finalChecks = [&](bool dataPresent) {
        if (adopted) {
            std::optional<int> refused;
            {
                std::lock_guard lock(_winMutex);
                if (_conn.ended && RangeRequests::isSourceRefusal(_conn.status))
                    refused = _conn.status;
            }
            if (refused) {
                log("[AVIOReader] " + _label + " the warm open found the source already refused: HTTP "
                    + std::to_string(*refused) + "; failing the open typed (#551)");
                failTyped(AVIOReaderError::httpStatus(*refused));
            }
        }
        if (!dataPresent && (fromLiveNoData || fromSizeKnown))
            log("[AVIOReader] Persistent open: no first byte within the opening budget, proceeding to read-loop reconnect");
        forwardOnlyTail();
    };

    if (adopted) {
        const int64_t headEnd = adopted->head.start + static_cast<int64_t>(adopted->head.data.size());
        if (headEnd < adopted->contentLength)
            startHeldConnection(headEnd, _boundedInitialFetch);
        std::vector<uint8_t> sample(adopted->head.data.begin(),
                                    adopted->head.data.begin() + std::min<size_t>(1024, adopted->head.data.size()));
        recognizeBody(sample, adopted);
        gotData = true;
        // Size and range: the adopted size is known, no range verdict is pending.
        finalChecks(true);
        return;
    }

    {
        std::lock_guard lock(_winMutex);
        _rangeVerdictPending = !_isLive;
    }
    startHeldConnection(0, _boundedInitialFetch);
    gotData = awaitFirstData(firstByteBudget, "first-data");
    if (_isLive && !gotData) {
        std::optional<int> status;
        {
            std::lock_guard lock(_winMutex);
            if (_conn.ended && _held.count() == 0 && _conn.status >= 500 && _conn.status != 503 && _conn.status != 509)
                status = _conn.status;
        }
        if (status) {
            log("[AVIOReader] " + _label + " live open answered status=" + std::to_string(*status) + "; asking once more");
            backoff(1, false, 0, nullptr);
            checkpoint();
            closedCheck();
            startHeldConnection(0, _boundedInitialFetch);
            gotData = awaitFirstData(firstByteBudget, "first-data");
        }
    }
    if (_isLive && !gotData) {
        std::optional<int> status;
        {
            std::lock_guard lock(_winMutex);
            if (_conn.ended && _held.count() == 0 && _conn.status >= 400)
                status = _conn.status;
        }
        if (status) {
            log("[AVIOReader] " + _label + " live open refused status=" + std::to_string(*status) + "; failing the open typed");
            failTyped(AVIOReaderError::httpStatus(*status));
        }
    }
    if (!_isLive && !gotData) {
        if (auto status = credentialRefusalStatus()) {
            log("[AVIOReader] " + _label + " ranged open refused status=" + std::to_string(*status)
                + " at offset 0; asking once more before settling the source forward-only (NE#693)");
            checkpoint();
            {
                std::lock_guard lock(_winMutex);
                _rangeVerdictPending = true;
            }
            startHeldConnection(0, _boundedInitialFetch);
            gotData = awaitFirstData(firstByteBudget, "first-data");
        }
    }
    gotData = retryDataConnection(gotData);
    auto head = peekWindow(1024);
    if (_isLive) {
        if (gotData) {
            recognizeBody(head, std::nullopt);
        } else {
            failIfSourceRefused(0);
            fromLiveNoData = true;
        }
        finalChecks(gotData);
        return;
    }
    if (gotData)
        recognizeBody(head, std::nullopt);

    // Size and range.
    auto verdict = takeOpenRangeVerdict();
    if (verdict.transfer) {
        verdict.transfer->cancel();
        verdict.transfer->releaseTicket();
    }
    if (verdict.rangeIgnoredLength) {
        checkpoint();
        const bool ignores = checkOneByteRange(*verdict.rangeIgnoredLength);
        checkpoint();
        if (ignores) {
            playForwardOnly(*verdict.rangeIgnoredLength);
            failIfSourceRefused(0);
            finalChecks(gotData);
            return;
        }
        if (verdict.sizeKnown) {
            finalChecks(gotData);
            return;
        }
    } else if (verdict.sizeKnown) {
        fromSizeKnown = true;
        finalChecks(gotData);
        return;
    }
    int fallbackStatus = 0;
    if (!gotData && RangeRequests::isSourceRefusal(verdict.status)) {
        log("[AVIOReader] " + _label + " data connection refused status=" + std::to_string(verdict.status)
            + " at offset 0; skipping the size probes, trying one unranged GET");
        std::lock_guard lock(_winMutex);
        _fileSize = -1;
        fallbackStatus = verdict.status;
    } else {
        log("[AVIOReader] Data connection resolved no size, falling back to probe", true);
        const int64_t size = resolveSizeKeepingSeekability();
        {
            std::lock_guard lock(_winMutex);
            _fileSize = size;
        }
        checkpoint();
        closedCheck();
    }
    int64_t size = 0;
    {
        std::lock_guard lock(_winMutex);
        size = _fileSize;
    }
    if (size < 1) {
        startStreaming();
        waitStreamData(15);
        failIfSourceRefused(fallbackStatus);
        finalChecks(gotData);
        return;
    }
    {
        std::lock_guard lock(_winMutex);
        _rangeVerdictPending = true;
    }
    startHeldConnection(0);
    bool data = awaitFirstData(firstByteBudget, "first-data");
    auto post = takePostProbeRangeVerdict();
    if (!post) {
        if (!data)
            log("[AVIOReader] Persistent open (post-probe): no data within the open budget, proceeding to read-loop reconnect");
        finalChecks(data);
        return;
    }
    if (post->transfer) {
        post->transfer->cancel();
        post->transfer->releaseTicket();
    }
    checkpoint();
    const bool ignores = checkOneByteRange(*post->rangeIgnoredLength);
    checkpoint();
    if (!ignores) {
        startHeldConnection(0);
        data = awaitFirstData(firstByteBudget, "first-data");
        if (!data)
            log("[AVIOReader] Persistent open (post-probe): no data within the open budget, proceeding to read-loop reconnect");
    } else {
        playForwardOnly(*post->rangeIgnoredLength);
        failIfSourceRefused(0);
    }
    finalChecks(data);
}

void AVIOReader::openChunked()
{
    const int64_t size = resolveSizeKeepingSeekability();
    {
        std::lock_guard lock(_winMutex);
        _fileSize = size;
    }
    checkpoint();
    closedCheck();
    if (size < 1) {
        openForwardOnly();
        return;
    }
    auto chunk = fetchChunk(0, _chunkSize);
    if (!chunk) {
        forwardOnlyTail();
        return;
    }
    std::vector<uint8_t> head(chunk->begin(), chunk->begin() + std::min<size_t>(1024, chunk->size()));
    {
        std::lock_guard lock(_bufferLock);
        _currentBuffer = std::move(*chunk);
        _currentOffset = 0;
    }
    if (DASHManifest::looksLikeMPD(head)) {
        log("[AVIOReader] " + _label + " MPEG-DASH manifest body (NE#859); handing it to the DASH opener.");
        failTyped(AVIOReaderError(AVIOReaderError::Case::dashManifest));
    }
    if (_routesDiscMediaType) {
        std::optional<std::string> contentType;
        {
            std::lock_guard lock(_winMutex);
            contentType = _openContentType;
        }
        if (RangeRequests::isDiscImageContentType(contentType)) {
            log("[AVIOReader] " + _label + " the source declares a disc image type (NE#860); handing it to the disc adapter.");
            failTyped(AVIOReaderError(AVIOReaderError::Case::discImageMediaType));
        }
    }
    forwardOnlyTail();
}

void AVIOReader::openForwardOnly()
{
    startStreaming();
    waitStreamData(15);
    failIfSourceRefused(0);
    forwardOnlyTail();
}

void AVIOReader::forwardOnlyTail()
{
    int64_t size = 0;
    {
        std::lock_guard lock(_winMutex);
        size = _fileSize;
    }
    if (size < 1) {
        auto head = peekStreamHead(1024);
        if (RangeRequests::looksLikeHLSPlaylist(head)) {
            log("[AVIOReader] " + _label + " HLS playlist body on the forward-only open (NE#733); rerouting like NE#140/#154.");
            failTyped(AVIOReaderError(_isLive ? AVIOReaderError::Case::hlsPlaylistOnRawLivePath
                                              : AVIOReaderError::Case::hlsPlaylistOnVODPath));
        }
        if (DASHManifest::looksLikeMPD(head)) {
            log("[AVIOReader] " + _label + " MPEG-DASH manifest body on the forward-only open (NE#859); handing it to the DASH opener.");
            failTyped(AVIOReaderError(AVIOReaderError::Case::dashManifest));
        }
        if (!_isLive && _context)
            _context->seekable = 0;
    }
}

} // namespace nimbra
