#include "reader/avio_reader.h"

#include "demux/demuxer_open_profile.h"
#include "diagnostics/engine_log.h"
#include "source/credential_scope.h"
#include "platform/cancellation.h"
#include "platform/engine_tls.h"
#include "platform/serial_queue.h"
#include "reader/reader_log_text.h"
#include "source/origin_key.h"
#include "source/range_requests.h"
#include "source/source_size_memo.h"
#include "types/probe_control.h"
#include "types/uuid.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace nimbra {

namespace {

std::atomic<int> gEngineThrottleKbps{0};

} // namespace

AVIOReader::Settings AVIOReader::Settings::probeReader(std::optional<int64_t> bound)
{
    Settings s;
    s.label = "probe";
    s.chunkSize = 65536;
    s.prefetchEnabled = false;
    s.chunkRequestTimeout = 2.0;
    s.chunkMaxRetries = 1;
    s.boundedInitialFetch = bound;
    s.winHighWater = bound ? std::max<int64_t>(*bound, 1) : 16777216;
    return s;
}

AVIOReader::Settings AVIOReader::Settings::sideSubtitleReader()
{
    Settings s;
    s.label = "source";
    s.chunkSize = 4194304;
    s.prefetchEnabled = true;
    s.chunkRequestTimeout = 35.0;
    s.chunkMaxRetries = 3;
    s.winHighWater = 16777216;
    return s;
}

AVIOReader::Settings AVIOReader::fromProfile(const DemuxerOpenProfile& profile, bool isLive, bool routesDiscMediaType)
{
    Settings s;
    s.label = profile.readerLabel;
    s.requestHeaderStore = profile.requestHeaders;
    s.chunkSize = profile.avioChunkSize;
    s.prefetchEnabled = profile.avioPrefetch;
    s.isLive = isLive;
    s.routesDiscMediaType = routesDiscMediaType;
    s.sequentialOnly = profile.avioSequentialOnly;
    s.chunkRequestTimeout = profile.avioRequestTimeout;
    s.chunkMaxRetries = profile.avioMaxRetries;
    s.boundedInitialFetch = profile.boundedInitialFetch;
    s.heldConnectionEnabled = profile.avioHeldConnection;
    s.sourceOpenPolicy = profile.sourceOpenPolicy;
    s.diagnosticContext = profile.diagnosticContext;
    return s;
}

std::shared_ptr<AVIOReader> AVIOReader::create(std::string url, std::map<std::string, std::string> headers,
                                               Settings settings)
{
    return std::shared_ptr<AVIOReader>(new AVIOReader(std::move(url), std::move(headers), std::move(settings)));
}

static std::shared_ptr<EngineClock> clockOf(const AVIOReader::Settings& settings)
{
    return settings.clock ? settings.clock : EngineClock::shared();
}

