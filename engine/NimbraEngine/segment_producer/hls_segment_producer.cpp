#include "segment_producer/hls_segment_producer.h"

#include "diagnostics/engine_log.h"
#include "platform/thread_name.h"
#include "segment_producer/producer_timing.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <pthread.h>

#include <stdexcept>

namespace nimbra {

namespace {
constexpr size_t kPumpStackBytes = 1048576;
constexpr const char* kPumpThreadName = "NimbraEngine.HLSSegmentProducer.pump";

std::vector<int64_t> relativeBoundaries(const std::vector<int64_t>& boundaries, int64_t anchor)
{
    std::vector<int64_t> out;
    out.reserve(boundaries.size());
    for (int64_t b : boundaries)
        out.push_back(producer_timing::subtract(b, anchor));
    return out;
}

std::vector<int64_t> clampedReach(std::vector<int64_t> reach)
{
    for (int64_t& r : reach)
        r = std::max<int64_t>(r, 0);
    return reach;
}

bool capturesPrimeFrames(const std::optional<HLSSegmentProducer::AudioConfig>& audio)
{
    if (!audio || !audio->codecpar)
        return false;
    const AVCodecID id = audio->codecpar->codec_id;
    return id == AV_CODEC_ID_AC3 || id == AV_CODEC_ID_EAC3 || id == AV_CODEC_ID_TRUEHD;
}
} // namespace

std::string HLSSegmentProducer::PumpExitReason::text() const
{
    switch (kind) {
    case Kind::readError: return "readError(" + std::to_string(code) + ")";
    case Kind::videoConfigurationChanged: return "videoConfigurationChanged";
    case Kind::eof: return "eof";
    case Kind::stopRequested: return "stopRequested";
    case Kind::muxerFailed: return "muxerFailed";
    case Kind::needsAudioSampleEntryPrime: return "needsAudioSampleEntryPrime";
    case Kind::keyframeStarvation: return "keyframeStarvation";
    case Kind::sourceReplay: return "sourceReplay";
    case Kind::segmentStall: return "segmentStall";
    case Kind::backpressureWedge: return "backpressureWedge";
    }
    return "unknown";
}

std::shared_ptr<HLSSegmentProducer> HLSSegmentProducer::make(Inputs inputs)
{
    if (!inputs.demuxer || !inputs.cache || !inputs.videoConfig.codecpar)
        throw std::invalid_argument("HLSSegmentProducer needs a demuxer, a segment cache and video codec parameters");
    return std::shared_ptr<HLSSegmentProducer>(new HLSSegmentProducer(std::move(inputs)));
}

HLSSegmentProducer::HLSSegmentProducer(Inputs inputs)
    : _in(std::move(inputs)),
      _clock(_in.clock ? _in.clock : EngineClock::shared()),
      _sourceVideoTimeBase(_in.videoConfig.timeBase),
      _foldsSequentialTimeline(!_in.isLive && _in.sequentialOrigin),
      _capturesAudioPrimeFrames(capturesPrimeFrames(_in.audioConfig)),
      _finishCondition(_clock),
      _videoStreamIndex(_in.videoStreamIndex),
      _effectiveGateTargetPts(_in.restartTargetVideoPts),
      _gateProvenEmptyFromPts(_in.restartTargetVideoPts),
      _vodCutter(relativeBoundaries(_in.segmentBoundaries, _in.planAnchorVideoPts), _in.baseIndex,
                 clampedReach(_in.boundaryReachTicks)),
      _liveCurrentSegmentIndex(_in.baseIndex),
      _audioMoovPrimeFrame(_in.audioMoovPrimeFrame)
{
    if (_in.isLive)
        _in.videoConfig.frameGrid.reset();
    if (_in.sideAudioDemuxer && _in.sideAudioStartPts != kNoTimestamp)
        _packedSideAudioNextPts = _in.sideAudioStartPts;
    _in.sideAudioFallbackDurationPts = std::max<int64_t>(_in.sideAudioFallbackDurationPts, 1);
    // A live H.264 stream framed as Annex B (no avcC record) carries its parameter sets in band:
    // the gate waits for a keyframe that brings them, and changes of them re-initialise.
    const AVCodecParameters* video = _in.videoConfig.codecpar;
    const bool lengthPrefixed = video->extradata_size > 0 && video->extradata[0] == 1;
    _liveH264AnnexBJoin = _in.isLive && video->codec_id == AV_CODEC_ID_H264 && !lengthPrefixed;
    // The packets are length-prefixed when the stream's own record is; the init segment carries
    // the override's parameter sets when there is one.
    if (!_in.isLive && video->codec_id == AV_CODEC_ID_H264 && lengthPrefixed) {
        const std::span<const uint8_t> record =
            _in.videoConfig.extradataOverride
                ? std::span<const uint8_t>(*_in.videoConfig.extradataOverride)
                : std::span<const uint8_t>(video->extradata, size_t(std::max(video->extradata_size, 0)));
        _vodH264Configuration = H264InitConfigurationCheck::fromRecord(record);
    }

    _videoFallbackDurationPts = _in.videoFallbackDurationPts;
    if (_videoFallbackDurationPts <= 0) {
        _videoFallbackDurationPts = 1;
        if (AVStream* stream = _in.demuxer->stream(_videoStreamIndex)) {
            AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0 && producer_timing::isValid(_sourceVideoTimeBase))
                _videoFallbackDurationPts = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), _sourceVideoTimeBase));
        }
    }
    _audioFallbackDurationPts = _in.audioFallbackDurationPts;
    if (_audioFallbackDurationPts <= 0) {
        _audioFallbackDurationPts = 1;
        if (_in.audioConfig && _in.audioConfig->codecpar) {
            const AVCodecParameters* par = _in.audioConfig->codecpar;
            const int frame = par->frame_size > 0 ? par->frame_size : 1024;
            if (par->sample_rate > 0 && producer_timing::isValid(_in.audioConfig->sourceTimeBase))
                _audioFallbackDurationPts = std::max<int64_t>(
                    1, av_rescale_q(frame, AVRational{1, par->sample_rate}, _in.audioConfig->sourceTimeBase));
        }
    }

    log("[HLSSegmentProducer] init OK (baseIndex=" + std::to_string(_in.baseIndex) +
        ", boundaries=" + std::to_string(_in.segmentBoundaries.size()) + ", live=" + (_in.isLive ? "true" : "false") +
        ", audio=" + (_in.audioConfig ? (_in.audioConfig->bridge ? "bridged" : "copy") : "none") +
        ", restartTarget=" + std::to_string(_in.restartTargetVideoPts) + ", epoch=" + std::to_string(_in.epoch) + ")");
}

