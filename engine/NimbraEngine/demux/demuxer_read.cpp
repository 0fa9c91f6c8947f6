#include "demux/container_family.h"
#include "demux/demuxer.h"

#include "diagnostics/engine_log.h"
#include "diagnostics/packet_census.h"
#include "platform/cancellation.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>

namespace nimbra {

namespace {

constexpr int64_t kTimestampMagnitude = 4611686018427387903LL; // 2^62 - 1

void log(const std::string& line) { EngineLog::log(line, EngineLog::Category::demux); }

} // namespace

bool Demuxer::isValidTimestamp(int64_t value, int num, int den)
{
    if (value < -kTimestampMagnitude || value > kTimestampMagnitude)
        return false;
    if (num > 0 && den > 0)
        return std::fabs(static_cast<double>(value) * num / den) < 4000000000.0;
    return true;
}

bool Demuxer::isValidDuration(int64_t value, int num, int den)
{
    if (value < 0 || value > kTimestampMagnitude)
        return false;
    if (num > 0 && den > 0)
        return std::fabs(static_cast<double>(value) * num / den) < 4000000000.0;
    return true;
}

AVPacket* Demuxer::sanitizeTimestamps(AVPacket* packet)
{
    if (!_formatContext || !packet)
        return packet;
    int num = 0;
    int den = 0;
    if (packet->stream_index >= 0 && packet->stream_index < static_cast<int>(_formatContext->nb_streams)
        && _formatContext->streams[packet->stream_index]) {
        num = _formatContext->streams[packet->stream_index]->time_base.num;
        den = _formatContext->streams[packet->stream_index]->time_base.den;
    }
    const int64_t pts = packet->pts;
    const int64_t dts = packet->dts;
    const int64_t duration = packet->duration;
    const int64_t newPts = isValidTimestamp(pts, num, den) ? pts : AV_NOPTS_VALUE;
    const int64_t newDts = isValidTimestamp(dts, num, den) ? dts : AV_NOPTS_VALUE;
    bool changed = newPts != pts || newDts != dts;
    packet->pts = newPts;
    packet->dts = newDts;
    if (!isValidDuration(duration, num, den)) {
        packet->duration = 0;
        changed = true;
    }
    if (changed && !_implausibleTimestampLogged) {
        _implausibleTimestampLogged = true;
        log("[Demuxer] stream " + std::to_string(packet->stream_index) + " carries an out-of-range timestamp (pts="
            + std::to_string(pts) + " dts=" + std::to_string(dts) + " duration=" + std::to_string(duration)
            + "), treated as unset");
    }
    return packet;
}

OwnedPacket Demuxer::containerRead()
{
    if (!_formatContext)
        return nullptr;
    const auto control = _interrupt->probeControl;
    if (control) {
        control->checkpoint();
        const auto& limits = control->limits();
        if (limits && control->packets() >= limits->maxPackets) {
            control->fail(std::make_exception_ptr(ProbeError::packetLimit()));
            throw ProbeError::packetLimit();
        }
    }
    OwnedPacket packet(PacketCensus::allocatePacket());
    if (!packet)
        return nullptr;
    const int result = av_read_frame(_formatContext, packet.get());
    if (static_cast<int>(_formatContext->nb_streams) != _streamTableSize)
        refreshStreamTable();
    if (control)
        control->checkpoint(); // the packet is freed on the way out
    if (result < 0) {
        packet.reset();
        bool closeRequested = false;
        {
            std::lock_guard lock(_closeRequestLock);
            closeRequested = _closeRequested;
        }
        // A network source that was given up often reaches FFmpeg's parsers as an early end:
        // that end is the reader's failure, not the end of the source.
        auto cause = closeRequested ? std::nullopt : readFailureOf(provider());
        if (result == AVERROR_EOF && !closeRequested && !cause)
            return nullptr;
        throw DemuxerError::readFailed(result == AVERROR_EOF && closeRequested ? AVERROR_EXIT : result, std::move(cause));
    }
    if (control)
        control->countPacket(packet->size);
    sanitizeTimestamps(packet.get());
    if (_generatedPTSStreams.count(packet->stream_index))
        packet->pts = AV_NOPTS_VALUE;
    return packet;
}

OwnedPacket Demuxer::readPacket()
{
    // Blu-ray Dolby Vision layers, DVD navigation cells and subpicture assembly fold in here
    // once the disc layer exists; ordinary sources pass straight through.
    return containerRead();
}

std::shared_ptr<H264TimestampRepairSession> Demuxer::compositionRepairSession()
{
    if (_compositionRepairEvaluated)
        return _compositionRepair;
    _compositionRepairEvaluated = true;
    if (!_formatContext || DemuxerOpenProfile::extractionLabels().count(_openProfile.readerLabel))
        return nullptr;
    if (auto current = provider(); current && !current->isSeekable())
        return nullptr;
    const int index = av_find_best_stream(_formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return nullptr;
    AVStream* stream = _formatContext->streams[index];
    if (stream->discard == AVDISCARD_ALL)
        return nullptr;
    auto factory = timestampRepairSessionFactory();
    if (!factory)
        return nullptr;
    std::optional<std::string> name = formatName();
    std::optional<int64_t> first;
    if (avformat_index_get_entries_count(stream) > 0 && stream->time_base.num > 0 && stream->time_base.den > 0) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, 0);
        if (entry && isValidTimestamp(entry->timestamp, stream->time_base.num, stream->time_base.den))
            first = entry->timestamp;
    }
    _compositionRepair = factory(name, stream, index, first);
    return _compositionRepair;
}

