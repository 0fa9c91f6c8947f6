// Session lifetime (serve, stop and its background teardown), producers and their restarts,
// and the session's counters.
#include "hls_video/hls_video_engine.h"

#include "diagnostics/engine_log.h"
#include "diagnostics/packet_census.h"
#include "hls_server/hls_local_server.h"
#include "hls_video/hls_video_engine_error.h"
#include "hls_video/session_teardown_task.h"
#include "segment_cache/segment_cache.h"
#include "segment_cache/video_segment_provider.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace nimbra {

namespace {

std::mutex epochLock;
uint64_t lastProducerEpoch = 0;

uint64_t nextProducerEpoch()
{
    std::lock_guard guard(epochLock);
    return ++lastProducerEpoch;
}

int forwardWindow(std::optional<int> requested)
{
    if (!requested)
        return 10;
    return std::clamp(*requested, 4, 2700);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

HLSVideoEngine::OwnedCodecParameters::~OwnedCodecParameters() { avcodec_parameters_free(&ptr); }

std::shared_ptr<HLSVideoEngine::OwnedCodecParameters> HLSVideoEngine::OwnedCodecParameters::copying(
    const AVCodecParameters* source)
{
    AVCodecParameters* fresh = avcodec_parameters_alloc();
    if (!fresh)
        return nullptr;
    if (avcodec_parameters_copy(fresh, source) < 0) {
        avcodec_parameters_free(&fresh);
        return nullptr;
    }
    return std::make_shared<OwnedCodecParameters>(fresh);
}

std::shared_ptr<HLSVideoEngine> HLSVideoEngine::create(Options options)
{
    return std::shared_ptr<HLSVideoEngine>(new HLSVideoEngine(std::move(options)));
}

HLSVideoEngine::HLSVideoEngine(Options options)
    : _options(std::move(options)), _forwardWindowSegments(forwardWindow(_options.forwardWindowSegments)),
      _ledger(_options.retentionClaims ? _options.retentionClaims : RetentionClaims::shared())
{
    _preopenedDemuxer = _options.preopenedDemuxer;
}

HLSVideoEngine::~HLSVideoEngine() { stop(SessionCacheCleanupReason::sessionStopped); }

std::string HLSVideoEngine::prepareAndServe(bool panelIsInHDRMode)
{
    prepare();
    return serve(panelIsInHDRMode);
}

std::string HLSVideoEngine::serve(bool panelIsInHDRMode)
{
    if (!_preparedServe)
        throw HLSVideoEngineError::openFailed("serve() without a prepared session");
    _preparedServe = false;
    if (!_yieldsStills)
        log("[HLSVideoEngine] Dolby Vision Profile 5 / 10.0 stills are not built in (DolbyVisionStillReshaping trait "
            "off): no scrub thumbnails or I-frame stills; scrub previews and the held picture go through the system "
            "compositor");
    // The I-frame playlist is not offered by this engine: its verdict is always "not requested".
    const bool hdr = _videoRange != HLSVideoRange::sdr;
    const bool hdrOut = _options.displaySupportsHDR || panelIsInHDRMode;
    bool master = false;
    if (_options.keepsMediaPlaylistRoute)
        master = false;
    else if (hdr)
        master = _frameRate.has_value() && hdrOut;
    else
        master = _audioLanguage.has_value() || _audioIsAtmosStreamCopy || (_options.dvModeAvailable && hdrOut);
    std::shared_ptr<HLSLocalServer> server;
    {
        std::lock_guard guard(_restartLock);
        server = _server;
    }
    const auto url = !server ? std::nullopt : master ? server->playbackURL() : server->mediaPlaylistURL();
    if (!url) {
        stop(SessionCacheCleanupReason::loadFailed);
        throw HLSVideoEngineError::openFailed("server URL not ready");
    }
    _servingMasterPlaylist = master;
    auto flag = [](bool value) { return value ? "true" : "false"; };
    EngineLog::log("[HLSVideoEngine] serving on " + *url + " (dvModeAvailable=" + flag(_options.dvModeAvailable) +
                   " effectiveDvMode=" + flag(_options.dvModeAvailable) + " panelIsHDR=" + flag(panelIsInHDRMode) +
                   " displaySupportsHDR=" + flag(_options.displaySupportsHDR) + " matchContent=false sourceIsHDR=" +
                   flag(hdr || _options.dvModeAvailable) + " useMaster=" + flag(master) + " videoRange=" +
                   std::string(rawValue(_videoRange)) + " audioLang=" + _audioLanguage.value_or("none") + ")");
    return *url;
}

bool HLSVideoEngine::servingMasterPlaylist() const { return _servingMasterPlaylist; }

void HLSVideoEngine::stop(SessionCacheCleanupReason reason)
{
    _preparedServe = false;
    SessionTeardownTask task;
    task.reason = reason;
    task.statusCallback = _options.onSessionCacheStatusChanged;
    if (_options.requestedSessionCacheBudgetBytes && *_options.requestedSessionCacheBudgetBytes > 0)
        task.requestedBudgetBytes = _options.requestedSessionCacheBudgetBytes;
    std::shared_ptr<Demuxer> reopening;
    {
        std::lock_guard guard(_restartLock);
        ++_sessionEpoch;
        if (_retentionClaim) {
            _retentionClaim->release();
            _retentionClaim.reset();
        }
        task.producer = _producer;
        installProducer(nullptr);
        task.server = std::move(_server);
        task.cache = std::move(_cache);
        task.baseEffectiveBudgetBytes = _sessionCacheBaseEffectiveBytes;
        task.volumeSafetyLimitBytes = _sessionCacheVolumeSafetyLimitBytes;
        task.provider = std::move(_provider);
        task.demuxers = {std::move(_demuxer), std::move(_preopenedDemuxer)};
        task.demuxers.insert(task.demuxers.end(), _retiredDemuxers.begin(), _retiredDemuxers.end());
        _retiredDemuxers.clear();
        reopening = _restartReopenDemuxer;
        _savedVideoConfig.reset();
        _savedAudioConfig.reset();
        task.ownedValues.assign(_ownedCodecParams.begin(), _ownedCodecParams.end());
        _ownedCodecParams.clear();
        _segmentPlan.clear();
    }
    // Whoever is blocked gives up now: a restart's reopen, the pump, the provider's waiters and
    // every demuxer read.
    if (reopening)
        reopening->requestClose();
    if (task.producer)
        task.producer->requestStop();
    if (task.provider) {
        task.provider->cancelWaiters();
        task.provider->detachIFrameSource();
    }
    for (const auto& demuxer : task.demuxers)
        if (demuxer)
            demuxer->requestClose();
    SessionTeardownTask::start(std::move(task));
}

// --- producers ---

std::shared_ptr<HLSSegmentProducer> HLSVideoEngine::makeProducer(int i)
{
    std::shared_ptr<Demuxer> demuxer;
    std::shared_ptr<SegmentCache> cache;
    std::optional<HLSSegmentProducer::StreamConfig> video;
    std::optional<HLSSegmentProducer::AudioConfig> audio;
    SegmentPlan plan;
    {
        std::lock_guard guard(_restartLock);
        demuxer = _demuxer;
        cache = _cache;
        video = _savedVideoConfig;
        audio = _savedAudioConfig;
        plan = _segmentPlan;
    }
    if (!demuxer || !cache || !video)
        throw HLSVideoEngineError::notStarted();
    const int n = int(plan.size());
    const double tbs = _sourceVideoTbSeconds;
    HLSSegmentProducer::Inputs in;
    in.demuxer = demuxer;
    in.cache = cache;
    in.baseIndex = i;
    in.videoStreamIndex = _videoStreamIndex;
    in.videoConfig = *video;
    in.audioConfig = audio;
    int slice = 0;
    if (i > 0 && i < n) {
        const auto& segment = plan[size_t(i)];
        in.desiredFirstVideoTfdtPts = tbs > 0 ? int64_t(std::llround(segment.startSeconds / tbs))
                                              : segment.startPts - _firstKeyframePts;
        in.restartTargetVideoPts = segment.startPts;
        slice = i;
    } else if (i >= n) {
        slice = n;
    }
    if (audio && in.desiredFirstVideoTfdtPts != 0)
        in.desiredFirstAudioTfdtPts = av_rescale_q(in.desiredFirstVideoTfdtPts, video->timeBase, audio->sourceTimeBase);
    if (i < n) {
        for (int k = slice; k < n; ++k)
            in.segmentBoundaries.push_back(plan[size_t(k)].startPts);
        in.segmentBoundaries.push_back(plan.back().endPts);
    }
    for (size_t k = std::min<size_t>(size_t(i), _planKeyframeReachTicks.size()); k < _planKeyframeReachTicks.size(); ++k)
        in.boundaryReachTicks.push_back(std::max<int64_t>(0, _planKeyframeReachTicks[k]));
    in.planAnchorVideoPts = _firstKeyframePts;
    in.planBoundaryAxis = _planBoundaryAxis;
    in.boundaryClaimsRandomAccess = _planBoundariesClaimRandomAccess;
    in.sequentialOrigin = _options.sequentialOrigin;
    in.targetSegmentDurationSeconds = 4;
    in.bufferAheadSegments = _forwardWindowSegments;
    in.prefetchDiskBudgetBytes = _retentionBudgetBytes;
    in.servesSegmentsProgressively = _options.servesSegmentsProgressively;
    in.videoFallbackDurationPts = _videoFallbackDurationPts;
    in.audioFallbackDurationPts = _audioFallbackDurationPts;
    std::set<int32_t> kept{_videoStreamIndex};
    if (audio)
        kept.insert(audio->sourceStreamIndex);
    demuxer->keepOnlyStreams(kept, -1);
    in.epoch = nextProducerEpoch();
    auto producer = HLSSegmentProducer::make(in);
    std::string line = "[HLSSegmentProducer] init OK (baseIndex=" + std::to_string(i) +
                       ", segments=" + std::to_string(in.segmentBoundaries.empty() ? 0 : in.segmentBoundaries.size() - 1) +
                       ", targetDur=4.000s, srcVideoTb=" + std::to_string(video->timeBase.num) + "/" +
                       std::to_string(video->timeBase.den) + ")";
    if (audio)
        line += " audio=" + std::string(audio->bridge ? "bridge" : "stream-copy") + " inTb=" +
                std::to_string(audio->inputTimeBase.num) + "/" + std::to_string(audio->inputTimeBase.den);
    log(line);
    std::weak_ptr<HLSVideoEngine> weak = weak_from_this();
    std::weak_ptr<HLSSegmentProducer> weakProducer = producer;
    const uint64_t epoch = in.epoch;
    producer->onVideoShiftKnown = [weak, epoch](int64_t presented, int64_t start, int64_t carried) {
        if (auto engine = weak.lock())
            engine->recordVideoShift(presented, start, carried, epoch);
    };
    producer->onPumpFinished = [weak, weakProducer](HLSSegmentProducer::PumpExitReason reason) {
        if (auto engine = weak.lock())
            engine->producerFinished(weakProducer, reason);
    };
    return producer;
}

void HLSVideoEngine::installProducer(std::shared_ptr<HLSSegmentProducer> producer)
{
    _producer = std::move(producer);
    _installedProducerExit.reset();
    std::lock_guard guard(_anchorShiftLock);
    _installedProducerEpoch = _producer ? std::optional<uint64_t>(_producer->epoch()) : std::nullopt;
}

void HLSVideoEngine::producerFinished(const std::weak_ptr<HLSSegmentProducer>& producer,
                                      HLSSegmentProducer::PumpExitReason reason)
{
    const auto finished = producer.lock();
    bool configurationChanged = false;
    {
        std::lock_guard guard(_restartLock);
        if (!finished || finished != _producer)
            return;
        _installedProducerExit = reason;
        if (reason.kind == HLSSegmentProducer::PumpExitReason::Kind::videoConfigurationChanged) {
            _vodVideoConfigurationMismatch = std::make_pair(finished->epoch(), reason.summary);
            configurationChanged = true;
        }
    }
    if (configurationChanged && _options.onVODVideoConfigurationChanged)
        _options.onVODVideoConfigurationChanged(finished->epoch(), reason.summary);
}

std::optional<std::pair<uint64_t, std::string>> HLSVideoEngine::vodVideoConfigurationMismatch()
{
    std::lock_guard guard(_restartLock);
    return _vodVideoConfigurationMismatch;
}

void HLSVideoEngine::clearLiveOutageEndlistLatch()
{
    std::shared_ptr<VideoSegmentProvider> provider;
    {
        std::lock_guard guard(_restartLock);
        provider = _provider;
    }
    if (provider)
        provider->clearLiveOutageEndlistLatch();
}

void HLSVideoEngine::retireProducerCounters(const std::shared_ptr<HLSSegmentProducer>& producer)
{
    if (!producer)
        return;
    const int64_t bytes = producer->muxedBytes();
    const int64_t restarts = producer->restartCount();
    std::lock_guard guard(_retiredCounterLock);
    _retiredMuxedBytes += bytes;
    _retiredProducerRestarts += restarts;
}

void HLSVideoEngine::restartProducer(int index, bool authoritative)
{
    if (_options.sequentialOrigin) {
        log("[HLSVideoEngine] restart at idx=" + std::to_string(index) +
            " refused: a sequential origin can only be read from byte 0, so the reposition would mislabel content; "
            "surfacing source failure");
        surfaceSourceFailure(-5, "Source cannot be repositioned", "vodSourceFailed");
        return;
    }
    auto targetSeconds = [this](int i) -> std::optional<double> { // restartLock held
        if (i < 0 || i >= int(_segmentPlan.size()))
            return std::nullopt;
        return _segmentPlan[size_t(i)].startSeconds;
    };
    std::optional<double> target;
    {
        std::lock_guard guard(_restartLock);
        if (_restartInFlight) {
            if (authoritative) {
                _pendingRestart = index;
                _pendingRestartAuthoritative = true;
            } else if (!_pendingRestartAuthoritative) {
                _pendingRestart = index;
            }
            log("[HLSVideoEngine] restart at idx=" + std::to_string(index) + " coalesced behind in-flight restart");
            return;
        }
        _restartInFlight = true;
        target = targetSeconds(index);
    }
    if (_options.onSeekStateChanged)
        _options.onSeekStateChanged(true, target);
    performProducerRestart(index);
    int last = index;
    std::unique_lock guard(_restartLock);
    while (_pendingRestart && *_pendingRestart != last) {
        const int next = *_pendingRestart;
        _pendingRestart.reset();
        _pendingRestartAuthoritative = false;
        target = targetSeconds(next);
        guard.unlock();
        log("[HLSVideoEngine] coalesced restart advancing to settled target idx=" + std::to_string(next));
        if (_options.onSeekStateChanged)
            _options.onSeekStateChanged(true, target);
        performProducerRestart(next);
        guard.lock();
        last = next;
    }
    _pendingRestart.reset();
    _pendingRestartAuthoritative = false;
    _restartInFlight = false;
    guard.unlock();
    if (_options.onSeekStateChanged)
        _options.onSeekStateChanged(false, std::nullopt);
}

void HLSVideoEngine::surfaceSourceFailure(int32_t code, const std::string& message, const std::string& kind)
{
    std::shared_ptr<VideoSegmentProvider> provider;
    {
        std::lock_guard guard(_restartLock);
        provider = _provider;
    }
    if (provider)
        provider->abortSequentialStartup();
    if (_options.onVODSourceFailed)
        _options.onVODSourceFailed(code, message, kind);
}

void HLSVideoEngine::performProducerRestart(int index)
{
    std::lock_guard gate(_restartGate);
    std::shared_ptr<HLSSegmentProducer> old;
    std::shared_ptr<Demuxer> demuxer;
    uint64_t epoch0 = 0;
    int64_t startPts = 0;
    AVRational timeBase{1, 1000};
    {
        std::lock_guard guard(_restartLock);
        if (index < 0 || index >= int(_segmentPlan.size()) || !_demuxer)
            return;
        epoch0 = _sessionEpoch;
        old = _producer;
        installProducer(nullptr);
        startPts = _segmentPlan[size_t(index)].startPts;
        if (_savedVideoConfig)
            timeBase = _savedVideoConfig->timeBase;
        demuxer = _demuxer;
    }
    retireProducerCounters(old);
    const auto t0 = std::chrono::steady_clock::now();
    bool exited = true;
    if (old) {
        old->requestStop();
        exited = old->waitForFinish(5);
    }
    const double stopWaitMs = millisecondsSince(t0);
    double reopenMs = 0;
    if (!exited) {
        // The old pump is stuck in a read of the shared demuxer: a fresh one takes over and the
        // old one is closed under it.
        const auto t1 = std::chrono::steady_clock::now();
        if (auto fresh = reopenDemuxer(epoch0)) {
            std::lock_guard guard(_restartLock);
            if (_sessionEpoch == epoch0) {
                {
                    std::lock_guard retired(_retiredCounterLock);
                    _retiredDemuxerBytes += demuxer->bytesFetched();
                }
                _retiredDemuxers.push_back(demuxer);
                demuxer->requestClose();
                _demuxer = fresh;
                demuxer = fresh;
            }
        } else {
            log("[HLSVideoEngine] restart at idx=" + std::to_string(index) +
                ": old producer didn't exit within 5s, abandoning it (its in-flight read shares the demuxer and may "
                "consume the first post-seek packet; if the new session starts a GOP late, this is why)");
        }
        reopenMs = millisecondsSince(t1);
    }
    const auto t2 = std::chrono::steady_clock::now();
    if (!demuxer->seekForward(_videoStreamIndex, startPts))
        demuxer->seek(double(startPts) * timeBase.num / timeBase.den);
    const double seekMs = millisecondsSince(t2);
    const auto t3 = std::chrono::steady_clock::now();
    std::shared_ptr<HLSSegmentProducer> producer;
    try {
        producer = makeProducer(index);
    } catch (const std::exception& error) {
        log("[HLSVideoEngine] restart at idx=" + std::to_string(index) + ": producer build failed (" + error.what() + ")");
        return;
    }
    {
        std::lock_guard guard(_restartLock);
        if (_sessionEpoch != epoch0) {
            log("[HLSVideoEngine] restart at idx=" + std::to_string(index) + ": session stopped meanwhile");
            return;
        }
        installProducer(producer);
    }
    {
        std::lock_guard guard(_anchorShiftLock);
        if (_recutMark && _recutMark->index == index)
            _recutMark->producerEpoch = producer->epoch();
    }
    producer->startPump();
    log("[HLSVideoEngine] producer restarted at idx=" + std::to_string(index) + " (stopWait=" +
        std::to_string(int(stopWaitMs)) + "ms" + (exited ? "" : " reopen=" + std::to_string(int(reopenMs)) + "ms") +
        " seek=" + std::to_string(int(seekMs)) + "ms build=" + std::to_string(int(millisecondsSince(t3))) + "ms)");
}

std::shared_ptr<Demuxer> HLSVideoEngine::reopenDemuxer(uint64_t epoch)
{
    auto fresh = std::make_shared<Demuxer>();
    {
        std::lock_guard guard(_restartLock);
        if (_sessionEpoch != epoch)
            return nullptr;
        _restartReopenDemuxer = fresh;
    }
    bool opened = true;
    try {
        fresh->openURL(_options.sourceURL, _options.requestHeaders, DemuxerOpenProfile::restartReopen(), false);
    } catch (const std::exception& error) {
        log(std::string("[HLSVideoEngine] restart reopen failed (") + error.what() + ")");
        opened = false;
    }
    std::lock_guard guard(_restartLock);
    if (_restartReopenDemuxer == fresh)
        _restartReopenDemuxer.reset();
    return opened && _sessionEpoch == epoch ? fresh : nullptr;
}

// --- seek landing and reads ---

int HLSVideoEngine::segmentIndex(double seconds)
{
    std::lock_guard guard(_restartLock);
    return SegmentPlanBuilder::segmentIndex(_segmentPlan, seconds).value_or(0);
}

std::optional<double> HLSVideoEngine::segmentStartSeconds(int index)
{
    std::lock_guard guard(_restartLock);
    if (index < 0 || index >= int(_segmentPlan.size()))
        return std::nullopt;
    return _segmentPlan[size_t(index)].startSeconds;
}

double HLSVideoEngine::cachedSecondsAhead(double t)
{
    std::shared_ptr<SegmentCache> cache;
    {
        std::lock_guard guard(_restartLock);
        cache = _cache;
    }
    if (!cache)
        return 0;
    const int i = segmentIndex(t);
    int r = 0;
    {
        auto guard = cache->lock();
        const int c = i >= cache->fetchFloor() ? std::max(i, cache->currentTargetIndex()) : i;
        r = cache->storedRunEnd(c);
    }
    if (r < i)
        return 0;
    std::lock_guard guard(_restartLock);
    if (r < 0 || r >= int(_segmentPlan.size()))
        return 0;
    const auto& segment = _segmentPlan[size_t(r)];
    return std::max(0.0, segment.startSeconds + segment.durationSeconds - t);
}

std::optional<std::string> HLSVideoEngine::playbackURL()
{
    std::lock_guard guard(_restartLock);
    return _server ? _server->playbackURL() : std::nullopt;
}

std::optional<std::string> HLSVideoEngine::mediaPlaylistURL()
{
    std::lock_guard guard(_restartLock);
    return _server ? _server->mediaPlaylistURL() : std::nullopt;
}

bool HLSVideoEngine::hasServedMedia()
{
    std::lock_guard guard(_restartLock);
    return _server && _server->servedMediaBytes();
}

SegmentPlan HLSVideoEngine::segmentPlan()
{
    std::lock_guard guard(_restartLock);
    return _segmentPlan;
}

int64_t HLSVideoEngine::mediaFetchCount()
{
    std::lock_guard guard(_restartLock);
    return _provider ? int64_t(_provider->mediaFetchCount() + _provider->progressiveChunkCount()) : 0;
}

uint64_t HLSVideoEngine::sessionEpoch()
{
    std::lock_guard guard(_restartLock);
    return _sessionEpoch;
}

bool HLSVideoEngine::producerReachedEnd()
{
    std::lock_guard guard(_restartLock);
    return _installedProducerExit && _installedProducerExit->kind == HLSSegmentProducer::PumpExitReason::Kind::eof;
}

bool HLSVideoEngine::waitForProducer(double seconds)
{
    std::shared_ptr<HLSSegmentProducer> producer;
    {
        std::lock_guard guard(_restartLock);
        producer = _producer;
    }
    return producer && producer->waitForFinish(seconds);
}

// --- diagnostics ---

HLSVideoEngine::DiagnosticStats HLSVideoEngine::diagnosticStats()
{
    std::shared_ptr<HLSSegmentProducer> producer;
    std::shared_ptr<SegmentCache> cache;
    std::shared_ptr<HLSLocalServer> server;
    std::shared_ptr<Demuxer> demuxer;
    {
        std::lock_guard guard(_restartLock);
        producer = _producer;
        cache = _cache;
        server = _server;
        demuxer = _demuxer;
    }
    DiagnosticStats stats;
    if (demuxer)
        stats.avioBytesFetched = demuxer->bytesFetched();
    if (cache) {
        auto guard = cache->lock();
        stats.segmentCacheCount = int64_t(cache->entryCount());
    }
    if (cache)
        stats.segmentCacheBytes = cache->totalBytes();
    if (producer) {
        stats.producerPacketsWritten = producer->packetsWritten();
        stats.muxerLifetimeFragmentBytes = producer->muxedBytes();
        stats.producerRestartCount = producer->restartCount();
        stats.lastAVGapMs = double(producer->lastAVGapMs());
    }
    if (server) {
        stats.serverConnectionCount = int64_t(server->connectionCount());
        stats.serverLifetimeBytesSent = server->lifetimeBytesSent();
        stats.serverSendfileBytesSent = server->lifetimeSendfileBytes();
        stats.serverRequestCount = server->requestCount();
    }
    const auto census = PacketCensus::counts();
    stats.packetsAlive = census.alive();
    stats.packetsTotalAllocs = PacketCensus::counts().allocated;
    return stats;
}

int64_t HLSVideoEngine::demuxerBytesRead()
{
    std::shared_ptr<Demuxer> demuxer;
    {
        std::lock_guard guard(_restartLock);
        demuxer = _demuxer;
    }
    const int64_t current = demuxer ? demuxer->bytesFetched() : 0;
    std::lock_guard guard(_retiredCounterLock);
    return current + _retiredDemuxerBytes;
}

int64_t HLSVideoEngine::producerTotal(const std::function<int64_t(HLSSegmentProducer&)>& counter, const int64_t& retired)
{
    std::shared_ptr<HLSSegmentProducer> producer;
    {
        std::lock_guard guard(_restartLock);
        producer = _producer;
    }
    const int64_t current = producer ? counter(*producer) : 0;
    std::lock_guard guard(_retiredCounterLock);
    return current + retired;
}

int64_t HLSVideoEngine::producerRestartCount()
{
    return producerTotal([](HLSSegmentProducer& p) { return int64_t(p.restartCount()); }, _retiredProducerRestarts);
}

int64_t HLSVideoEngine::muxedBytes()
{
    return producerTotal([](HLSSegmentProducer& p) { return p.muxedBytes(); }, _retiredMuxedBytes);
}

SessionCacheStatus HLSVideoEngine::sessionCacheStatus()
{
    std::shared_ptr<SegmentCache> cache;
    int64_t baseEffective = 0;
    std::optional<int64_t> safetyLimit;
    {
        std::lock_guard guard(_restartLock);
        cache = _cache;
        baseEffective = _sessionCacheBaseEffectiveBytes;
        safetyLimit = _sessionCacheVolumeSafetyLimitBytes;
    }
    std::optional<int64_t> requested = _options.requestedSessionCacheBudgetBytes;
    if (requested && *requested < 0)
        requested = 0;
    if (cache)
        return cache->residencySnapshot(SessionCacheRoute::loopbackFMP4, requested, safetyLimit, baseEffective,
                                        SessionCacheCapability::active);
    SessionCacheStatus status;
    status.route = SessionCacheRoute::loopbackFMP4;
    status.capability = "inactive";
    status.requestedBudgetBytes = requested;
    status.volumeSafetyLimitBytes = safetyLimit;
    status.baseEffectiveBudgetBytes = baseEffective;
    status.effectiveBudgetBytes = baseEffective;
    status.forwardWindowSegments = _forwardWindowSegments;
    status.backwardWindowSegments = 20;
    return status;
}

} // namespace nimbra