HLSSegmentProducer::~HLSSegmentProducer()
{
    if (_currentMuxer) {
        if (_in.isLive)
            finalizeCurrentSegment();
        else
            discardPartialSegment();
    }
}

void HLSSegmentProducer::log(const std::string& line, bool verbose) const
{
    EngineLog::log(line, EngineLog::Category::session, verbose ? EngineLog::Level::verbose : EngineLog::Level::info);
}

bool HLSSegmentProducer::stopRequested()
{
    std::lock_guard guard(_stateLock);
    return _shouldStop;
}

double HLSSegmentProducer::sourceSecondsPerTick() const
{
    return producer_timing::secondsPerTick(_sourceVideoTimeBase);
}

void HLSSegmentProducer::startPump()
{
    {
        std::lock_guard guard(_stateLock);
        if (_pumpStarted)
            return;
        _pumpStarted = true;
    }
    auto* weak = new std::weak_ptr<HLSSegmentProducer>(weak_from_this());
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kPumpStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, &HLSSegmentProducer::pumpThreadMain, weak);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        delete weak;
        log("[HLSSegmentProducer] pump thread could not start (" + std::to_string(started) + ")");
        finishPump(PumpExitReason::of(PumpExitReason::Kind::stopRequested), 0, 0, now());
    }
}

void* HLSSegmentProducer::pumpThreadMain(void* argument)
{
    std::unique_ptr<std::weak_ptr<HLSSegmentProducer>> weak(static_cast<std::weak_ptr<HLSSegmentProducer>*>(argument));
    setCurrentThreadName(kPumpThreadName);
    if (std::shared_ptr<HLSSegmentProducer> producer = weak->lock())
        producer->runPump();
    return nullptr;
}

void HLSSegmentProducer::requestStop()
{
    {
        std::lock_guard guard(_stateLock);
        _shouldStop = true;
    }
    // A pump waiting in a demuxer read ends with the read; the cache's waiters are woken by
    // the owner's stop path.
}

bool HLSSegmentProducer::waitForFinish(double seconds)
{
    std::unique_lock guard(_finishCondition.mutex());
    const auto deadline = _finishCondition.deadlineAfter(seconds);
    while (!_didFinishFlag)
        if (!_finishCondition.waitUntil(guard, deadline))
            return _didFinishFlag;
    return true;
}

bool HLSSegmentProducer::didFinish()
{
    std::lock_guard guard(_finishCondition.mutex());
    return _didFinishFlag;
}

int64_t HLSSegmentProducer::packetsWritten()
{
    std::lock_guard guard(_packetCounterLock);
    return _packetsWrittenCount;
}

int HLSSegmentProducer::restartCount()
{
    std::lock_guard guard(_packetCounterLock);
    return _restartCount;
}

bool HLSSegmentProducer::videoGateOpened()
{
    std::lock_guard guard(_packetCounterLock);
    return _videoGateOpened;
}

int64_t HLSSegmentProducer::lastAVGapMs()
{
    std::lock_guard guard(_packetCounterLock);
    return _lastAVGapMs;
}

int64_t HLSSegmentProducer::lastPregateDroppedKeyframePts()
{
    std::lock_guard guard(_packetCounterLock);
    return _lastPregateDroppedKeyframePts;
}

int64_t HLSSegmentProducer::starvedVideoDrops()
{
    std::lock_guard guard(_packetCounterLock);
    return _starvedVideoDrops;
}

int64_t HLSSegmentProducer::muxedBytes()
{
    std::lock_guard guard(_stateLock);
    return _retiredMuxerBytes + (_currentMuxer ? _currentMuxer->byteCounter().lifetimeFragmentBytes : 0);
}

bool HLSSegmentProducer::audioMoovPrimeUnobtainable()
{
    std::lock_guard guard(_stateLock);
    return _audioMoovPrimeUnobtainable;
}

std::optional<std::vector<uint8_t>> HLSSegmentProducer::capturedAudioMoovPrimeFrame()
{
    std::lock_guard guard(_stateLock);
    return _capturedAudioMoovPrimeFrame;
}

} // namespace nimbra