void Demuxer::primeCompositionRepair()
{
    auto session = compositionRepairSession();
    if (!session)
        return;
    while (!session->isSettled()) {
        OwnedPacket packet;
        try {
            packet = readPacket();
        } catch (...) {
            packet = nullptr;
        }
        if (!packet) {
            session->finishAtEndOfSource();
            return;
        }
        AVPacket* raw = packet.release();
        if (!session->offer(raw)) {
            session->pushBack(raw);
            return;
        }
    }
}

void Demuxer::primeCompositionRepairLocked()
{
    std::lock_guard access(_accessLock);
    primeCompositionRepair();
}

void Demuxer::discardPeekedPackets() { _peekedPackets.clear(); }

OwnedPacket Demuxer::nextPacketLocked(const std::function<bool()>* keepGoing)
{
    if (keepGoing && !(*keepGoing)())
        throw CancellationError();
    if (!_peekedPackets.empty()) {
        OwnedPacket packet = std::move(_peekedPackets.front());
        _peekedPackets.pop_front();
        return packet;
    }
    return nextSourcePacket(keepGoing, true);
}

OwnedPacket Demuxer::nextSourcePacket(const std::function<bool()>* keepGoing, bool finishAtEnd)
{
    auto session = compositionRepairSession();
    for (;;) {
        if (session) {
            if (AVPacket* released = session->nextReleasedPacket())
                return OwnedPacket(sanitizeTimestamps(released));
        }
        OwnedPacket packet = readPacket();
        if (!packet) {
            if (!session || !finishAtEnd)
                return nullptr;
            session->finishAtEndOfSource();
            if (AVPacket* released = session->nextReleasedPacket())
                return OwnedPacket(sanitizeTimestamps(released));
            return nullptr;
        }
        if (!session)
            return OwnedPacket(sanitizeTimestamps(packet.release()));
        AVPacket* raw = packet.release();
        if (!session->offer(raw))
            return OwnedPacket(sanitizeTimestamps(raw));
        if (keepGoing && !(*keepGoing)())
            throw CancellationError();
    }
}

OwnedPacket Demuxer::nextPacket()
{
    std::lock_guard access(_accessLock);
    return nextPacketLocked(nullptr);
}

OwnedPacket Demuxer::nextPacket(const std::function<bool()>& keepGoing)
{
    std::lock_guard access(_accessLock);
    return nextPacketLocked(&keepGoing);
}

std::vector<std::pair<int64_t, int64_t>> Demuxer::keyframeIndex(int32_t streamIndex)
{
    std::lock_guard access(_accessLock);
    std::vector<std::pair<int64_t, int64_t>> entries;
    const std::optional<int64_t> offset = _compositionRepair ? _compositionRepair->indexTimestampOffset() : std::nullopt;
    if (!_formatContext || streamIndex < 0 || streamIndex >= static_cast<int32_t>(_formatContext->nb_streams))
        return entries;
    AVStream* stream = _formatContext->streams[streamIndex];
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (!entry || !(entry->flags & AVINDEX_KEYFRAME) || stream->time_base.num <= 0 || stream->time_base.den <= 0
            || !isValidTimestamp(entry->timestamp, stream->time_base.num, stream->time_base.den))
            continue;
        int64_t timestamp = entry->timestamp;
        if (offset && __builtin_add_overflow(timestamp, *offset, &timestamp))
            continue;
        entries.emplace_back(timestamp, entry->pos);
    }
    return entries;
}

int64_t Demuxer::compositionRepairDecodeLead()
{
    std::lock_guard access(_accessLock);
    return _compositionRepair ? _compositionRepair->decodeLeadTicks() : 0;
}

