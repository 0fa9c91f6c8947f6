// The video and audio gates, leading pictures, live presentation-time discontinuities, and the
// re-aim of a gate whose boundary holds no random-access point.
#include "segment_producer/hls_segment_producer.h"

#include "bitstream/h264_parameter_sets.h"
#include "diagnostics/engine_log.h"
#include "segment_producer/producer_timing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

namespace nimbra {

namespace pt = producer_timing;

namespace {
constexpr double kBackoffSeconds[] = {4, 8, 12, 16, 20, 24, 28, 32};
constexpr int kBackoffSteps = 8;
constexpr auto kLiveKeyframeWait = std::chrono::seconds(15);
constexpr auto kLiveAudioWait = std::chrono::seconds(5);

int64_t keyTime(const AVPacket* packet)
{
    return packet->pts != kNoTimestamp ? packet->pts : packet->dts;
}
} // namespace

std::variant<HLSSegmentProducer::GateVerdict, HLSSegmentProducer::PumpExitReason>
HLSSegmentProducer::videoGate(AVPacket* packet)
{
    const bool keyframe = packet->flags & AV_PKT_FLAG_KEY;
    const int64_t key = keyTime(packet);
    const bool validTimeBase = pt::isValid(_sourceVideoTimeBase);

    int64_t reach = 0;
    if (keyframe && !_in.isLive && _effectiveGateTargetPts == _in.restartTargetVideoPts &&
        !_vodCutter.reachTicks.empty())
        reach = _vodCutter.reachTicks.front();
    bool passes;
    if (_effectiveGateTargetPts == kNoTimestamp)
        passes = true;
    else if (key == kNoTimestamp)
        passes = false;
    else
        passes = pt::add(key, std::max<int64_t>(reach, 0)) >= _effectiveGateTargetPts;

    bool droppedKeyframe = false;
    std::optional<PendingVideoConfig> joined;
    if (keyframe && passes && _liveH264AnnexBJoin) {
        joined = adProgramVideoConfig(packet, true);
        if (!joined)
            passes = false;
    }
    const bool awaitingParameterSets = keyframe && !passes && _liveH264AnnexBJoin && key != kNoTimestamp &&
                                       (_effectiveGateTargetPts == kNoTimestamp || key >= _effectiveGateTargetPts);
    if (keyframe && passes) {
        // Back-off: the first keyframe presents too far behind the restart target.
        if (validTimeBase && _in.restartTargetVideoPts != kNoTimestamp && key != kNoTimestamp &&
            _gateBackoffAttempts < kBackoffSteps) {
            int64_t frame = std::max<int64_t>(_videoFallbackDurationPts, 0);
            if (_in.planBoundaryAxis == PlanBoundaryAxis::decode)
                frame *= std::max(_in.videoConfig.codecpar->video_delay, 0) + 1;
            const int64_t tolerance = std::max(pt::ticksIn(0.5, _sourceVideoTimeBase).value_or(0), frame);
            if (pt::add(_in.restartTargetVideoPts, tolerance) < key &&
                reaimGate("its first sync sample presents " +
                          pt::decimals(double(pt::subtract(key, _in.restartTargetVideoPts)) * sourceSecondsPerTick(), 2) +
                          "s later"))
                return GateVerdict::drop;
        }
        if (joined && (_in.videoConfig.codecpar->width == 0 || _in.videoConfig.codecpar->height == 0)) {
            _pendingJoinVideoConfig = joined;
            log("[HLSSegmentProducer] live join: reconstructed video config " + std::to_string(joined->width) + "x" +
                std::to_string(joined->height) + " from in-band SPS/PPS (probe codecpar was 0x0)");
        }
        _firstActualVideoDts = packet->dts;
        {
            std::lock_guard guard(_packetCounterLock);
            _videoGateOpened = true;
        }
        _firstActualVideoPts = key;
        if (_in.isLive && !_lastLiveSegmentFinalizeAt)
            noteLiveSegmentFinalized();
        int64_t pinned = _in.desiredFirstVideoTfdtPts;
        pinned = std::min(pinned, pt::subtract(_firstActualVideoDts, _in.planAnchorVideoPts));
        pinned = std::max<int64_t>(pinned, 0);
        _videoShiftPts = pt::subtract(_firstActualVideoDts, pinned);
        if (_audioWaitForVideo && _in.audioConfig) {
            _restartTargetAudioDts = pt::rescale(_firstActualVideoDts, _sourceVideoTimeBase, _in.audioConfig->sourceTimeBase);
            _audioWaitForVideo = false;
        }
        const int64_t presentedShift =
            _firstActualVideoPts != kNoTimestamp ? pt::subtract(_firstActualVideoPts, _in.desiredFirstVideoTfdtPts) : 0;
        std::string line = "[HLSSegmentProducer] video gate open: actual=" + std::to_string(_firstActualVideoDts) +
                           " anchorPts=" + std::to_string(_firstActualVideoPts) +
                           " target=" + std::to_string(_in.restartTargetVideoPts) + " ";
        if (_effectiveGateTargetPts != _in.restartTargetVideoPts)
            line += "reaimedTo=" + std::to_string(_effectiveGateTargetPts) + " ";
        line += "desired=" + std::to_string(_in.desiredFirstVideoTfdtPts) + " ";
        if (pinned != _in.desiredFirstVideoTfdtPts)
            line += "pinnedTo=" + std::to_string(pinned) + " ";
        line += "shift=" + std::to_string(_videoShiftPts) + " ";
        if (presentedShift != _videoShiftPts)
            line += "presentedShift=" + std::to_string(presentedShift) + " ";
        if (pt::subtract(_firstActualVideoPts, _firstActualVideoDts) >= 1)
            line += "lead=" + std::to_string(pt::subtract(_firstActualVideoPts, _firstActualVideoDts)) + " ";
        line += "videoPID=" + std::to_string(_videoStreamIndex) +
                " reconstructed=" + (_pendingJoinVideoConfig ? "true" : "false");
        log(line);
        if (onVideoShiftKnown)
            onVideoShiftKnown(presentedShift, _in.desiredFirstVideoTfdtPts, _videoShiftPts);
        if (joined)
            _activeMuxerVideoExtradata = joined->extradata;
        return GateVerdict::pass;
    }
    if (keyframe) {
        droppedKeyframe = true;
    } else {
        int64_t lastDroppedKey;
        {
            std::lock_guard guard(_packetCounterLock);
            lastDroppedKey = _lastPregateDroppedKeyframePts;
        }
        if (validTimeBase && _gateProvenEmptyFromPts != kNoTimestamp && key != kNoTimestamp &&
            lastDroppedKey == kNoTimestamp) {
            const int64_t oneSecond = pt::ticksIn(1.0, _sourceVideoTimeBase).value_or(0);
            if ((key == _gateProvenEmptyFromPts || key >= pt::add(_gateProvenEmptyFromPts, oneSecond)) &&
                reaimGate("no sync sample covers it"))
                return GateVerdict::drop;
        }
    }
    if (droppedKeyframe) {
        if (key != kNoTimestamp) {
            std::lock_guard guard(_packetCounterLock);
            _lastPregateDroppedKeyframePts = _lastPregateDroppedKeyframePts == kNoTimestamp
                                                 ? key
                                                 : std::max(_lastPregateDroppedKeyframePts, key);
        }
        _pregateKeyDropCount += 1;
    }
    _pregateVideoDropCount += 1;
    if (_pregateVideoDropCount == 1)
        _pregateWaitStart = now();
    if (_pregateVideoDropCount - _lastPregateVideoLog > 199) {
        _lastPregateVideoLog = _pregateVideoDropCount;
        const char* what = awaitingParameterSets ? "SPS/PPS + entry-point access unit" : "video keyframe";
        std::string line = "[HLSSegmentProducer] still waiting for " + std::string(what) + ": dropped=" +
                           std::to_string(_pregateVideoDropCount) + " (keyframes=" +
                           std::to_string(_pregateKeyDropCount) + ") lastDts=" + std::to_string(packet->dts) +
                           " lastPts=" + std::to_string(packet->pts) + " isKey=" + (keyframe ? "true" : "false") +
                           " target=" + std::to_string(_effectiveGateTargetPts);
        if (_effectiveGateTargetPts != _in.restartTargetVideoPts)
            line += " (re-aimed from boundary " + std::to_string(_in.restartTargetVideoPts) + ")";
        log(line + " baseIndex=" + std::to_string(_in.baseIndex));
    }
    if (_in.isLive && _pregateWaitStart && now() - *_pregateWaitStart > kLiveKeyframeWait) {
        log("[HLSSegmentProducer] live keyframe gate timed out after 15s (dropped=" +
            std::to_string(_pregateVideoDropCount) + ", keyframes=" + std::to_string(_pregateKeyDropCount) +
            "); exiting pump for reopen");
        {
            std::lock_guard guard(_packetCounterLock);
            _starvedVideoDrops = _pregateVideoDropCount;
        }
        return PumpExitReason::of(PumpExitReason::Kind::keyframeStarvation);
    }
    return GateVerdict::drop;
}

HLSSegmentProducer::GateVerdict HLSSegmentProducer::videoAfterGate(AVPacket* packet)
{
    if (_firstActualVideoPts != kNoTimestamp && packet->pts != kNoTimestamp && packet->pts < _firstActualVideoPts) {
        if (!_loggedFirstLeadingDrop) {
            _loggedFirstLeadingDrop = true;
            log("[HLSSegmentProducer] drop pre-keyframe leading B-frame: pts=" + std::to_string(packet->pts) +
                " dts=" + std::to_string(packet->dts) + " anchor=" + std::to_string(_firstActualVideoPts) +
                " (open-GOP RASL)");
        }
        return GateVerdict::drop;
    }
    if ((packet->flags & AV_PKT_FLAG_KEY) && _liveH264AnnexBJoin && !_pendingVideoProgramSwitch &&
        _activeMuxerVideoExtradata) {
        std::optional<PendingVideoConfig> config = adProgramVideoConfig(packet, false);
        if (config && config->extradata != *_activeMuxerVideoExtradata) {
            _samePIDReinitCount += 1;
            log("[HLSSegmentProducer] same-PID in-band parameter-set change #" + std::to_string(_samePIDReinitCount) +
                " on video PID stream=" + std::to_string(_videoStreamIndex) + " (" + std::to_string(config->width) +
                "x" + std::to_string(config->height) + ", " + std::to_string(_activeMuxerVideoExtradata->size()) +
                "->" + std::to_string(config->extradata.size()) +
                " B SPS/PPS); forcing a discontinuity cut + versioned init so the new avcC matches the slices");
            _pendingDiscontinuityFlag = _pendingForceCutFlag = _pendingVideoProgramSwitch = true;
            _pendingReinitIsAdCreative = false;
            _activeMuxerVideoExtradata = config->extradata;
            _pendingAdVideoConfig = std::move(config);
        }
    }
    return GateVerdict::pass;
}

std::optional<HLSSegmentProducer::PendingVideoConfig>
HLSSegmentProducer::adProgramVideoConfig(const AVPacket* packet, bool requireRandomAccess)
{
    if (!packet->data || packet->size <= 0)
        return std::nullopt;
    const auto sets = H264ConfigurationTracker::parameterSets(packet->data, size_t(packet->size));
    if (!sets)
        return std::nullopt;
    const auto size = h264SPSPictureSize(sets->sps);
    if (!size || size->width <= 0 || size->height <= 0)
        return std::nullopt;
    if (requireRandomAccess && !h264AnnexBRandomAccess(packet->data, size_t(packet->size)))
        return std::nullopt;
    PendingVideoConfig config{size->width, size->height, {}};
    const uint8_t startCode[] = {0, 0, 0, 1};
    config.extradata.insert(config.extradata.end(), startCode, startCode + 4);
    config.extradata.insert(config.extradata.end(), sets->sps.begin(), sets->sps.end());
    config.extradata.insert(config.extradata.end(), startCode, startCode + 4);
    config.extradata.insert(config.extradata.end(), sets->pps.begin(), sets->pps.end());
    return config;
}

bool HLSSegmentProducer::routeProgramSwitch(AVPacket* packet)
{
    const int32_t s = packet->stream_index;
    const int32_t audioIndex = _in.audioConfig ? _in.audioConfig->sourceStreamIndex : -1;
    if (!_in.isLive || _in.sideAudioDemuxer || s == _videoStreamIndex || s == audioIndex ||
        !_in.demuxer->isVideoStream(s))
        return false;
    std::optional<PendingVideoConfig> config = adProgramVideoConfig(packet, false);
    if (!config)
        return false;
    log("[HLSSegmentProducer] SSAI video program switch: videoStreamIndex " + std::to_string(_videoStreamIndex) +
        " \u2192 " + std::to_string(s) + " (ad/program " + std::to_string(config->width) + "x" +
        std::to_string(config->height) + " on a new video PID)");
    _videoStreamIndex = s;
    _lastSeenVideoExtradata.reset();
    _pendingVideoProgramSwitch = true;
    _pendingReinitIsAdCreative = true;
    _activeMuxerVideoExtradata = config->extradata;
    _pendingAdVideoConfig = std::move(config);
    if (_lastLiveSegmentFinalizeAt)
        noteLiveSegmentFinalized();
    return true;
}

HLSSegmentProducer::GateVerdict HLSSegmentProducer::audioGate(AVPacket* packet)
{
    if (_audioWaitForVideo) {
        _pregateAudioDropCount += 1;
        if (_pregateAudioDropCount - _lastPregateAudioLog > 199) {
            _lastPregateAudioLog = _pregateAudioDropCount;
            log("[HLSSegmentProducer] audio waiting for video gate: dropped=" + std::to_string(_pregateAudioDropCount) +
                " lastDts=" + std::to_string(packet->dts) + " baseIndex=" + std::to_string(_in.baseIndex));
        }
        return GateVerdict::drop;
    }
    if (_firstActualAudioDts != kNoTimestamp)
        return GateVerdict::pass;
    bool open = _restartTargetAudioDts == kNoTimestamp ||
                (packet->dts != kNoTimestamp && packet->dts >= _restartTargetAudioDts);
    if (!open && _in.isLive) {
        if (!_audioGateWaitStart)
            _audioGateWaitStart = now();
        if (now() - *_audioGateWaitStart > kLiveAudioWait && packet->dts != kNoTimestamp) {
            log("[HLSSegmentProducer] live audio gate timed out after 5s (dropped=" +
                std::to_string(_pregateAudioDropCount) + " dts=" + std::to_string(packet->dts) +
                " target=" + std::to_string(_restartTargetAudioDts) + "); accepting current packet");
            open = true;
        }
    }
    if (!open) {
        _pregateAudioDropCount += 1;
        if (_pregateAudioDropCount - _lastPregateAudioLog > 199) {
            _lastPregateAudioLog = _pregateAudioDropCount;
            log("[HLSSegmentProducer] audio waiting for target dts: dropped=" + std::to_string(_pregateAudioDropCount) +
                " lastDts=" + std::to_string(packet->dts) + " target=" + std::to_string(_restartTargetAudioDts) +
                " baseIndex=" + std::to_string(_in.baseIndex));
        }
        return GateVerdict::drop;
    }

    const AVRational audioTb = _in.audioConfig ? _in.audioConfig->sourceTimeBase : AVRational{1, 1000};
    _firstActualAudioDts = packet->dts;
    _audioShiftPts = pt::rescale(_videoShiftPts, _sourceVideoTimeBase, audioTb);
    int64_t gap = 0;
    if (_in.restartTargetVideoPts == kNoTimestamp)
        _pendingAudioInheritSeamOut.reset();
    else if (_restartTargetAudioDts != kNoTimestamp)
        gap = pt::subtract(_firstActualAudioDts, _restartTargetAudioDts);
    const double gapMs = audioTb.den >= 1 ? double(gap) * audioTb.num * 1000.0 / audioTb.den : 0.0;
    {
        std::lock_guard guard(_packetCounterLock);
        _lastAVGapMs = int64_t(gapMs);
    }
    log("[HLSSegmentProducer] audio gate open: actual=" + std::to_string(_firstActualAudioDts) +
        " target=" + std::to_string(_restartTargetAudioDts) + " desired=" + std::to_string(_in.desiredFirstAudioTfdtPts) +
        " shift=" + std::to_string(_audioShiftPts) + " gapMs=" + pt::decimals(gapMs, 1));
    if (std::fabs(gapMs) > 50)
        log("[HLSSegmentProducer] WARNING: audio gate opened " + pt::decimals(gapMs, 1) +
            " ms after video gate (baseIndex=" + std::to_string(_in.baseIndex) + "). Audio content for seg-" +
            std::to_string(_in.baseIndex) +
            "'s first video frame is offset from the video by this much, expect A/V drift to be audible.");
    return GateVerdict::pass;
}

void HLSSegmentProducer::noteLivePtsDiscontinuity(const AVPacket* packet)
{
    if (packet->pts == kNoTimestamp)
        return;
    if (_lastRawVideoPts != kNoTimestamp) {
        const int64_t delta = pt::subtract(packet->pts, _lastRawVideoPts);
        const double seconds = double(delta) * sourceSecondsPerTick();
        if (std::fabs(seconds) >= 10.0) {
            _pendingDiscontinuityFlag = true;
            _pendingForceCutFlag = true;
            if (!_loggedFirstDiscontinuity) {
                _loggedFirstDiscontinuity = true;
                log("[HLSSegmentProducer] live PTS discontinuity detected: prevRawPts=" +
                    std::to_string(_lastRawVideoPts) + " rawPts=" + std::to_string(packet->pts) +
                    " delta=" + pt::decimals(seconds, 2) + "s (threshold=10.0s); next segment will carry "
                                                          "#EXT-X-DISCONTINUITY");
            }
        }
    }
    _lastRawVideoPts = packet->pts;
}

bool HLSSegmentProducer::reaimGate(const std::string& reason)
{
    const int k = _gateBackoffAttempts;
    if (!_in.boundaryClaimsRandomAccess || _in.isLive || _in.restartTargetVideoPts == kNoTimestamp ||
        !pt::isValid(_sourceVideoTimeBase) || k > kBackoffSteps - 1 || _in.sideAudioDemuxer)
        return false;
    const double backoff = kBackoffSeconds[k];
    const int64_t ticks = pt::ticksIn(backoff, _sourceVideoTimeBase).value_or(0);
    const int64_t candidate = std::max(_in.planAnchorVideoPts, pt::subtract(_in.restartTargetVideoPts, ticks));
    if (candidate >= _effectiveGateTargetPts)
        return false;
    _gateBackoffAttempts = k + 1;
    _gateProvenEmptyFromPts = _effectiveGateTargetPts;
    if (!_in.demuxer->seekForward(_videoStreamIndex, candidate)) {
        log("[HLSSegmentProducer] boundary re-aim to " + std::to_string(candidate) +
            " failed to seek; opening at the next random-access point instead");
        return false;
    }
    resetPregateState();
    _effectiveGateTargetPts = candidate;
    log("[HLSSegmentProducer] boundary " + std::to_string(_in.restartTargetVideoPts) + " is not a random-access point (" +
        reason + "); re-aimed the gate " + pt::decimals(backoff, 0) + "s below it at " + std::to_string(candidate) +
        " so the segment covers its own start (attempt " + std::to_string(k + 1) + "/8)");
    return true;
}

void HLSSegmentProducer::resetPregateState()
{
    releasePregateAudioBuffer();
    _pregateAudioReplaySorted = false;
    _pregateAudioOverflowLogged = false;
    _pregateVideoDropCount = _pregateKeyDropCount = _pregateAudioDropCount = 0;
    _lastPregateVideoLog = _lastPregateAudioLog = 0;
    _pregateWaitStart = now();
    _firstSeenVideoSourceDts = _firstSeenAudioSourceDts = kNoTimestamp;
    _lastVideoSourceDts = _lastAudioSourceDts = kNoTimestamp;
    freeMergeLookahead();
    std::lock_guard guard(_packetCounterLock);
    _lastPregateDroppedKeyframePts = kNoTimestamp;
}

void HLSSegmentProducer::releasePregateAudioBuffer()
{
    // The packets before the replay index were handed on already (their slots are empty).
    _pregateAudioBuffer.clear();
    _pregateAudioReplayIndex = 0;
    _pregateAudioBufferBytes = 0;
}

void HLSSegmentProducer::freeMergeLookahead()
{
    _mergeMainLookahead.reset();
    _mergeSideLookahead.reset();
}

} // namespace nimbra
