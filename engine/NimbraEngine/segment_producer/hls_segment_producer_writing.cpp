// Packet writing: durations, the constant-frame-rate grid, audio packets and bridge batches.
#include "segment_producer/hls_segment_producer.h"

#include "diagnostics/engine_log.h"
#include "segment_producer/producer_timing.h"
#include "segment_producer/silent_audio_packets.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

namespace nimbra {

namespace pt = producer_timing;

namespace {
struct GridStamps {
    int64_t pts = kNoTimestamp;
    int64_t dts = kNoTimestamp;
    int64_t duration = 0;
};

// The packet's timestamps on the grid, in the output time base, when its presentation time lies
// within one source tick of a grid point.
std::optional<GridStamps> snapToGrid(const CFRFrameGrid& grid, const AVPacket* packet, int64_t shift)
{
    if (packet->pts == kNoTimestamp)
        return std::nullopt;
    const int64_t s = shift == kNoTimestamp ? 0 : shift;
    const AVRational source = grid.sourceTimeBase;
    const AVRational output = grid.outputTimeBase;
    const std::optional<int64_t> gridPts = grid.gridTimestamp(pt::add(packet->pts, s));
    if (!gridPts)
        return std::nullopt;
    const int64_t shiftOut = pt::rescale(s, source, output);
    GridStamps stamps;
    stamps.pts = pt::subtract(*gridPts, shiftOut);
    if (packet->dts != kNoTimestamp) {
        const std::optional<int64_t> gridDts = grid.gridTimestamp(pt::add(packet->dts, s));
        const int64_t dts = gridDts ? pt::subtract(*gridDts, shiftOut) : pt::rescale(packet->dts, source, output);
        stamps.dts = std::min(stamps.pts, dts);
    }
    const int64_t d = pt::rescale(packet->duration, source, output);
    const int64_t oneTick = pt::rescale(1, source, output);
    stamps.duration = packet->duration >= 1 && std::llabs(d - grid.frameTicks) <= oneTick ? grid.frameTicks : d;
    return stamps;
}
} // namespace

void HLSSegmentProducer::writeVideoPacket(OwnedPacket packet, int64_t successorDts, bool isLast, MP4SegmentMuxer& muxer)
{
    packet->duration = pt::videoPacketDuration(packet->dts, successorDts, packet->duration, isLast,
                                               pt::maxVideoPacketDuration(_sourceVideoTimeBase), _videoFallbackDurationPts);
    packet->stream_index = 0;

    std::function<void(const NativeVideoFrameTime&)> frameTimeObserver;
    if (nativeVideoFrameTimeObserverProvider)
        frameTimeObserver = nativeVideoFrameTimeObserverProvider();
    const int64_t sourcePts = packet->pts == kNoTimestamp
                                  ? kNoTimestamp
                                  : pt::add(packet->pts, _videoShiftPts == kNoTimestamp ? 0 : _videoShiftPts);
    const bool keyframe = packet->flags & AV_PKT_FLAG_KEY;
    const int segmentIndex = _currentMuxerSegmentIndex;

    const std::optional<CFRFrameGrid>& grid = _in.videoConfig.frameGrid;
    std::optional<GridStamps> snapped;
    if (grid && muxer.muxerVideoTimeBase().den == grid->outputTimeBase.den)
        snapped = snapToGrid(*grid, packet.get(), _videoShiftPts);
    av_packet_rescale_ts(packet.get(), _sourceVideoTimeBase, muxer.muxerVideoTimeBase());
    if (snapped) {
        packet->pts = snapped->pts;
        packet->dts = snapped->dts;
        packet->duration = snapped->duration;
        _griddedVideoPackets += 1;
    } else if (grid) {
        _offGridVideoPackets += 1;
    }
    const int64_t dts = packet->dts;
    const int64_t duration = packet->duration;
    const MP4SegmentMuxer::WriteResult result = muxer.writeVideoPacket(packet.get());
    if (result.result < 0 && !_loggedVideoWriteFailure) {
        _loggedVideoWriteFailure = true;
        log("[HLSSegmentProducer] #369 video packet write failed rc=" + std::to_string(result.result) +
            " dts=" + std::to_string(dts) + " duration=" + std::to_string(duration) +
            " (muxer TB; first occurrence only)");
    }
    const AVRational out = muxer.muxerVideoTimeBase();
    if (frameTimeObserver && pt::isValid(_sourceVideoTimeBase) && sourcePts != kNoTimestamp && pt::isValid(out) &&
        result.pts != kNoTimestamp) {
        NativeVideoFrameTime time;
        time.source = MediaTime{sourcePts * _sourceVideoTimeBase.num, _sourceVideoTimeBase.den, MediaTime::kValid};
        time.item = MediaTime{result.pts * out.num, out.den, MediaTime::kValid};
        time.segmentIndex = segmentIndex;
        time.isKeyframe = keyframe;
        time.epoch = _in.epoch;
        frameTimeObserver(time);
    }
}

void HLSSegmentProducer::writeAudioPacket(OwnedPacket packet, int64_t successorDts, bool isLast, MP4SegmentMuxer& muxer)
{
    packet->duration = pt::audioPacketDuration(packet->dts, successorDts, packet->duration, isLast, _audioFallbackDurationPts);
    packet->stream_index = 1;
    av_packet_rescale_ts(packet.get(), _in.audioConfig->inputTimeBase, muxer.muxerAudioTimeBase());
    std::optional<std::vector<uint8_t>> copy;
    if (_capturesAudioPrimeFrames && packet->data && packet->size > 0)
        copy.emplace(packet->data, packet->data + packet->size);
    if (muxer.writeVideoPacket(packet.get()).result >= 0 && copy)
        _audioMoovPrimeFrame = std::move(copy);
}

int HLSSegmentProducer::audioSegmentIndex(const AVPacket* packet) const
{
    if (_in.isLive)
        return _liveCurrentSegmentIndex;
    if (onSequentialSegmentFinalized)
        return _vodCutter.current;
    // As for copied audio: never past the segment the video has opened.
    const int64_t t = pt::rescale(packet->pts, _in.audioConfig->inputTimeBase, _sourceVideoTimeBase);
    const int index = _in.baseIndex + pt::planSlot(_in.segmentBoundaries, pt::add(t, _in.planAnchorVideoPts));
    return std::min(index, _currentMuxer ? _currentMuxerSegmentIndex : _in.baseIndex);
}

bool HLSSegmentProducer::writeAudioBatch(std::vector<OwnedPacket> packets)
{
    for (OwnedPacket& packet : packets) {
        MP4SegmentMuxer* muxer = muxerForSegment(audioSegmentIndex(packet.get()));
        if (!muxer)
            return false; // the rest are freed with the batch
        packet->stream_index = 1;
        av_packet_rescale_ts(packet.get(), _in.audioConfig->inputTimeBase, muxer->muxerAudioTimeBase());
        std::optional<std::vector<uint8_t>> copy;
        if (_capturesAudioPrimeFrames && packet->data && packet->size > 0)
            copy.emplace(packet->data, packet->data + packet->size);
        if (muxer->writeVideoPacket(packet.get()).result >= 0 && copy)
            _audioMoovPrimeFrame = std::move(copy);
        packet.reset();
    }
    return true;
}

void HLSSegmentProducer::padAudioTail()
{
    MP4SegmentMuxer* muxer = _currentMuxer.get();
    if (!muxer || !_in.audioConfig || muxer->writtenVideoEndPts() == kNoTimestamp ||
        muxer->segmentVideoStartPts() == kNoTimestamp || muxer->muxerVideoTimeBase().den <= 0 ||
        muxer->muxerAudioTimeBase().den <= 0)
        return;
    const AVRational vtb = muxer->muxerVideoTimeBase();
    const AVRational atb = muxer->muxerAudioTimeBase();
    const double videoEnd = double(muxer->writtenVideoEndPts()) * av_q2d(vtb);
    const double segmentStart = double(muxer->segmentVideoStartPts()) * av_q2d(vtb);
    std::optional<double> audioEnd;
    if (muxer->writtenAudioEndPts() != kNoTimestamp)
        audioEnd = double(muxer->writtenAudioEndPts()) * av_q2d(atb);
    const double from = std::max(segmentStart, audioEnd.value_or(segmentStart));
    if (!(videoEnd - from > 0.5))
        return;
    const std::string detail = "audio ends at " + (audioEnd ? pt::decimals(*audioEnd, 3) : std::string("-")) +
                               "s, video at " + pt::decimals(videoEnd, 3) + "s, segment from " +
                               pt::decimals(segmentStart, 3) + "s";
    const int64_t firstTick = int64_t(std::ceil(from / av_q2d(atb)));
    const int64_t endTick = int64_t(std::floor(videoEnd / av_q2d(atb)));
    auto made = makeSilentAudioPackets(*_in.audioConfig->codecpar, firstTick, endTick, atb);
    if (auto* failure = std::get_if<std::string>(&made)) {
        log("[HLSSegmentProducer] #412 audio tail not padded (" + detail + "): " + *failure);
        return;
    }
    auto& silent = std::get<SilentAudioPackets>(made);
    int written = 0;
    for (OwnedPacket& packet : silent.packets) {
        packet->stream_index = 1;
        written += muxer->writeVideoPacket(packet.get()).result >= 0;
        packet.reset();
    }
    log("[HLSSegmentProducer] #412 audio tail padded with " + std::to_string(written) + " silent " +
        silent.encoderName + " frame(s) from " + pt::decimals(from, 3) + "s (" + detail + ")");
}

} // namespace nimbra