void Demuxer::surveyPacketFraming(int maxPackets, int32_t streamIndex, int& sampled, int& lengthPrefixed,
                                  int& startCodes, int sampleLimit)
{
    std::lock_guard access(_accessLock);
    for (int position = 0; position < maxPackets; ++position) {
        if (position >= static_cast<int>(_peekedPackets.size())) {
            OwnedPacket packet;
            try {
                packet = nextSourcePacket(nullptr, false); // the peeked packets are being walked
            } catch (...) {
                return;
            }
            if (!packet)
                return;
            _peekedPackets.push_back(std::move(packet));
        }
        const AVPacket* packet = _peekedPackets[static_cast<std::size_t>(position)].get();
        if (packet->stream_index != streamIndex || packet->size <= 4)
            continue;
        ++sampled;
        const uint8_t* data = packet->data;
        const int64_t size = packet->size;
        int64_t at = 0;
        int units = 0;
        while (at + 4 <= size) {
            const int64_t length = (int64_t(data[at]) << 24) | (int64_t(data[at + 1]) << 16) | (int64_t(data[at + 2]) << 8)
                                   | int64_t(data[at + 3]);
            at += 4 + length;
            ++units;
        }
        if (units >= 1 && at == size)
            ++lengthPrefixed;
        else if ((data[0] == 0 && data[1] == 0 && data[2] == 1) || (data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1))
            ++startCodes;
        if (sampled >= sampleLimit)
            return;
    }
}

void Demuxer::reclassifyAttachedPictures(AVFormatContext* context)
{
    int count = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            stream->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
            ++count;
        }
    }
    _attachedPictureStreamsReclassified = count;
}

std::vector<int> Demuxer::hideUndecodableAudioStreams(AVFormatContext* context)
{
    std::vector<int> indices;
    _unresolvableAudioStreams.clear();
    std::string entries;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVCodecParameters* codec = context->streams[i]->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_AUDIO || codec->codec_id == AV_CODEC_ID_NONE)
            continue;
        if ((codec->sample_rate != 0 && codec->ch_layout.nb_channels != 0) || avcodec_find_decoder(codec->codec_id))
            continue;
        const std::string name = avcodec_get_name(codec->codec_id);
        _unresolvableAudioStreams.push_back({static_cast<int>(i), name});
        codec->codec_type = AVMEDIA_TYPE_ATTACHMENT;
        indices.push_back(static_cast<int>(i));
        entries += (entries.empty() ? "" : " ") + std::to_string(i) + "=" + name;
    }
    if (!indices.empty())
        log("[Demuxer] no decoder for audio stream(s) " + entries + "; not probed, source plays without them");
    return indices;
}

void Demuxer::markGeneratedPTSStreams(AVFormatContext* context)
{
    _generatedPTSStreams.clear();
    const std::string name = context->iformat && context->iformat->name ? context->iformat->name : "";
    const bool matroska = isMatroskaFamily(name);
    if (!matroska && !isAVIFamily(name))
        return;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* codec = context->streams[i]->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_VIDEO || codec->video_delay < 1
            || fourCCTimestampExemptCodecs().count(codec->codec_id) || (matroska && codec->codec_tag == 0))
            continue;
        _generatedPTSStreams.insert(static_cast<int32_t>(i));
        const uint32_t tag = codec->codec_tag;
        std::string tagText;
        bool printable = true;
        for (int b = 0; b < 4; ++b) {
            const auto c = static_cast<unsigned char>((tag >> (8 * b)) & 0xFF);
            if (c == 0 || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c > 0x7F)
                printable = false;
            tagText += static_cast<char>(c);
        }
        if (!printable) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", tag);
            tagText = hex;
        }
        log("[Demuxer] NE#407 stream=" + std::to_string(i) + " in " + name + " is FourCC-carried (tag=" + tagText
            + " videoDelay=" + std::to_string(codec->video_delay) + "); the container carries no PTS, so the +genpts axis "
            "is decode order. Clearing PTS, the decoder's reorder owns presentation.");
    }
}

void Demuxer::setReadByteBudget(int64_t count)
{
    std::lock_guard access(_accessLock);
    if (auto current = provider()) {
        current->setReadByteBudget(count);
        return;
    }
    if (!_formatContext || !_formatContext->pb)
        return;
    const int64_t read = _formatContext->pb->bytes_read;
    int64_t ceiling = read;
    if (count > 0 && __builtin_add_overflow(read, count, &ceiling))
        ceiling = INT64_MAX;
    _interrupt->pb = _formatContext->pb;
    _interrupt->ceiling = ceiling;
    _interrupt->inputCeilingHit = false;
}

void Demuxer::clearReadByteBudget()
{
    std::lock_guard access(_accessLock);
    if (auto current = provider())
        current->clearReadByteBudget();
    _interrupt->pb = nullptr;
    _interrupt->ceiling = INT64_MAX;
}

bool Demuxer::readByteBudgetExhausted()
{
    std::lock_guard access(_accessLock);
    if (auto current = provider(); current && current->readByteBudgetExhausted())
        return true;
    return _interrupt->inputCeilingHit;
}

} // namespace nimbra
