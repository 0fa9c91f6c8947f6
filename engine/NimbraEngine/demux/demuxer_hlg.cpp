#include "demux/demuxer.h"

#include "diagnostics/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace nimbra {

namespace {

struct Framing {
    bool lengthPrefixed = false;
    int lengthSize = 4;
};

// From the codec configuration: length-prefixed NAL units (avcC/hvcC) and their length size,
// or Annex B start codes.
Framing framingOf(const AVCodecParameters* codec)
{
    Framing framing;
    const uint8_t* extra = codec->extradata;
    const int size = codec->extradata_size;
    if (!extra || size < 7)
        return framing;
    if (codec->codec_id == AV_CODEC_ID_H264 && extra[0] == 1) {
        framing.lengthPrefixed = true;
        framing.lengthSize = (extra[4] & 0x3) + 1;
    } else if (codec->codec_id == AV_CODEC_ID_HEVC && size >= 23 && (extra[0] == 1 || extra[0] == 0)
               && !(extra[0] == 0 && extra[1] == 0 && (extra[2] == 1 || (extra[2] == 0 && extra[3] == 1)))) {
        framing.lengthPrefixed = true;
        framing.lengthSize = (extra[21] & 0x3) + 1;
    }
    return framing;
}

// The preferred transfer characteristics of the first alternative transfer characteristics
// SEI message (payload type 147) in an SEI NAL unit, when there is one.
std::optional<int> alternativeTransfer(const uint8_t* nal, std::size_t size, int headerBytes)
{
    std::vector<uint8_t> payload;
    payload.reserve(size);
    int zeros = 0;
    for (std::size_t i = static_cast<std::size_t>(headerBytes); i < size; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        payload.push_back(nal[i]);
    }
    std::size_t at = 0;
    while (at < payload.size()) {
        int type = 0;
        while (at < payload.size() && payload[at] == 0xFF) {
            type += 255;
            ++at;
        }
        if (at >= payload.size())
            return std::nullopt;
        type += payload[at++];
        std::size_t length = 0;
        while (at < payload.size() && payload[at] == 0xFF) {
            length += 255;
            ++at;
        }
        if (at >= payload.size())
            return std::nullopt;
        length += payload[at++];
        if (at + length > payload.size())
            return std::nullopt;
        if (type == 147 && length > 0)
            return payload[at];
        at += length;
        if (at < payload.size() && payload[at] == 0x80 && at + 1 == payload.size())
            break; // rbsp trailing bits
    }
    return std::nullopt;
}

std::optional<int> scanPacket(const AVPacket* packet, bool hevc, const Framing& framing)
{
    std::vector<std::pair<const uint8_t*, std::size_t>> units;
    const uint8_t* data = packet->data;
    const std::size_t size = static_cast<std::size_t>(packet->size);
    if (framing.lengthPrefixed) {
        std::size_t at = 0;
        while (at + static_cast<std::size_t>(framing.lengthSize) <= size) {
            std::size_t length = 0;
            for (int b = 0; b < framing.lengthSize; ++b)
                length = (length << 8) | data[at + static_cast<std::size_t>(b)];
            at += static_cast<std::size_t>(framing.lengthSize);
            if (length == 0 || at + length > size)
                break;
            units.emplace_back(data + at, length);
            at += length;
        }
    } else {
        std::size_t start = std::string::npos;
        for (std::size_t i = 0; i + 3 <= size; ++i) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                if (start != std::string::npos) {
                    std::size_t end = i;
                    while (end > start && data[end - 1] == 0)
                        --end;
                    units.emplace_back(data + start, end - start);
                }
                start = i + 3;
                i += 2;
            }
        }
        if (start != std::string::npos && start < size)
            units.emplace_back(data + start, size - start);
    }
    for (const auto& [nal, length] : units) {
        if (length < 2)
            continue;
        const int type = hevc ? (nal[0] >> 1) & 0x3F : nal[0] & 0x1F;
        const bool sei = hevc ? (type == 39 || type == 40) : type == 6;
        if (!sei)
            continue;
        if (auto value = alternativeTransfer(nal, length, hevc ? 2 : 1))
            return value;
    }
    return std::nullopt;
}

} // namespace

void Demuxer::detectHLG()
{
    if (_openProfile.skipStreamInfo)
        return;
    const int32_t index = videoStreamIndex();
    if (index < 0)
        return;
    AVStream* stream = nullptr;
    {
        std::lock_guard lock(_streamTableLock);
        if (index >= static_cast<int32_t>(_streamTable.size()))
            return;
        stream = _streamTable[static_cast<std::size_t>(index)];
        ++_streamUsers;
    }
    struct Release {
        Demuxer* demuxer;
        ~Release()
        {
            std::lock_guard lock(demuxer->_streamTableLock);
            if (--demuxer->_streamUsers == 0)
                demuxer->_streamTableCondition.notify_all();
        }
    } release{this};
    AVCodecParameters* codec = stream->codecpar;
    const bool hevc = codec->codec_id == AV_CODEC_ID_HEVC;
    const AVColorTransferCharacteristic declared = codec->color_trc;
    if (stream->discard == AVDISCARD_ALL || (!hevc && codec->codec_id != AV_CODEC_ID_H264)
        || codec->color_primaries != AVCOL_PRI_BT2020
        || (declared != AVCOL_TRC_BT709 && declared != AVCOL_TRC_UNSPECIFIED && declared != AVCOL_TRC_BT2020_10
            && declared != AVCOL_TRC_BT2020_12))
        return;
    const Framing framing = framingOf(codec);
    std::optional<int> found;
    int videoPackets = 0;
    {
        std::lock_guard access(_accessLock);
        for (std::size_t position = 0; position < 64 && !found && videoPackets < 8; ++position) {
            if (position >= _peekedPackets.size()) {
                OwnedPacket packet;
                try {
                    packet = nextSourcePacket(nullptr, false); // the peeked packets are being walked
                } catch (...) {
                    break;
                }
                if (!packet)
                    break;
                _peekedPackets.push_back(std::move(packet));
            }
            const AVPacket* packet = _peekedPackets[position].get();
            if (packet->stream_index != index || !packet->data || packet->size <= 0)
                continue;
            ++videoPackets;
            found = scanPacket(packet, hevc, framing);
        }
    }
    if (found == 18) {
        codec->color_trc = AVCOL_TRC_ARIB_STD_B67;
        const char* name = av_color_transfer_name(declared);
        EngineLog::log("[Demuxer] NE#839 stream=" + std::to_string(index)
                           + ": alternative transfer SEI names HLG over a declared trc="
                           + (name ? std::string(name) : std::to_string(static_cast<int>(declared)))
                           + "; the stream is HLG (videoPackets=" + std::to_string(videoPackets) + ")",
                       EngineLog::Category::demux);
    }
}

} // namespace nimbra