// What the size probes reach of the reader; it lives as long as the reader.
class AVIOReader::SizeProbeHost : public SourceSizeProbes::Host {
public:
    explicit SizeProbeHost(AVIOReader& reader) : _reader(reader) {}
    std::string effectiveURL() const override { return _reader.effectiveURL(); }
    void applyRequestHeaders(UrlRequest& request) const override { _reader.applyRequestHeaders(request); }
    std::map<std::string, std::string> requestHeaders(const std::optional<std::string>& url) const override
    {
        return _reader.requestHeaders(url);
    }
    bool isClosed() const override { return _reader.isClosed(); }
    void cacheResolvedURL(const std::optional<std::string>& url) override { _reader.cacheResolvedURL(url); }
    void recordOriginRefusal(int status, double retryAfter, const std::optional<std::string>& url) override
    {
        _reader.recordOriginRefusal(status, retryAfter, url);
    }
    void recordTransportSecurityFailure(const std::optional<UrlError>& error) override
    {
        _reader.recordTransportSecurityFailure(error);
    }
    void log(const std::string& message, bool verbose) const override { _reader.log(message, verbose); }
    std::optional<UrlResponse> fetchOnce(UrlRequest request, const std::string& label, double timeout,
                                         double slotWait) override
    {
        return _reader.fetchOnce(std::move(request), label, timeout, slotWait).response;
    }
    std::optional<OriginRequestBudget::Ticket> takeSlot(const std::string& url, const std::string& label,
                                                        double wait) override
    {
        return _reader.takeSlot(url, label, wait, true);
    }
    void drainCancelledProbeRequest(const std::function<bool(std::chrono::milliseconds)>& finished) override
    {
        _reader.drainCancelledProbeRequest(finished);
    }

private:
    AVIOReader& _reader;
};
AVIOReader::AVIOReader(std::string url, std::map<std::string, std::string> headers, Settings settings)
    : _url(std::move(url))
    , _openedHeaders(std::move(headers))
    , _requestHeaderStore(settings.requestHeaderStore)
    , _lastNetworkDeliveryAt(clockOf(settings)->now())
    , _chunkSize(settings.chunkSize)
    , _prefetchEnabled(settings.prefetchEnabled)
    , _boundedInitialFetch(settings.boundedInitialFetch ? std::optional<int64_t>(std::max<int64_t>(*settings.boundedInitialFetch, 1))
                                                        : std::nullopt)
    , _stream(clockOf(settings))
    , _streaks(settings.isLive)
    , _detours(clockOf(settings),
               [this](int64_t offset, int64_t length, std::vector<uint8_t>& data) {
                   return fetchDetourBlock(offset, length, data);
               },
               [this](const std::string& line) { log("[AVIOReader] " + _label + " " + line, true); })
    , _tail(clockOf(settings), settings.budget ? *settings.budget : OriginRequestBudget::shared(), settings.label,
            TailPrefetch::Hooks{
                [this](const TailPrefetchDelegate::Outcome& outcome) { return settleTailPrefetch(outcome); },
                [this](int64_t bytes) { recordDelivery(bytes); },
                [this](const std::string& line) { log(line); },
            })
    , _isLive(settings.isLive)
    , _routesDiscMediaType(settings.routesDiscMediaType)
    , _sequentialOnly(settings.sequentialOnly)
    , _chunkRequestTimeout(settings.chunkRequestTimeout)
    , _chunkMaxRetries(settings.chunkMaxRetries >= 2 ? settings.chunkMaxRetries : 1)
    , _throttleKbps(std::max(0, settings.throttleKbps.value_or(gEngineThrottleKbps.load())))
    , _winHighWater(settings.winHighWater ? *settings.winHighWater : (settings.isLive ? 67108864 : 16777216))
    , _heldConnectionEnabled(settings.heldConnectionEnabled)
    , _label(settings.label)
    , _diagnosticContext(settings.diagnosticContext)
    , _sourceOpenPolicy(settings.sourceOpenPolicy)
    , _openDiagnosticID(Uuid::random().toString().substr(0, 8))
    , _probeControl(settings.probeControl)
    , _probeRequestSession(settings.probeRequestSession)
    , _persistentRequestSession(settings.persistentRequestSession)
    , _clock(clockOf(settings))
    , _systemClock(dynamic_cast<SystemEngineClock*>(clockOf(settings).get()) != nullptr)
    , _budget(settings.budget ? *settings.budget : OriginRequestBudget::shared())
    , _prewarmStore(settings.prewarmStore ? *settings.prewarmStore : SourcePrewarmStore::shared())
    , _sizeProbeHost(std::make_unique<SizeProbeHost>(*this))
    , _sizeProbes(SourceSizeProbes::Settings{
          _url,
          settings.label,
          _openDiagnosticID,
          settings.chunkRequestTimeout,
          settings.sourceOpenPolicy.sizeProbeTimeout,
          settings.probeControl,
          settings.diagnosticContext,
          settings.probeRequestSession,
          clockOf(settings),
          settings.budget ? settings.budget : &OriginRequestBudget::shared(),
      })
{
    _conn.startedAt = _clock->now();
    _conn.lastDeliveryAt = _conn.startedAt;
}

AVIOReader::~AVIOReader()
{
    closeFully();
}

void AVIOReader::setEngineThrottleKbps(int kbps) { gEngineThrottleKbps.store(std::max(0, kbps)); }
int AVIOReader::engineThrottleKbps() { return gEngineThrottleKbps.load(); }

EngineClock::Duration AVIOReader::duration(double s)
{
    if (s <= 0)
        return EngineClock::Duration::zero();
    return std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(std::min(s, 1e9)));
}

bool AVIOReader::waitWindow(std::unique_lock<std::mutex>& lock, TimePoint deadline)
{
    if (now() >= deadline)
        return false;
    if (_systemClock) {
        if (deadline == TimePoint::max())
            _winCond.wait(lock);
        else
            _winCond.wait_until(lock, std::chrono::time_point<std::chrono::steady_clock, EngineClock::Duration>(
                                          deadline.time_since_epoch()));
        return now() < deadline;
    }
    TimerHandle timer;
    if (deadline != TimePoint::max()) {
        std::weak_ptr<AVIOReader> weak = weak_from_this();
        timer = _clock->scheduleAt(deadline, [weak] {
            if (auto reader = weak.lock()) {
                std::lock_guard guard(reader->_winMutex);
                reader->_winCond.notify_all();
            }
        });
    }
    _winCond.wait(lock);
    timer.cancel();
    return now() < deadline;
}

