// The output timeline, segment assignment of accepted packets, the held packets, and the end of
// the pump.
#include "segment_producer/hls_segment_producer.h"

#include "diagnostics/engine_log.h"
#include "segment_producer/producer_timing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}


namespace nimbra {

namespace pt = producer_timing;

namespace {
std::string fixed(double value)
{
    return pt::decimals(value, 3);
}

void shiftPacket(AVPacket* packet, int64_t shift)
{
    if (shift == 0 || shift == kNoTimestamp)
        return;
    if (packet->dts != kNoTimestamp)
        packet->dts = pt::subtract(packet->dts, shift);
    if (packet->pts != kNoTimestamp)
        packet->pts = pt::subtract(packet->pts, shift);
}
} // namespace

int HLSSegmentProducer::audioPlanIndex(const AVPacket* packet) const
{
    // Audio follows the video into its segments and never opens one itself: audio interleaved
    // ahead of the keyframe that opens the next segment stays in the open one, so every segment
    // still starts on its planned keyframe.
    const int slot = planSlotIndex(pt::rescale(packet->pts, _in.audioConfig->inputTimeBase, _sourceVideoTimeBase));
    return std::min(slot, _currentMuxer ? _currentMuxerSegmentIndex : _in.baseIndex);
}

void HLSSegmentProducer::logLedger(int index, int64_t heldDts)
{
    const double t = sourceSecondsPerTick();
    const int64_t shift = _videoShiftPts == kNoTimestamp ? 0 : _videoShiftPts;
    const double itemAxis = double(heldDts) * t;
    const double sourceStart = double(pt::add(heldDts, shift)) * t;
    std::string plan = "planSource=n/a drift=n/a ";
    const int position = index - _in.baseIndex;
    if (position >= 0 && position < int(_in.segmentBoundaries.size())) {
        const double b = double(_in.segmentBoundaries[size_t(position)]) * t;
        plan = "planSource=" + fixed(b) + "s drift=" + fixed(sourceStart - b) + "s ";
    }
    log("[HLSSegmentProducer] #65 ledger seg-" + std::to_string(index) + " base=" + std::to_string(_in.baseIndex) +
        " itemAxis=" + fixed(itemAxis) + "s sourceStart=" + fixed(sourceStart) + "s " + plan +
        "shift=" + fixed(double(shift) * t) + "s");
}

HLSSegmentProducer::Exit HLSSegmentProducer::writeAccepted(Held held, bool isVideo, int64_t packetsRead)
{
    AVPacket* packet = held.packet.get();
    shiftPacket(packet, isVideo ? _videoShiftPts : _audioShiftPts);
    if (!isVideo && packet->dts != kNoTimestamp && packet->dts < 0) {
        _droppedLeadingAudioCount += 1;
        if (_droppedLeadingAudioCount == 1)
            log("[HLSSegmentProducer] dropping leading audio before the video anchor (out dts=" +
                std::to_string(packet->dts) + "); the output timeline starts at 0");
        return std::nullopt;
    }
    const auto muxerFailed = PumpExitReason::of(PumpExitReason::Kind::muxerFailed);

    if (isVideo) {
        if (!_loggedFirstVideoPktInfo) {
            _loggedFirstVideoPktInfo = true;
            log("[HLSSegmentProducer] first video pkt: dts=" + std::to_string(packet->dts) +
                " pts=" + std::to_string(packet->pts) + " duration=" + std::to_string(packet->duration) +
                " size=" + std::to_string(packet->size) + " (fallback=" + std::to_string(_videoFallbackDurationPts) +
                " in srcVideoTb)");
        }
        const bool keyframe = packet->flags & AV_PKT_FLAG_KEY;
        int index;
        if (_in.isLive)
            index = liveSegmentIndex(packet->pts, keyframe);
        else
            index = _vodCutter.advance(planBoundaryTimestamp(_in.planBoundaryAxis, packet->pts, packet->dts), keyframe);

        if (_pendingVideoPkt) {
            const int64_t heldDts = _pendingVideoPkt->dts;
            if (onSequentialSegmentFinalized)
                _lastMuxedItemAxisSeconds = double(heldDts) * sourceSecondsPerTick();
            if (!_in.isLive && _pendingVideoSegIndex != _lastSeqLedgerSegRun && heldDts != kNoTimestamp &&
                pt::isValid(_sourceVideoTimeBase)) {
                if (onSequentialSegmentFinalized) {
                    const double start = double(heldDts) * sourceSecondsPerTick();
                    _vodSegmentStartByIndex[_pendingVideoSegIndex] = start;
                    auto previous = _vodSegmentStartByIndex.find(_lastSeqLedgerSeg);
                    if (_lastSeqLedgerSeg != kNoSegment && _lastSeqLedgerSeg < _pendingVideoSegIndex &&
                        previous != _vodSegmentStartByIndex.end() && previous->second < start) {
                        const double duration = start - previous->second;
                        _vodSegmentStartByIndex.erase(previous);
                        noteSequentialDuration(_lastSeqLedgerSeg, duration);
                        for (int between = _lastSeqLedgerSeg + 1; between < _pendingVideoSegIndex; ++between)
                            reportSequentialSegment(between, 0);
                    }
                    _lastSeqLedgerSeg = _pendingVideoSegIndex;
                }
                logLedger(_pendingVideoSegIndex, heldDts);
                _lastSeqLedgerSegRun = _pendingVideoSegIndex;
            }
            MP4SegmentMuxer* muxer = muxerForSegment(_pendingVideoSegIndex);
            if (!muxer) {
                _pendingVideoPkt.reset();
                return muxerFailed;
            }
            if (!_in.isLive && (_pendingVideoPkt->flags & AV_PKT_FLAG_KEY) &&
                !_firstSyncItemPtsBySegment.count(muxer->currentSegmentIndex()))
                _firstSyncItemPtsBySegment[muxer->currentSegmentIndex()] =
                    planBoundaryTimestamp(_in.planBoundaryAxis, _pendingVideoPkt->pts, _pendingVideoPkt->dts);
            writeVideoPacket(std::move(_pendingVideoPkt), packet->dts, false, *muxer);
            std::lock_guard guard(_packetCounterLock);
            _packetsWrittenCount += 1;
        }
        _pendingVideoPkt = std::move(held.packet);
        _pendingVideoSegIndex = index;
        return std::nullopt;
    }

    if (!_in.audioConfig)
        return std::nullopt;
    const AudioConfig& audio = *_in.audioConfig;
    if (!audio.bridge) {
        if (audio.stripAacAdts)
            pt::stripADTSHeader(packet);
        if (_pendingAudioPkt) {
            const int index = (_in.isLive || onSequentialSegmentFinalized) ? _pendingAudioSegIndex
                                                                           : audioPlanIndex(_pendingAudioPkt.get());
            MP4SegmentMuxer* muxer = muxerForSegment(index);
            if (!muxer) {
                _pendingAudioPkt.reset();
                return muxerFailed;
            }
            writeAudioPacket(std::move(_pendingAudioPkt), packet->dts, false, *muxer);
        }
        _pendingAudioPkt = std::move(held.packet);
        _pendingAudioSegIndex = _in.isLive ? _liveCurrentSegmentIndex : _vodCutter.current;
        return std::nullopt;
    }
    std::vector<OwnedPacket> encoded;
    try {
        encoded = audio.bridge->feed(packet);
    } catch (const std::exception& error) {
        log("[HLSSegmentProducer] audio bridge.feed failed at pkt#" + std::to_string(packetsRead) + ": " + error.what());
        return std::nullopt;
    }
    if (!writeAudioBatch(std::move(encoded)))
        return muxerFailed;
    return std::nullopt;
}

void HLSSegmentProducer::finishPump(PumpExitReason reason, int64_t packetsRead, int32_t lastReadError,
                                    EngineClock::TimePoint start)
{
    using Kind = PumpExitReason::Kind;
    if (reason.kind == Kind::muxerFailed) {
        bool stop;
        bool wedge;
        {
            std::lock_guard guard(_stateLock);
            stop = _shouldStop;
            wedge = _backpressureWedgeBroken;
        }
        if (stop) {
            reason = PumpExitReason::of(Kind::stopRequested);
        } else if (wedge) {
            reason = PumpExitReason::of(Kind::backpressureWedge);
        } else if (_cutDeferredAwaitingAudioSampleEntry) {
            if (std::optional<std::vector<uint8_t>> frame = searchAudioMoovPrime()) {
                {
                    std::lock_guard guard(_stateLock);
                    _capturedAudioMoovPrimeFrame = std::move(frame);
                }
                reason = PumpExitReason::of(Kind::needsAudioSampleEntryPrime);
            }
        }
    } else if (reason.kind == Kind::eof && stopRequested()) {
        reason = PumpExitReason::of(Kind::stopRequested);
    }

    freeMergeLookahead();
    releasePregateAudioBuffer();

    // The held packets go into the open segment; at the end of the source they may still open
    // or cut to their own.
    auto finalMuxer = [&](int index) -> MP4SegmentMuxer* {
        if (_currentMuxer && _currentMuxer->currentSegmentIndex() >= index)
            return _currentMuxer.get();
        return reason.kind == Kind::eof ? muxerForSegment(index) : nullptr;
    };
    if (_pendingVideoPkt) {
        if (MP4SegmentMuxer* muxer = finalMuxer(_pendingVideoSegIndex)) {
            writeVideoPacket(std::move(_pendingVideoPkt), 0, true, *muxer);
            std::lock_guard guard(_packetCounterLock);
            _packetsWrittenCount += 1;
        }
        _pendingVideoPkt.reset();
    }
    if (_pendingAudioPkt && _in.audioConfig) {
        const int index = (_in.isLive || onSequentialSegmentFinalized) ? _pendingAudioSegIndex
                                                                       : audioPlanIndex(_pendingAudioPkt.get());
        if (MP4SegmentMuxer* muxer = finalMuxer(index))
            writeAudioPacket(std::move(_pendingAudioPkt), 0, true, *muxer);
    }
    _pendingAudioPkt.reset();

    if (reason.kind != Kind::eof) {
        if (_in.isLive)
            finalizeCurrentSegment();
        else
            discardPartialSegment();
    } else {
        if (_in.audioConfig && _in.audioConfig->bridge) {
            for (OwnedPacket& packet : _in.audioConfig->bridge->flushAtEOF()) {
                const int index = audioSegmentIndex(packet.get());
                MP4SegmentMuxer* muxer = finalMuxer(index);
                if (!muxer)
                    continue;
                packet->stream_index = 1;
                av_packet_rescale_ts(packet.get(), _in.audioConfig->timeBase, muxer->muxerAudioTimeBase());
                muxer->writeVideoPacket(packet.get());
            }
        }
        if (!_in.isLive && _in.audioConfig)
            padAudioTail();
        finalizeCurrentSegment();
    }

    int64_t written;
    {
        std::lock_guard guard(_packetCounterLock);
        written = _packetsWrittenCount;
    }
    size_t cacheCount;
    {
        auto guard = _in.cache->lock();
        cacheCount = _in.cache->entryCount();
    }
    const std::string elapsed = pt::decimals(std::chrono::duration<double, std::milli>(now() - start).count(), 0);
    std::string line = "[HLSSegmentProducer] pump finished: reason=" + reason.text() +
                       " packetsRead=" + std::to_string(packetsRead) + " packetsWritten=" + std::to_string(written) +
                       " lastError=" + std::to_string(lastReadError) + " elapsed=" + elapsed +
                       "ms cacheCount=" + std::to_string(cacheCount);
    if (const auto& grid = _in.videoConfig.frameGrid)
        line += " frameGrid=1/" + std::to_string(grid->outputTimeBase.den) + "x" + std::to_string(grid->frameTicks) +
                " onGrid=" + std::to_string(_griddedVideoPackets) + " offGrid=" + std::to_string(_offGridVideoPackets);
    log(line);
    {
        std::lock_guard guard(_finishCondition.mutex());
        _didFinishFlag = true;
        _finishCondition.broadcast();
    }
    if (onPumpFinished)
        onPumpFinished(reason);
}

} // namespace nimbra
