// The pump loop: fetching, stop checks, in-band configuration changes, routing, taps, repair of
// missing timestamps, the pre-gate audio buffer, timeline rebases and decode-time repair.
#include "segment_producer/hls_segment_producer.h"

#include "demux/demuxer_error.h"
#include "diagnostics/engine_log.h"
#include "segment_producer/producer_timing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdlib>

namespace nimbra {

namespace pt = producer_timing;

namespace {
constexpr int64_t kPregateAudioBufferMaxBytes = 8388608;
constexpr size_t kPregateAudioBufferMaxEntries = 65536;
constexpr int64_t kPlausibleTimestampLimit = (int64_t(1) << 60) - 1;
constexpr auto kHandOverStaleAfter = std::chrono::seconds(5);

int64_t sortKey(const AVPacket* packet)
{
    return packet->dts != kNoTimestamp ? packet->dts : packet->pts;
}
} // namespace

void HLSSegmentProducer::runPump()
{
    log("[HLSSegmentProducer] pump thread qos=userInitiated");
    if (_in.restartTargetVideoPts != kNoTimestamp) {
        std::lock_guard guard(_packetCounterLock);
        _restartCount += 1;
    }
    const EngineClock::TimePoint start = now();
    int64_t packetsRead = 0;
    int32_t lastReadError = 0;
    Exit exit;
    if (stopRequested())
        exit = PumpExitReason::of(PumpExitReason::Kind::stopRequested);
    while (!exit) {
        exit = pumpIteration(packetsRead, lastReadError);
        if (!exit && stopRequested())
            exit = PumpExitReason::of(PumpExitReason::Kind::stopRequested);
    }
    finishPump(*exit, packetsRead, lastReadError, start);
}

HLSSegmentProducer::Exit HLSSegmentProducer::fetchPacket(Held& held, int64_t& packetsRead, int32_t& lastReadError)
{
    if (!_audioWaitForVideo && _pregateAudioReplayIndex < _pregateAudioBuffer.size()) {
        if (!_pregateAudioReplaySorted) {
            std::stable_sort(_pregateAudioBuffer.begin(), _pregateAudioBuffer.end(), [](const Held& a, const Held& b) {
                return sortKey(a.packet.get()) < sortKey(b.packet.get());
            });
            _pregateAudioReplaySorted = true;
        }
        held = std::move(_pregateAudioBuffer[_pregateAudioReplayIndex]);
        _pregateAudioReplayIndex += 1;
        if (_pregateAudioReplayIndex >= _pregateAudioBuffer.size()) {
            _pregateAudioBuffer.clear();
            _pregateAudioReplayIndex = 0;
        }
        _pregateAudioBufferBytes -= std::max(held.packet->size, 0);
        return std::nullopt;
    }
    std::optional<Held> read;
    try {
        read = readMergedSourcePacket();
    } catch (const DemuxerError& error) {
        log(std::string("[HLSSegmentProducer] demuxer.readPacket threw: ") + error.what());
        lastReadError = error.errorCase() == DemuxerError::Case::readFailed ? error.code() : -1;
        if (stopRequested())
            return PumpExitReason::of(PumpExitReason::Kind::stopRequested);
        return PumpExitReason::readError(lastReadError);
    } catch (const std::exception& error) {
        log(std::string("[HLSSegmentProducer] demuxer.readPacket threw: ") + error.what());
        lastReadError = -1;
        if (stopRequested())
            return PumpExitReason::of(PumpExitReason::Kind::stopRequested);
        return PumpExitReason::readError(-1);
    }
    if (!read)
        return PumpExitReason::of(PumpExitReason::Kind::eof);
    handOverSourcePacket(read->packet.get(), read->origin, makeReplaySample(read->packet.get(), read->origin));
    if (stopRequested())
        return PumpExitReason::of(PumpExitReason::Kind::stopRequested);
    packetsRead += 1;
    held = std::move(*read);
    return std::nullopt;
}

HLSSegmentProducer::Exit HLSSegmentProducer::pumpIteration(int64_t& packetsRead, int32_t& lastReadError)
{
    Held held;
    if (Exit exit = fetchPacket(held, packetsRead, lastReadError))
        return exit;
    AVPacket* packet = held.packet.get();
    const bool mainOrigin = held.origin == PacketOrigin::main;

    // In-band decoder configuration of a live stream: the next keyframe cuts a discontinuity.
    if (_in.isLive && mainOrigin && packet->stream_index == _videoStreamIndex) {
        size_t size = 0;
        const uint8_t* data = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
        if (data && size > 0) {
            if (!_loggedFirstVideoNewExtradata) {
                _loggedFirstVideoNewExtradata = true;
                log("[HLSSegmentProducer] diag: demuxer emitted AV_PKT_DATA_NEW_EXTRADATA (" + std::to_string(size) +
                    " B) on video PID stream=" + std::to_string(_videoStreamIndex));
            }
            std::vector<uint8_t> bytes(data, data + size);
            if (!_lastSeenVideoExtradata || *_lastSeenVideoExtradata != bytes) {
                _lastSeenVideoExtradata = std::move(bytes);
                _codecParamChangeCount += 1;
                _pendingDiscontinuityFlag = true;
                _pendingForceCutFlag = true;
                log("[HLSSegmentProducer] in-band video extradata change #" + std::to_string(_codecParamChangeCount) +
                    " (" + std::to_string(size) +
                    " B) signaled via side data; forcing a discontinuity cut (rotation handled by the keyframe "
                    "parameter-set compare)");
            }
        }
    }
    if (_vodH264Configuration && mainOrigin && packet->stream_index == _videoStreamIndex && packet->data &&
        packet->size > 0) {
        if (std::optional<std::string> summary =
                _vodH264Configuration->observe(std::span<const uint8_t>(packet->data, size_t(packet->size)))) {
            log("[HLSSegmentProducer] " + *summary + "; stopping stale-init VOD epoch=" + std::to_string(_in.epoch));
            return PumpExitReason{PumpExitReason::Kind::videoConfigurationChanged, 0, *summary};
        }
    }
    av_packet_free_side_data(packet);

    const int32_t s = packet->stream_index;
    const bool hasAudio = _in.audioConfig.has_value();
    bool isVideo = false;
    bool isAudio = false;
    if (!mainOrigin) {
        isAudio = hasAudio && s == _in.audioConfig->sourceStreamIndex;
    } else {
        isVideo = s == _videoStreamIndex || routeProgramSwitch(packet);
        isAudio = !isVideo && !_in.sideAudioDemuxer && hasAudio && s == _in.audioConfig->sourceStreamIndex;
    }

    if (mainOrigin) {
        if (s == _in.closedCaptionStreamIndex && closedCaptionObserver)
            closedCaptionObserver(packet, _in.closedCaptionStreamTimeBase);
        auto timeBase = [&] {
            auto it = _in.subtitleTapTimeBases.find(s);
            return it != _in.subtitleTapTimeBases.end() ? it->second : AVRational{1, 1000};
        };
        if (_in.subtitleTapStreamIndices.count(s) && subtitleTapObserver)
            subtitleTapObserver(s, packet, timeBase());
        if (_in.subtitlePacketStreamIndices.count(s) && subtitlePacketSink)
            subtitlePacketSink(s, packet, timeBase());
    }
    if (!isVideo && !isAudio)
        return std::nullopt; // no track: dropped

    if (!repairMissingTimestamps(packet, isVideo))
        return std::nullopt;

    if (isAudio && _audioWaitForVideo) {
        const int64_t size = std::max(packet->size, 0);
        if ((!_in.isLive || _in.restartTargetVideoPts == kNoTimestamp) &&
            _pregateAudioBuffer.size() < kPregateAudioBufferMaxEntries &&
            _pregateAudioBufferBytes + size <= kPregateAudioBufferMaxBytes) {
            _pregateAudioBufferBytes += size;
            _pregateAudioBuffer.push_back(std::move(held));
            return std::nullopt;
        }
        if (!(_in.isLive && _in.restartTargetVideoPts != kNoTimestamp) && !_pregateAudioOverflowLogged) {
            _pregateAudioOverflowLogged = true;
            log("[HLSSegmentProducer] pre-gate audio buffer hit the " + std::to_string(kPregateAudioBufferMaxBytes) +
                "-byte / " + std::to_string(kPregateAudioBufferMaxEntries) +
                "-entry cap; dropping further leading audio (wide interleave beyond cap)");
        }
    }

    if (_in.isLive || _foldsSequentialTimeline)
        if (Exit exit = rebaseTimeline(packet, isVideo))
            return exit;
    if (!repairDts(packet, isVideo))
        return std::nullopt;

    if (isAudio) {
        if (_firstSeenAudioSourceDts == kNoTimestamp)
            _firstSeenAudioSourceDts = packet->dts;
        _lastAudioSourceDts = packet->dts;
        if (audioGate(packet) == GateVerdict::drop)
            return std::nullopt;
    } else {
        if (_firstSeenVideoSourceDts == kNoTimestamp)
            _firstSeenVideoSourceDts = packet->dts;
        _lastVideoSourceDts = packet->dts;
        if (_firstActualVideoDts == kNoTimestamp) {
            auto verdict = videoGate(packet);
            if (auto* exit = std::get_if<PumpExitReason>(&verdict))
                return *exit;
            if (std::get<GateVerdict>(verdict) == GateVerdict::drop)
                return std::nullopt;
        } else if (videoAfterGate(packet) == GateVerdict::drop) {
            return std::nullopt;
        }
        if (_in.isLive)
            noteLivePtsDiscontinuity(packet);
    }
    return writeAccepted(std::move(held), isVideo, packetsRead);
}

bool HLSSegmentProducer::repairMissingTimestamps(AVPacket* packet, bool isVideo)
{
    int64_t& lastGenuine = isVideo ? _lastGenuineVideoSourceDts : _lastGenuineAudioSourceDts;
    int64_t& stride = isVideo ? _videoSourceStrideTicks : _audioSourceStrideTicks;
    const AVRational tb = isVideo ? _sourceVideoTimeBase : _in.audioConfig->sourceTimeBase;
    const int64_t lastSource = isVideo ? _lastVideoSourceDts : _lastAudioSourceDts;
    const int64_t fallback = isVideo ? _videoFallbackDurationPts : _audioFallbackDurationPts;
    const std::optional<int64_t> oneSecond = pt::isValid(tb) ? std::optional<int64_t>(tb.den / tb.num) : std::nullopt;

    if (packet->dts != kNoTimestamp) {
        if (oneSecond && lastGenuine != kNoTimestamp) {
            const int64_t difference = pt::subtract(packet->dts, lastGenuine);
            if (difference >= 1 && difference <= *oneSecond)
                stride = difference;
        }
        lastGenuine = packet->dts;
        return true;
    }
    if (lastSource != kNoTimestamp) {
        if (packet->pts != kNoTimestamp) {
            packet->dts = pt::add(lastSource, 1);
            return true;
        }
        int64_t step = packet->duration >= 1 ? packet->duration : stride >= 1 ? stride : fallback > 0 ? fallback : 1;
        if (oneSecond)
            step = std::min(step, std::max<int64_t>(*oneSecond, 1));
        const int64_t value = pt::add(lastSource, step);
        if (value > kPlausibleTimestampLimit || value < -kPlausibleTimestampLimit)
            return false;
        packet->dts = packet->pts = value;
        if (!_loggedFirstSynthesizedTimestamp) {
            _loggedFirstSynthesizedTimestamp = true;
            log("[HLSSegmentProducer] source packets without timestamps: synthesised dts/pts from the stream's "
                "cadence (first on stream " +
                std::to_string(packet->stream_index) + ")");
        }
        return true;
    }
    if ((packet->flags & AV_PKT_FLAG_KEY) && packet->pts != kNoTimestamp) {
        packet->dts = packet->pts;
        return true;
    }
    return false;
}

HLSSegmentProducer::Exit HLSSegmentProducer::rebaseTimeline(AVPacket* packet, bool isVideo)
{
    const AVRational tb = isVideo ? _sourceVideoTimeBase : _in.audioConfig->sourceTimeBase;
    const int64_t lastSource = isVideo ? _lastVideoSourceDts : _lastAudioSourceDts;
    const int64_t shift = isVideo ? _videoShiftPts : _audioShiftPts;
    if (packet->dts == kNoTimestamp || lastSource == kNoTimestamp || shift == kNoTimestamp)
        return std::nullopt;
    const int64_t dts = packet->dts;
    const int64_t jump = pt::subtract(dts, lastSource);
    const std::optional<int64_t> threshold = pt::ticksIn(jump < 0 ? 1.5 : 10.0, tb);
    const bool boundary = threshold && (jump == INT64_MIN + 1 || std::llabs(jump) >= *threshold);
    const char* kind = _in.isLive ? "live" : "sequential";
    const EngineClock::TimePoint at = now();
    auto stale = [&](EngineClock::TimePoint then) { return at - then > kHandOverStaleAfter; };

    if (isVideo) {
        if (!boundary)
            return std::nullopt;
        const pt::Continuation c = pt::continuationShift(dts, _lastVideoSourceDts, _videoShiftPts, _videoFallbackDurationPts);
        log("[HLSSegmentProducer] video timeline rebase (" + std::string(kind) + "): jumpTicks=" + std::to_string(jump) +
            " srcDts=" + std::to_string(dts) + " lastSrcDts=" + std::to_string(_lastVideoSourceDts) +
            " oldShift=" + std::to_string(_videoShiftPts) + " newShift=" + std::to_string(c.shift) +
            " continuationDts=" + std::to_string(c.continuationDts));
        if (_packedSideAudioNextPts)
            log("[HLSSegmentProducer] WARNING: live video rebase with a packed-audio synth clock active; synthesized "
                "side-audio timestamps do NOT follow the jump, A/V sync is lost from this boundary on");
        _videoShiftPts = c.shift;
        _lastVideoSourceDts = pt::subtract(dts, 1);
        if (packet->pts != kNoTimestamp)
            _firstActualVideoPts = packet->pts;
        _lastRawVideoPts = kNoTimestamp;
        if (_in.isLive) {
            _pendingDiscontinuityFlag = true;
            _pendingForceCutFlag = true;
        }
        if (_in.audioConfig) {
            const int64_t seamOut = pt::rescale(c.continuationDts, _sourceVideoTimeBase, _in.audioConfig->sourceTimeBase);
            if (_lastIndependentAudioRebase && !stale(_lastIndependentAudioRebase->at)) {
                _pendingAudioShiftOverride = AudioShiftOverride{seamOut, _lastIndependentAudioRebase->boundarySrcDts, at};
                _lastIndependentAudioRebase.reset();
            } else {
                _pendingAudioInheritSeamOut = SeamOut{seamOut, at};
            }
        }
        if (onLiveTimelineRebase)
            onLiveTimelineRebase(c.shift, double(c.continuationDts) * sourceSecondsPerTick());
        return std::nullopt;
    }

    const AVRational atb = _in.audioConfig->sourceTimeBase;
    const double audioSeconds = pt::secondsPerTick(atb);
    const int64_t halfSecond = pt::isValid(atb) ? int64_t(double(atb.den) * 0.5 / double(atb.num)) : 0;
    const auto& bridge = _in.audioConfig->bridge;
    if (!boundary) {
        if (!_pendingAudioShiftOverride)
            return std::nullopt;
        const AudioShiftOverride override = *_pendingAudioShiftOverride;
        _pendingAudioShiftOverride.reset();
        const int64_t overrideShift = pt::subtract(override.boundarySrcDts, override.seamOutAudioTb);
        if (stale(override.at)) {
            log("[HLSSegmentProducer] audio rebase: shift override expired unapplied");
            return std::nullopt;
        }
        if (bridge) {
            const int64_t drift = pt::subtract(_audioShiftPts, overrideShift);
            bridge->applyTimelineJump(double(drift) * audioSeconds);
            log("[HLSSegmentProducer] audio rebase corrected via bridge jump (drift=" + std::to_string(drift) + " ticks)");
            return std::nullopt;
        }
        const int64_t lastOut = pt::subtract(_lastAudioSourceDts, _audioShiftPts);
        const int64_t seam = pt::subtract(override.boundarySrcDts, overrideShift);
        const int64_t overlap = pt::subtract(lastOut, seam);
        int64_t newShift = overrideShift;
        const bool reanchored = atb.num > 0 && overlap > halfSecond;
        if (reanchored)
            newShift = pt::subtract(pt::subtract(dts, lastOut), 1);
        log("[HLSSegmentProducer] audio rebase corrected to video-derived shift: old=" + std::to_string(_audioShiftPts) +
            " new=" + std::to_string(newShift) +
            (reanchored ? " (re-anchored, overlap " + std::to_string(overlap) + " ticks)" : std::string()));
        _audioShiftPts = newShift;
        _lastAudioSourceDts = pt::subtract(dts, 1);
        return std::nullopt;
    }

    if (_pendingAudioShiftOverride) {
        log("[HLSSegmentProducer] audio rebase: discarding stale shift override (new boundary)");
        _pendingAudioShiftOverride.reset();
    }
    const int64_t lastOut = pt::subtract(_lastAudioSourceDts, _audioShiftPts);
    const int64_t continuation =
        pt::subtract(dts, pt::add(lastOut, std::max<int64_t>(_audioFallbackDurationPts, 1)));
    int64_t newShift = continuation;
    bool videoDerived = false;
    if (_pendingAudioInheritSeamOut && !stale(_pendingAudioInheritSeamOut->at)) {
        videoDerived = true;
        const int64_t seamOut = _pendingAudioInheritSeamOut->seamOutAudioTb;
        const int64_t candidate = pt::subtract(dts, seamOut);
        if (bridge) {
            bridge->applyTimelineJump(double(pt::subtract(continuation, candidate)) * audioSeconds);
        } else {
            const int64_t overlap = pt::subtract(lastOut, seamOut);
            newShift = candidate;
            if (atb.num >= 1 && overlap > halfSecond) {
                newShift = pt::subtract(pt::subtract(dts, lastOut), 1);
                log("[HLSSegmentProducer] audio rebase inherit re-anchored: candidate=" + std::to_string(candidate) +
                    " overlap=" + std::to_string(overlap) + " ticks exceeds " + std::to_string(halfSecond) +
                    " (implausible reset)");
            }
        }
    } else {
        _lastIndependentAudioRebase = IndependentAudioRebase{dts, at};
    }
    _pendingAudioInheritSeamOut.reset();
    log("[HLSSegmentProducer] audio timeline rebase (" + std::string(kind) + "): jumpTicks=" + std::to_string(jump) +
        " srcDts=" + std::to_string(dts) + " lastSrcDts=" + std::to_string(_lastAudioSourceDts) +
        " oldShift=" + std::to_string(_audioShiftPts) + " newShift=" + std::to_string(newShift) + " (" +
        (videoDerived ? "video-derived" : "independent") + ")");
    _audioShiftPts = newShift;
    _lastAudioSourceDts = pt::subtract(dts, 1);
    return std::nullopt;
}

bool HLSSegmentProducer::repairDts(AVPacket* packet, bool isVideo)
{
    if (packet->dts == kNoTimestamp)
        return true;
    if (isVideo) {
        if (_lastVideoSourceDts == kNoTimestamp || _lastVideoSourceDts < packet->dts)
            return true;
        const std::optional<int64_t> half = pt::ticksIn(0.5, _sourceVideoTimeBase);
        if (half && pt::subtract(_lastVideoSourceDts, packet->dts) > *half)
            return true;
        const int64_t newDts = pt::add(_lastVideoSourceDts, 1);
        if (packet->pts != kNoTimestamp && packet->pts < newDts) {
            if (!_loggedFirstDtsDrop) {
                _loggedFirstDtsDrop = true;
                log("[HLSSegmentProducer] video dts unrecoverable, dropping: orig=" + std::to_string(packet->dts) +
                    " lastValid=" + std::to_string(_lastVideoSourceDts) + " pts=" + std::to_string(packet->pts));
            }
            return false;
        }
        if (!_loggedFirstDtsBump) {
            _loggedFirstDtsBump = true;
            log("[HLSSegmentProducer] video dts non-monotonic at source: orig=" + std::to_string(packet->dts) +
                " lastValid=" + std::to_string(_lastVideoSourceDts) + " pts=" + std::to_string(packet->pts) +
                " \u2192 bumped to " + std::to_string(newDts));
        }
        packet->dts = newDts;
        return true;
    }
    if (_lastAudioSourceDts == kNoTimestamp || _lastAudioSourceDts < packet->dts)
        return true;
    std::optional<int64_t> window = pt::ticksIn(0.5, _in.audioConfig->sourceTimeBase);
    if (!window)
        window = pt::ticksIn(0.5, _sourceVideoTimeBase);
    if (window && pt::subtract(_lastAudioSourceDts, packet->dts) > *window)
        return true;
    const int64_t newDts = pt::add(_lastAudioSourceDts, 1);
    if (!_loggedFirstAudioDtsBump) {
        _loggedFirstAudioDtsBump = true;
        log("[HLSSegmentProducer] audio dts non-monotonic at source: orig=" + std::to_string(packet->dts) +
            " lastValid=" + std::to_string(_lastAudioSourceDts) + " \u2192 bumped to " + std::to_string(newDts));
    }
    packet->dts = newDts;
    return true;
}

} // namespace nimbra