void AVIOReader::log(const std::string& message, bool verbose) const
{
    EngineLog::log(message, EngineLog::Category::demux, verbose ? EngineLog::Level::verbose : EngineLog::Level::info);
}

void AVIOReader::checkpoint()
{
    if (_probeControl)
        _probeControl->checkpoint();
}

void AVIOReader::closedCheck()
{
    if (isClosed())
        throw CancellationError();
}

void AVIOReader::failTyped(const AVIOReaderError& error)
{
    close();
    closeFully();
    throw error;
}

// --- provider interface ---

int64_t AVIOReader::cumulativeBytesFetched() const
{
    std::lock_guard lock(_counterLock);
    return _cumulativeBytesFetched;
}

bool AVIOReader::isSeekable() const
{
    if (_isLive)
        return true;
    std::lock_guard lock(_winMutex);
    return _fileSize > 0;
}

std::optional<int64_t> AVIOReader::fileSize()
{
    std::lock_guard lock(_winMutex);
    return _fileSize > 0 ? std::optional<int64_t>(_fileSize) : std::nullopt;
}

void AVIOReader::armReadDeadline(double seconds)
{
    _readDeadlineFired.store(false);
    _readDeadline.store((now() + duration(seconds)).time_since_epoch().count());
    std::lock_guard lock(_winMutex);
    _winCond.notify_all();
}

void AVIOReader::clearReadDeadline() { _readDeadline.store(TimePoint::max().time_since_epoch().count()); }

void AVIOReader::setReadByteBudget(int64_t count)
{
    std::lock_guard lock(_budgetLock);
    _readByteBudget.remaining = std::max<int64_t>(count, 0);
    _readByteBudget.exhausted = false;
}

void AVIOReader::clearReadByteBudget()
{
    std::lock_guard lock(_budgetLock);
    _readByteBudget.remaining.reset();
}

bool AVIOReader::readByteBudgetExhausted() const
{
    std::lock_guard lock(_budgetLock);
    return _readByteBudget.exhausted;
}

void AVIOReader::endOpenPhase()
{
    std::lock_guard lock(_winMutex);
    _openPhaseActive = false;
}

void AVIOReader::beginIndexPass()
{
    std::lock_guard lock(_winMutex);
    _indexPassActive = true;
}

void AVIOReader::endIndexPass()
{
    std::lock_guard lock(_winMutex);
    _indexPassActive = false;
}

void AVIOReader::notePlaybackReposition()
{
    std::lock_guard lock(_winMutex);
    _playbackRepositionPending = true;
}

void AVIOReader::setPlayIntentProvider(std::function<bool()> provider)
{
    std::lock_guard lock(_playIntentLock);
    _playIntentProvider = std::move(provider);
}

void AVIOReader::setNetworkPhaseReceiver(std::function<void(ReaderNetworkPhase)> receiver)
{
    std::lock_guard lock(_networkPhaseLock);
    _onNetworkPhaseChanged = std::move(receiver);
    _networkPhaseLast.reset();
}

std::shared_ptr<SourceSizeProbes::Host> AVIOReader::sizeProbeHost()
{
    return std::shared_ptr<SourceSizeProbes::Host>(shared_from_this(), _sizeProbeHost.get());
}

std::optional<int> AVIOReader::recordedTransportFailureCode() const
{
    std::lock_guard lock(_transportFailureLock);
    return _recordedTransportFailure;
}

void AVIOReader::setNetworkPhase(ReaderNetworkPhase phase)
{
    std::function<void(ReaderNetworkPhase)> receiver;
    {
        std::lock_guard lock(_networkPhaseLock);
        if (_networkPhaseLast == phase)
            return;
        _networkPhaseLast = phase;
        receiver = _onNetworkPhaseChanged;
    }
    if (receiver)
        receiver(phase);
}

AVIOReader::BufferedRange AVIOReader::bufferedRangeAhead() const
{
    std::lock_guard lock(_winMutex);
    BufferedRange range;
    range.windowBytes = _held.count();
    range.aheadBytes = _held.readAhead(_position.load());
    range.endedByBackpressure = _conn.endedByBackpressure;
    return range;
}

int64_t AVIOReader::readAheadLocked() const
{
    return _held.readAhead(_position.load());
}

std::optional<std::string> AVIOReader::resolvedURL() const
{
    std::lock_guard lock(_resolvedURLLock);
    return _resolvedURL;
}

