// Source intake: the main and side demuxers merged in time order with their timestamps made
// safe, and the audio sample-entry prime search that reads ahead once a pump has ended.
#include "segment_producer/hls_segment_producer.h"

#include "diagnostics/engine_log.h"
#include "segment_producer/producer_timing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <openssl/sha.h>


namespace nimbra {

namespace pt = producer_timing;

namespace {
constexpr int64_t kPrimeScanBudgetBytes = 134217728;
constexpr auto kPrimeScanTime = std::chrono::seconds(30);
constexpr int64_t kPrimeProbeBudgetBytes = 33554432;
constexpr auto kPrimeHuntTime = std::chrono::seconds(20);
constexpr const char* kPrimeTag = "#371";
} // namespace

OwnedPacket HLSSegmentProducer::readSanitized(Demuxer& demuxer)
{
    OwnedPacket packet = demuxer.nextPacket();
    if (!packet)
        return packet;
    const int64_t pts = packet->pts;
    const int64_t dts = packet->dts;
    if (guardProducerPacketTimestamps(packet.get()) && !_implausibleTimestampLogged) {
        _implausibleTimestampLogged = true;
        log("[HLSSegmentProducer] source packet on stream " + std::to_string(packet->stream_index) +
            " carries an out-of-range timestamp (pts=" + std::to_string(pts) + " dts=" + std::to_string(dts) +
            "), treated as unset");
    }
    return packet;
}

std::optional<HLSSegmentProducer::Held> HLSSegmentProducer::readMergedSourcePacket()
{
    if (!_in.sideAudioDemuxer) {
        OwnedPacket packet = readSanitized(*_in.demuxer);
        if (!packet)
            return std::nullopt;
        return Held{std::move(packet), PacketOrigin::main};
    }
    if (!_mergeMainLookahead && !_mergeMainEOF) {
        _mergeMainLookahead = readSanitized(*_in.demuxer);
        _mergeMainEOF = !_mergeMainLookahead;
    }
    if (!_mergeSideLookahead && !_mergeSideEOF) {
        _mergeSideLookahead = readSanitized(*_in.sideAudioDemuxer);
        _mergeSideEOF = !_mergeSideLookahead;
        AVPacket* side = _mergeSideLookahead.get();
        if (side && _packedSideAudioNextPts && _in.audioConfig && side->stream_index == _in.audioConfig->sourceStreamIndex) {
            side->pts = side->dts = *_packedSideAudioNextPts;
            if (side->duration <= 0)
                side->duration = _in.sideAudioFallbackDurationPts;
            _packedSideAudioNextPts = pt::add(*_packedSideAudioNextPts, side->duration);
        }
    }
    if (_mergeMainEOF || _mergeSideEOF || !_mergeMainLookahead || !_mergeSideLookahead)
        return std::nullopt;
    auto key = [](const AVPacket* p) { return p->dts != kNoTimestamp ? p->dts : p->pts; };
    const int64_t sideKey = key(_mergeSideLookahead.get());
    if (sideKey == kNoTimestamp)
        return Held{std::move(_mergeSideLookahead), PacketOrigin::side};
    const int64_t mainKey = key(_mergeMainLookahead.get());
    if (mainKey == kNoTimestamp)
        return Held{std::move(_mergeMainLookahead), PacketOrigin::main};
    const AVRational micro{1, 1000000};
    const AVRational sideTb = _in.audioConfig ? _in.audioConfig->sourceTimeBase : _sourceVideoTimeBase;
    if (pt::rescale(sideKey, sideTb, micro) >= pt::rescale(mainKey, _sourceVideoTimeBase, micro))
        return Held{std::move(_mergeMainLookahead), PacketOrigin::main};
    return Held{std::move(_mergeSideLookahead), PacketOrigin::side};
}

const char* HLSSegmentProducer::damagedTrackLabel(const AVPacket* packet, PacketOrigin origin) const
{
    if (!_in.isLive || !(packet->flags & AV_PKT_FLAG_CORRUPT))
        return nullptr;
    if (origin == PacketOrigin::main && packet->stream_index == _videoStreamIndex)
        return "video";
    const bool audioOrigin = _in.sideAudioDemuxer ? origin == PacketOrigin::side : origin == PacketOrigin::main;
    if (_in.audioConfig && packet->stream_index == _in.audioConfig->sourceStreamIndex && audioOrigin)
        return "audio";
    return nullptr;
}

void HLSSegmentProducer::logDamagedPacket(const AVPacket* packet, PacketOrigin origin, const char* action)
{
    const char* label = damagedTrackLabel(packet, origin);
    if (!label)
        return;
    const int64_t count = ++_damagedPacketLogCounts[std::string(label) + action];
    if (count >= 4 && count % 64 != 0)
        return;
    auto stamp = [](int64_t t) { return t == kNoTimestamp ? std::string("missing") : std::to_string(t); };
    log("[HLSSegmentProducer] live damaged packet: stream=" + std::string(label) + " action=" + action +
        " count=" + std::to_string(count) + " dts=" + stamp(packet->dts) + " pts=" + stamp(packet->pts) +
        " keyframe=" + ((packet->flags & AV_PKT_FLAG_KEY) ? "true" : "false"));
}

std::optional<HLSSegmentProducer::LiveReplaySample> HLSSegmentProducer::makeReplaySample(const AVPacket* packet,
                                                                                       PacketOrigin origin) const
{
    if (!_in.isLive || _in.sideAudioDemuxer || (_in.audioConfig && _in.audioConfig->bridge) ||
        packet->dts == kNoTimestamp || packet->pts == kNoTimestamp || !packet->data || packet->size <= 0)
        return std::nullopt;
    LiveReplaySample sample;
    AVRational tb;
    if (origin == PacketOrigin::main && packet->stream_index == _videoStreamIndex) {
        sample.stream = LiveReplaySample::Stream::video;
        tb = _sourceVideoTimeBase;
    } else if (origin == PacketOrigin::main && _in.audioConfig && packet->stream_index == _in.audioConfig->sourceStreamIndex) {
        sample.stream = LiveReplaySample::Stream::audio;
        tb = _in.audioConfig->sourceTimeBase;
    } else {
        return std::nullopt;
    }
    if (!pt::isValid(tb))
        return std::nullopt;
    sample.timeBaseSeconds = pt::secondsPerTick(tb);
    sample.seconds = double(packet->dts) * sample.timeBaseSeconds;
    sample.dts = packet->dts;
    sample.pts = packet->pts;
    SHA256(packet->data, size_t(packet->size), sample.digest.data());
    return sample;
}

void HLSSegmentProducer::handOverSourcePacket(const AVPacket* packet, PacketOrigin origin,
                                              const std::optional<LiveReplaySample>& sample)
{
    logDamagedPacket(packet, origin, "forwarded");
    if (sample && sample->stream == LiveReplaySample::Stream::video)
        if (auto gap = _admittedVideoProgress.observe(sample->seconds))
            log("[VideoPacketProgress] event=gap route=native previous=" + pt::decimals(gap->previous, 3) +
                " dts=" + pt::decimals(sample->seconds, 3) + " gap=" + pt::decimals(gap->gap, 3) +
                " cadence=" + pt::decimals(gap->cadence, 3));
    std::shared_ptr<LiveRecordingSink> sink;
    {
        std::lock_guard guard(_recordingSinkLock);
        sink = _recordingSink;
    }
    if (sink && packet->data && packet->size > 0)
        sink->recordPacket(packet);
}

void HLSSegmentProducer::setRecordingSink(std::shared_ptr<LiveRecordingSink> sink)
{
    std::lock_guard guard(_recordingSinkLock);
    _recordingSink = std::move(sink);
}

std::optional<std::vector<uint8_t>> HLSSegmentProducer::searchAudioMoovPrime()
{
    if (!_in.audioConfig || _in.audioConfig->bridge || _in.sideAudioDemuxer)
        return std::nullopt;
    if (_in.audioMoovPrimeKnownUnobtainable) {
        log(std::string("[HLSSegmentProducer] ") + kPrimeTag +
            " skipping the moov-prime search: this session already searched the whole source for an audio frame and "
            "found none");
        std::lock_guard guard(_stateLock);
        _audioMoovPrimeUnobtainable = true;
        return std::nullopt;
    }
    const int32_t stream = _in.audioConfig->sourceStreamIndex;
    auto [frame, finished] = scanForAudioPrimeFrame(stream, kPrimeScanBudgetBytes, now() + kPrimeScanTime,
                                                    std::string(kPrimeTag) + " prime scan");
    if (frame)
        return frame;
    if (finished)
        return huntAudioMoovPrime(stream);
    return std::nullopt;
}

std::pair<std::optional<std::vector<uint8_t>>, bool>
HLSSegmentProducer::scanForAudioPrimeFrame(int32_t stream, int64_t budget, EngineClock::TimePoint deadline,
                                           const std::string& label)
{
    if (stopRequested())
        return {std::nullopt, false};
    int64_t bytes = 0;
    int64_t packets = 0;
    const std::string prefix = "[HLSSegmentProducer] " + label;
    while (bytes < budget && now() <= deadline) {
        OwnedPacket packet;
        try {
            packet = _in.demuxer->nextPacket();
        } catch (const std::exception& error) {
            log(prefix + " read failed: " + error.what());
            return {std::nullopt, false};
        }
        if (!packet) {
            log(prefix + " hit EOF after " + std::to_string(packets) + " packet(s) without an audio packet");
            return {std::nullopt, true};
        }
        packets += 1;
        if (packet->size > 0)
            bytes += packet->size;
        if (packet->stream_index == stream && packet->size > 0 && packet->data) {
            std::vector<uint8_t> frame(packet->data, packet->data + packet->size);
            log(prefix + " captured a " + std::to_string(packet->size) + " B audio frame after " +
                std::to_string(packets) + " packet(s) / " + std::to_string(bytes / 1048576) +
                " MiB (srcDts=" + std::to_string(packet->dts) + ")");
            return {std::move(frame), true};
        }
        packet.reset();
        if (stopRequested())
            return {std::nullopt, false};
    }
    log(prefix + " gave up after " + std::to_string(packets) + " packet(s) / " + std::to_string(bytes / 1048576) +
        " MiB without an audio packet");
    return {std::nullopt, true};
}

std::optional<std::vector<uint8_t>> HLSSegmentProducer::huntAudioMoovPrime(int32_t stream)
{
    if (_in.isLive)
        return std::nullopt;
    const std::vector<double> positions = pt::primeHuntPositions(_in.demuxer->durationSeconds());
    if (positions.empty())
        return std::nullopt;
    const EngineClock::TimePoint deadline = now() + kPrimeHuntTime;
    for (double x : positions) {
        if (stopRequested() || now() > deadline)
            break;
        if (!_in.demuxer->seek(x)) {
            log(std::string("[HLSSegmentProducer] ") + kPrimeTag + " prime hunt: seek to " + pt::decimals(x, 1) +
                "s failed; source is not seekable, giving up");
            std::lock_guard guard(_stateLock);
            _audioMoovPrimeUnobtainable = true;
            return std::nullopt;
        }
        auto [frame, finished] = scanForAudioPrimeFrame(stream, kPrimeProbeBudgetBytes, deadline,
                                                        std::string(kPrimeTag) + " prime hunt at " + pt::decimals(x, 1) + "s");
        if (frame)
            return frame;
        if (!finished)
            return std::nullopt;
    }
    log(std::string("[HLSSegmentProducer] ") + kPrimeTag +
        " prime hunt: no audio packet at any probe position; the selected track cannot prime the moov in this session");
    std::lock_guard guard(_stateLock);
    _audioMoovPrimeUnobtainable = true;
    return std::nullopt;
}

} // namespace nimbra
