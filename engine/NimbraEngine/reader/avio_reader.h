#pragma once

#include "demux/avio_provider.h"
#include "demux/network_source_provider.h"
#include "demux/read_limits.h"
#include "types/source_network_context.h"
#include "http1/held_source_connection.h"
#include "platform/engine_clock.h"
#include "platform/url_session.h"
#include "prewarm/source_prewarm_store.h"
#include "reader/detour_block_cache.h"
#include "reader/detour_reader.h"
#include "reader/forward_only_stream.h"
#include "reader/held_connection_books.h"
#include "reader/held_window.h"
#include "reader/reconnection_streaks.h"
#include "reader/source_size_probes.h"
#include "reader/tail_prefetch.h"
#include "reader/reader_session_delegates.h"
#include "source/avio_reader_error.h"
#include "source/chunked_byte_window.h"
#include "source/resident_span.h"
#include "source/origin_request_budget.h"
#include "source/persistent_transfer.h"
#include "source/reader_transport_log.h"
#include "source/request_header_store.h"
#include "types/load_options.h"
#include "types/playback_enums.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct AVIOContext;

namespace nimbra {

struct DemuxerOpenProfile;
class ProbeControl;
class SourceSizeProbeScope;

// The byte source FFmpeg's demuxer reads a network (HTTP/HTTPS) source through. Behind one
// custom I/O context it keeps one held connection filling a read-ahead window (with
// backpressure and connection generations, so bytes of a superseded connection never reach
// the window), ranged chunk fetches, one unranged streaming GET for origins that ignore
// ranges, detour fetches with a block cache for reads far from the window, resident head and
// tail spans, size probes and redirect pinning, with its own reconnection and watchdogs.
// Collaborators own the separable parts: DetourReader (detour reads and their block cache),
// ReconnectionStreaks (when reconnecting gives up, and the backoff), TailPrefetch (the
// suffix-range prefetch), SourceSizeProbes (the size probes and the range audit) and
// ForwardOnlyStream (the bytes and flow control of the unranged GET of an origin that ignores
// Range).
class AVIOReader : public AVIOProvider,
                   public NetworkSourceObservers,
                   public HeldSourceConnectionDelegate,
                   public std::enable_shared_from_this<AVIOReader> {
public:
    struct Settings {
        std::string label = "pump";
        std::shared_ptr<RequestHeaderStore> requestHeaderStore;
        int64_t chunkSize = 4194304;
        bool prefetchEnabled = true;
        bool isLive = false;
        bool routesDiscMediaType = false;
        bool sequentialOnly = false;
        double chunkRequestTimeout = 35;
        int chunkMaxRetries = 3;
        std::optional<int64_t> boundedInitialFetch;
        // None: 64 MiB for a live source, else 16 MiB.
        std::optional<int64_t> winHighWater;
        bool heldConnectionEnabled = false;
        SourceOpenPolicy sourceOpenPolicy;
        std::optional<SourceNetworkDiagnostics::Context> diagnosticContext;
        std::shared_ptr<ProbeControl> probeControl;
        // None: the engine-wide throttle setting.
        std::optional<int> throttleKbps;
        // Every time-out, wait, backoff and watchdog runs on this clock (none: the shared one).
        std::shared_ptr<EngineClock> clock;
        std::shared_ptr<UrlSession> persistentRequestSession;
        std::shared_ptr<UrlSession> probeRequestSession;
        // None: the shared origin request budget.
        OriginRequestBudget* budget = nullptr;
        // None: the shared prewarm store.
        SourcePrewarmStore* prewarmStore = nullptr;

        // The probe reader of HLS and disc sources (an optional byte bound).
        static Settings probeReader(std::optional<int64_t> bound);
        // The side subtitle reader of an external subtitle file.
        static Settings sideSubtitleReader();
    };

    struct RangeVerdict {
        bool sizeKnown = false;
        std::shared_ptr<PersistentTransfer> transfer;
        int status = 0;
        std::optional<int64_t> rangeIgnoredLength;
    };

    struct BufferedRange {
        int64_t windowBytes = 0;
        int64_t aheadBytes = 0;
        bool endedByBackpressure = false;
    };

    // The settings the demuxer's open profile gives a reader.
    static Settings fromProfile(const DemuxerOpenProfile& profile, bool isLive, bool routesDiscMediaType);

    static std::shared_ptr<AVIOReader> create(std::string url, std::map<std::string, std::string> headers,
                                              Settings settings);
    ~AVIOReader() override;

    // The engine-wide read throttle in kilobits per second (0: off), copied by each new reader.
    static void setEngineThrottleKbps(int kbps);
    static int engineThrottleKbps();

    // --- the demuxer's provider interface ---
    AVIOContext* context() const override { return _context; }
    int64_t cumulativeBytesFetched() const override;
    bool isSeekable() const override;
    // Throws AVIOReaderError, ProbeError or CancellationError.
    void open() override;
    void close() override;
    void closeFully() override;
    void armReadDeadline(double seconds) override;
    void clearReadDeadline() override;
    bool readDeadlineFired() const override { return _readDeadlineFired.load(); }
    std::optional<int64_t> fileSize() override;
    void setReadByteBudget(int64_t count) override;
    void clearReadByteBudget() override;
    bool readByteBudgetExhausted() const override;
    bool wrapsSourceReader() const override { return false; }
    std::optional<int64_t> sourcePosition() override { return std::nullopt; }
    void endOpenPhase() override;
    void beginIndexPass() override;
    void endIndexPass() override;
    void notePlaybackReposition() override;

    // --- what the demuxer observes of a network source ---
    // Replaces the phase receiver and resets the phase gate, so the next phase reaches it.
    void setNetworkPhaseReceiver(std::function<void(ReaderNetworkPhase)> receiver) override;
    void setPlayIntentProvider(std::function<bool()> provider) override;
    // The URL-loading error code of the last transfer that ended in error (cancellation
    // excepted); cleared when a connection or the stream delivers its first byte.
    std::optional<int> recordedTransportFailureCode() const override;
    // Why reads fail once the reader gave the source up (none while it has not).
    std::optional<AVIOReaderError> readFailure() const override;
    BufferedRange bufferedRangeAhead() const;

    // --- FFmpeg's callbacks ---
    int32_t read(uint8_t* destination, int32_t count);
    int64_t seek(int64_t offset, int whence);

    // --- the held HTTP/1.1 connection's delegate ---
    bool acceptHeldResponse(const UrlResponse& response, const std::string& url, int64_t generation) override;
    int64_t heldRoom(HeldSourceConnection& connection) override;
    void deliverHeldBytes(std::vector<uint8_t> bytes, int64_t generation) override;
    void heldConnectionFinished(HeldSourceConnection& connection, std::exception_ptr error) override;
    // The end of a held connection of either kind.
    void heldConnectionEnded(const std::optional<UrlError>& error, int64_t generation);

    // --- facts for diagnostics and tests ---
    const std::string& url() const { return _url; }
    const std::string& label() const { return _label; }
    const std::string& openDiagnosticID() const { return _openDiagnosticID; }
    std::optional<std::string> resolvedURL() const;
    std::optional<std::string> droppedResolvedURL() const;
    // The Content-Type of the source's first media answer; none before the open and for live sources.
    std::optional<std::string> openContentType() const;
    bool originIgnoresRange() const { return _originIgnoresRange.load(); }
    bool hasTailSpan() const;
    bool headSpanHeld() const;
    int64_t connectionGeneration() const;
    int64_t staleGenerationDroppedBytes() const;
    int64_t winHighWater() const { return _winHighWater; }
    int chunkMaxRetries() const { return _chunkMaxRetries; }
    std::optional<int64_t> boundedInitialFetch() const { return _boundedInitialFetch; }
    DetourBlockCache& detourCache() { return _detours.cache(); }
    std::optional<EngineClock::TimePoint> lastUnplannedReconnectAt() const;
    void setTailPrefetchWaitBudgetForTesting(std::optional<double> seconds);

    // Pinning of the URL the source answered from.
    void cacheResolvedURL(const std::optional<std::string>& url);
    void dropResolvedURL(const std::string& reason);
    // Where a refused answer came from, for its log line.
    std::string provenance(const std::optional<std::string>& responseURL) const;

    // The backoff rules of reconnection.
    static double backoffDelay(int streak, bool rateLimited, double retryAfter, bool isLive);
    // The process-wide session of the readers' chunk, detour and probe fetches and tail
    // prefetches (two connections per host), apart from the prewarm fetches' session.
    static std::shared_ptr<UrlSession> fetchSession();

private:
    AVIOReader(std::string url, std::map<std::string, std::string> headers, Settings settings);

    using TimePoint = EngineClock::TimePoint;
    struct FetchResult {
        std::vector<uint8_t> body;
        std::optional<UrlResponse> response;
        bool truncated = false;
    };
    enum class Give { up, reconnected };

    // Time and waiting.
    TimePoint now() const { return _clock->now(); }
    static double seconds(EngineClock::Duration d) { return std::chrono::duration<double>(d).count(); }
    static EngineClock::Duration duration(double s);
    // Waits on winCond until notified or `deadline`; false when the deadline has passed.
    bool waitWindow(std::unique_lock<std::mutex>& lock, TimePoint deadline);
    bool isClosed() const { return _closed.load(); }
    bool isFullyClosed() const { return _fullyClosed.load(); }
    void checkpoint();
    void closedCheck();
    // For waits that must end once the reader is released or closed (it holds the reader weakly).
    std::function<bool()> goneOrClosed();
    void failTyped(const AVIOReaderError& error);
    // Records why the reads now fail (the latest cause replaces an earlier one) and answers `code`.
    int32_t giveUp(const AVIOReaderError& cause, int32_t code);
    // The typed cause of giving up after a connection that ended with `status`.
    AVIOReaderError endedConnectionCause(int status) const;

    // Headers and requests.
    std::map<std::string, std::string> currentHeaders() const;
    std::map<std::string, std::string> requestHeaders(const std::optional<std::string>& url) const;
    void applyRequestHeaders(UrlRequest& request) const;
    std::string effectiveURL() const;
    void recordOriginRefusal(int status, double retryAfter, const std::optional<std::string>& url);
    void recordDelivery(int64_t bytes);
    void setNetworkPhase(ReaderNetworkPhase phase);
    void log(const std::string& message, bool verbose = false) const;

    // Open.
    void openHeld();
    void openChunked();
    void openForwardOnly();
    void forwardOnlyTail();
    std::optional<PrewarmedSource> adoptPrewarmedSource();
    bool awaitFirstData(double budget, const std::string& phase);
    bool retryDataConnection(bool gotData);
    void failIfSourceRefused(int fallbackStatus);
    std::optional<int> credentialRefusalStatus();
    std::vector<uint8_t> peekWindow(size_t count);
    std::vector<uint8_t> peekStreamHead(size_t count);
    RangeVerdict takeOpenRangeVerdict();
    std::optional<RangeVerdict> takePostProbeRangeVerdict();
    // Under _winMutex: supersedes the connection (a new generation, an empty window) and hands
    // back its transfer for the caller to end.
    std::shared_ptr<PersistentTransfer> retireConnectionLocked();
    void recordTransportSecurityFailure(const std::optional<UrlError>& error);
    void recognizeBody(const std::vector<uint8_t>& head, const std::optional<PrewarmedSource>& adopted);
    bool waitStreamData(double seconds);

    // Held connection.
    void startHeldConnection(int64_t offset, std::optional<int64_t> length = std::nullopt, bool unbounded = false);
    void restartConnection(int64_t offset);
    void timedReconnect(bool fresh, int64_t offset, ReaderReadStats& stats);
    void scheduleFirstByteWatchdog(int64_t generation, const std::string& url);
    void scheduleDeliveryWatchdog(int64_t generation, double after);
    void checkFirstByte(int64_t generation, const std::string& url);
    void checkDelivery(int64_t generation);
    int64_t readAheadLocked() const;

    // Read path.
    int32_t readThroughWindow(uint8_t* destination, int32_t count);
    int64_t serveFromResidentSpans(uint8_t* destination, int64_t count, int64_t offset, int& source);
    void throttle(int64_t bytes);
    void logSlowRead(int64_t startOffset, int64_t startGeneration, int64_t startStale, TimePoint started,
                     ReaderReadStats& stats);

    // Reconnection policy.
    void backoff(int streak, bool rateLimited, double retryAfter, ReaderReadStats* stats);
    std::optional<uint64_t> headerRevision() const;
    bool dropPinIfStuck(bool rateLimited);
    bool scheduleFaultedRefill(int64_t offset, int64_t readAheadLeft, int status, double retryAfter,
                               bool rangeIgnored = false);
    Give endedConnectionPolicy(int64_t offset, int status, double retryAfter, ReaderReadStats& stats,
                               bool rangeIgnored = false);
    Give stallPolicy(int64_t offset, ReaderReadStats& stats);

    // Detours.
    // The detour reader's one ranged fetch of a block.
    DetourReader::Outcome fetchDetourBlock(int64_t offset, int64_t length, std::vector<uint8_t>& data);
    bool singleConnectionOrigin() const;

    // Streaming.
    // The running streaming GET; the transfer's own thread waits on it without keeping the
    // reader alive.
    struct StreamingRun {
        std::shared_ptr<UrlSession> session;
        std::shared_ptr<UrlSessionTask> task;
        std::shared_ptr<OriginRequestBudget::Lease> lease;
        std::function<bool(std::chrono::milliseconds)> waitDone;
    };
    void startStreaming();
    StreamingRun runStreamingTransfer();
    int32_t readStreaming(uint8_t* destination, int32_t size);
    void playForwardOnly(int64_t contentLength);

    // Sizes and chunks.
    // What the size probes reach of this reader (defined with the reader).
    class SizeProbeHost;
    // The size-probe host, sharing the reader's lifetime.
    std::shared_ptr<SourceSizeProbes::Host> sizeProbeHost();
    int64_t resolveSizeKeepingSeekability() { return _sizeProbes.resolveKeepingSeekability(sizeProbeHost()); }
    bool checkOneByteRange(int64_t contentLength) { return _sizeProbes.rangeIgnoredAfterAudit(sizeProbeHost(), contentLength); }
    // Waits until a cancelled request of a probe reader has `finished`; nothing for other readers.
    void drainCancelledProbeRequest(const std::function<bool(std::chrono::milliseconds)>& finished);
    FetchResult fetchOnce(UrlRequest request, const std::string& label, double timeout, double slotWait);
    std::optional<std::vector<uint8_t>> fetchChunkOnce(int64_t offset, int64_t length, bool fromSource);
    std::optional<std::vector<uint8_t>> fetchChunk(int64_t offset, int64_t length);
    int32_t readChunked(uint8_t* destination, int32_t size);
    std::optional<OriginRequestBudget::Ticket> takeSlot(const std::string& url, const std::string& label,
                                                        double wait, bool proceedWithoutSlot);

    // Tail prefetch.
    void issueTailPrefetch();
    // Installs a tail span under the window lock; wakes reads waiting for the prefetch.
    bool settleTailPrefetch(const TailPrefetchDelegate::Outcome& outcome);

    static int readCallback(void* opaque, uint8_t* buffer, int size);
    static int64_t seekCallback(void* opaque, int64_t offset, int whence);

    friend class PersistentReadDelegate;

    // Identity and request setup.
    const std::string _url;
    const std::map<std::string, std::string> _openedHeaders;
    const std::shared_ptr<RequestHeaderStore> _requestHeaderStore;
    std::atomic<int64_t> _position{0};
    int64_t _fileSize = -1; // under _winMutex

    mutable std::mutex _playIntentLock;
    std::function<bool()> _playIntentProvider;
    mutable std::mutex _networkPhaseLock;
    std::function<void(ReaderNetworkPhase)> _onNetworkPhaseChanged;
    std::optional<ReaderNetworkPhase> _networkPhaseLast;

    mutable std::mutex _resolvedURLLock;
    std::optional<std::string> _resolvedURL;
    std::optional<std::string> _droppedResolvedURL;
    mutable std::mutex _deliveryClockLock;
    TimePoint _lastNetworkDeliveryAt;
    mutable std::mutex _counterLock;
    int64_t _cumulativeBytesFetched = 0;

    AVIOContext* _context = nullptr;
    uint8_t* _buffer = nullptr;
    const int64_t _chunkSize;
    const bool _prefetchEnabled;
    const std::optional<int64_t> _boundedInitialFetch;
    std::mutex _bufferLock;
    std::vector<uint8_t> _currentBuffer;
    int64_t _currentOffset = 0;
    std::optional<std::vector<uint8_t>> _prefetchBuffer;

    // Streaming.
    ForwardOnlyStream _stream;
    mutable std::mutex _transportFailureLock;
    std::optional<int> _recordedTransportFailure;
    std::optional<AVIOReaderError> _readFailure; // under _transportFailureLock
    int _transportSecurityCode = 0;              // under _transportFailureLock

    // Held window, guarded by _winMutex / _winCond.
    mutable std::mutex _winMutex;
    std::condition_variable _winCond;
    double _heldPausedBudgetSeconds = 300;
    HeldWindow _held;
    HeldConnectionBooks _conn;
    TimePoint _nextFaultedRefillAt = TimePoint::min();
    bool _rangeVerdictPending = false;
    std::optional<int64_t> _rangeIgnoredAtOpenLength;
    std::atomic<bool> _originIgnoresRange{false};
    bool _liveOffsetsUnsatisfiable = false;
    int64_t _staleGenDroppedBytes = 0;
    std::optional<int64_t> _openAwaitedGeneration;
    ReconnectionStreaks _streaks; // read path only

    // Detours, spans, tail prefetch.
    DetourReader _detours; // read path only
    static constexpr double kDetourFetchBudgetSeconds = 4;
    std::vector<uint8_t> _headSpan;
    std::optional<ResidentSpan> _tailSpan;
    TailPrefetch _tail;
    std::optional<int64_t> _adoptedWarmSize;
    std::optional<std::string> _openContentType;
    bool _headSpanServeLogged = false;
    bool _headSpanPlaybackServeLogged = false;
    bool _tailSpanServeLogged = false;
    double _lastFirstDataMs = 0;
    std::optional<double> _tailPrefetchWaitBudgetForTesting;

    bool _openPhaseActive = false;
    bool _indexPassActive = false;
    bool _playbackRepositionPending = false;
    const bool _isLive;
    const bool _routesDiscMediaType;
    const bool _sequentialOnly;
    mutable std::mutex _unplannedLock;
    std::optional<TimePoint> _lastUnplannedReconnectAt;
    const double _chunkRequestTimeout;
    const int _chunkMaxRetries;
    const int _throttleKbps;
    const double _pinIdleSeconds = 60;
    const double _connStallTimeout = 20;
    const int64_t _winHighWater;
    const bool _heldConnectionEnabled;
    std::mutex _throttleLock;
    TimePoint _throttleVClock = TimePoint::min();

    const std::string _label;
    const std::optional<SourceNetworkDiagnostics::Context> _diagnosticContext;
    const SourceOpenPolicy _sourceOpenPolicy;
    const std::string _openDiagnosticID;
    const std::shared_ptr<ProbeControl> _probeControl;
    const std::shared_ptr<UrlSession> _probeRequestSession;
    const std::shared_ptr<UrlSession> _persistentRequestSession;
    std::mutex _probeDrainLock;
    bool _drainingProbeRequest = false;
    std::atomic<bool> _closed{false};
    std::atomic<bool> _fullyClosed{false};
    std::atomic<TimePoint::rep> _readDeadline{TimePoint::max().time_since_epoch().count()};
    std::atomic<bool> _readDeadlineFired{false};
    mutable std::mutex _budgetLock;
    ReadByteBudget _readByteBudget;

    std::shared_ptr<EngineClock> _clock;
    const bool _systemClock;
    OriginRequestBudget& _budget;
    SourcePrewarmStore& _prewarmStore;

    std::unique_ptr<SizeProbeHost> _sizeProbeHost;
    SourceSizeProbes _sizeProbes;
};

} // namespace nimbra