std::optional<std::string> AVIOReader::droppedResolvedURL() const
{
    std::lock_guard lock(_resolvedURLLock);
    return _droppedResolvedURL;
}

std::function<bool()> AVIOReader::goneOrClosed()
{
    return [weak = weak_from_this()] {
        auto reader = weak.lock();
        return !reader || reader->isClosed();
    };
}

std::optional<std::string> AVIOReader::openContentType() const
{
    std::lock_guard lock(_winMutex);
    return _openContentType;
}

bool AVIOReader::hasTailSpan() const
{
    std::lock_guard lock(_winMutex);
    return _tailSpan.has_value();
}

bool AVIOReader::headSpanHeld() const
{
    std::lock_guard lock(_winMutex);
    return !_headSpan.empty();
}

int64_t AVIOReader::connectionGeneration() const
{
    std::lock_guard lock(_winMutex);
    return _conn.generation;
}

int64_t AVIOReader::staleGenerationDroppedBytes() const
{
    std::lock_guard lock(_winMutex);
    return _staleGenDroppedBytes;
}

std::optional<EngineClock::TimePoint> AVIOReader::lastUnplannedReconnectAt() const
{
    std::lock_guard lock(_unplannedLock);
    return _lastUnplannedReconnectAt;
}

void AVIOReader::setTailPrefetchWaitBudgetForTesting(std::optional<double> seconds)
{
    std::lock_guard lock(_winMutex);
    _tailPrefetchWaitBudgetForTesting = seconds;
}

void AVIOReader::recordDelivery(int64_t bytes)
{
    {
        std::lock_guard lock(_counterLock);
        _cumulativeBytesFetched += bytes;
    }
    std::lock_guard lock(_deliveryClockLock);
    _lastNetworkDeliveryAt = now();
}

// --- headers ---

std::map<std::string, std::string> AVIOReader::currentHeaders() const
{
    return _requestHeaderStore ? _requestHeaderStore->headers() : _openedHeaders;
}

std::map<std::string, std::string> AVIOReader::requestHeaders(const std::optional<std::string>& url) const
{
    return CredentialScope::headersFor(_url, url.value_or(_url), currentHeaders());
}

void AVIOReader::applyRequestHeaders(UrlRequest& request) const
{
    for (const auto& [name, value] : requestHeaders(request.url))
        request.headers.set(name, value);
}

std::string AVIOReader::effectiveURL() const
{
    std::lock_guard lock(_resolvedURLLock);
    return _resolvedURL.value_or(_url);
}

void AVIOReader::recordOriginRefusal(int status, double retryAfter, const std::optional<std::string>& url)
{
    std::string answering;
    if (url)
        answering = *url;
    else
        answering = effectiveURL();
    if (_isLive)
        _budget.stampRefusal(answering);
    else
        _budget.recordAnswer(answering, status, retryAfter > 0 ? std::optional<double>(retryAfter) : std::nullopt);
    auto a = UrlParts::parse(answering);
    auto b = UrlParts::parse(_url);
    const bool sameOrigin = a && b && a->scheme == b->scheme && a->host == b->host && a->effectivePort() == b->effectivePort();
    if (!sameOrigin && (a || b))
        _budget.stampRefusal(_url);
}

// --- redirect pinning ---

void AVIOReader::cacheResolvedURL(const std::optional<std::string>& url)
{
    if (!url)
        return;
    _budget.foldTarget(_url, *url);
    _budget.clearDropped(*url);
    std::lock_guard lock(_resolvedURLLock);
    if (*url == _url || _resolvedURL == *url)
        return;
    _resolvedURL = *url;
    log("[AVIOReader] Cached resolved URL host=" + urlHostAsWritten(*url).value_or("?"));
}

void AVIOReader::dropResolvedURL(const std::string& reason)
{
    std::optional<std::string> dropped;
    {
        std::lock_guard lock(_resolvedURLLock);
        if (!_resolvedURL)
            return;
        dropped = _resolvedURL;
        _droppedResolvedURL = _resolvedURL;
        _resolvedURL.reset();
        log("[AVIOReader] Dropped resolved URL cache (" + reason + ")");
    }
    _budget.markDropped(*dropped, _url);
}

std::string AVIOReader::provenance(const std::optional<std::string>& responseURL) const
{
    if (!responseURL)
        return {};
    auto key = originKey(*responseURL);
    auto host = urlHostAsWritten(*responseURL);
    if (!key || !host)
        return {};
    std::optional<std::string> pinned, dropped;
    {
        std::lock_guard lock(_resolvedURLLock);
        pinned = _resolvedURL;
        dropped = _droppedResolvedURL;
    }
    if (originKey(_url) == key)
        return " from the source itself (" + *host + "), not a redirect target";
    if (pinned && originKey(*pinned) == key)
        return " from the pinned target " + *host;
    if (dropped && originKey(*dropped) == key)
        return " from " + *host + ", the target this session dropped and the source minted again";
    auto remembered = _budget.droppedTargets(_url);
    if (remembered.count(*key))
        return " from " + *host + ", a target an earlier window dropped and the source minted again"
            + (dropped ? "" : " (a drop this reader did not make)");
    return " from " + *host + ", a target the source resolved freshly";
}

// --- closing ---

void AVIOReader::close()
{
    _closed.store(true);
    bool suspended = false;
    std::shared_ptr<UrlSessionTask> streaming = _stream.abandon(suspended);
    if (streaming) {
        if (suspended)
            streaming->resume();
        streaming->cancel();
    }
    std::shared_ptr<PersistentTransfer> transfer;
    std::shared_ptr<UrlSessionTask> tail;
    {
        std::lock_guard lock(_winMutex);
        ++_conn.generation;
        transfer = std::move(_conn.transfer);
        _conn.transfer.reset();
        _conn.ended = true;
        tail = _tail.abandon();
        _openPhaseActive = false;
        _winCond.notify_all();
    }
    if (transfer) {
        transfer->cancel();
        transfer->releaseTicket();
    }
    if (tail)
        tail->cancel();
}

void AVIOReader::closeFully()
{
    if (_fullyClosed.exchange(true))
        return;
    _closed.store(true);
    if (_context) {
        av_freep(&_context->buffer);
        avio_context_free(&_context);
        _context = nullptr;
        _buffer = nullptr;
    }
    {
        std::lock_guard lock(_bufferLock);
        _currentBuffer.clear();
        _prefetchBuffer.reset();
    }
    _detours.cache().removeAll();
    std::shared_ptr<UrlSession> session;
    bool suspended = false;
    std::shared_ptr<UrlSessionTask> streaming = _stream.discard(suspended, session);
    if (streaming) {
        if (suspended)
            streaming->resume();
        streaming->cancel();
    }
    if (session)
        session->invalidateAndCancel();
    std::shared_ptr<PersistentTransfer> transfer;
    std::shared_ptr<UrlSessionTask> tail;
    {
        std::lock_guard lock(_winMutex);
        ++_conn.generation;
        _conn.ended = true;
        transfer = std::move(_conn.transfer);
        _conn.transfer.reset();
        _held.clear();
        _headSpan.clear();
        _headSpan.shrink_to_fit();
        _tailSpan.reset();
        _openPhaseActive = false;
        tail = _tail.abandon();
        _winCond.notify_all();
    }
    if (tail)
        tail->cancel();
    if (transfer) {
        transfer->cancel();
        transfer->releaseTicket();
    }
}

// --- FFmpeg callbacks ---

int AVIOReader::readCallback(void* opaque, uint8_t* buffer, int size)
{
    if (!opaque || !buffer)
        return AVERROR(EINVAL);
    auto* reader = static_cast<AVIOReader*>(opaque);
    return ffmpegReadAnswer(reader->read(buffer, size), reader->isClosed());
}

std::optional<AVIOReaderError> AVIOReader::readFailure() const
{
    std::lock_guard lock(_transportFailureLock);
    return _readFailure;
}

int32_t AVIOReader::giveUp(const AVIOReaderError& cause, int32_t code)
{
    std::lock_guard lock(_transportFailureLock);
    _readFailure = cause;
    return code;
}

AVIOReaderError AVIOReader::endedConnectionCause(int status) const
{
    if (status >= 400)
        return AVIOReaderError::httpStatus(status);
    {
        std::lock_guard lock(_transportFailureLock);
        if (_transportSecurityCode != 0)
            return AVIOReaderError::transportSecurityFailed(_transportSecurityCode);
    }
    return AVIOReaderError(AVIOReaderError::Case::noResponse);
}

int64_t AVIOReader::seekCallback(void* opaque, int64_t offset, int whence)
{
    if (!opaque)
        return -1;
    return static_cast<AVIOReader*>(opaque)->seek(offset, whence);
}

double AVIOReader::backoffDelay(int streak, bool rateLimited, double retryAfter, bool isLive)
{
    return ReconnectionStreaks::backoffDelay(streak, rateLimited, retryAfter, isLive);
}

} // namespace nimbra
