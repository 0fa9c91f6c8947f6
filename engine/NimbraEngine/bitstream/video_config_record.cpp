#include "bitstream/video_config_record.h"

#include "bitstream/nal_framing.h"

#include "demux/demuxer.h"
#include "diagnostics/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <limits>
#include <map>

namespace nimbra::VideoConfigRecord {

namespace {

constexpr int kMaxPacketsRead = 512;
constexpr int kMaxStreamPacketsScanned = 16;

bool startsWithStartCode(std::span<const uint8_t> bytes)
{
    return bytes.size() > 6
           && ((bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1)
               || (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1));
}

int hevcType(std::span<const uint8_t> unit)
{
    return unit.empty() ? -1 : (unit[0] >> 1) & 0x3F;
}

bool needsCompletion(const AVCodecParameters* p)
{
    return p && p->codec_id == AV_CODEC_ID_HEVC && p->extradata && p->extradata_size >= 23 && p->extradata[0] == 1
           && p->extradata[22] == 0 && (p->extradata[21] & 3) == 3;
}

void logEngine(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::engine, EngineLog::Level::info);
}

} // namespace

bool isLengthPrefixed(std::span<const uint8_t> bytes, int lengthSize)
{
    if (lengthSize < 1 || lengthSize > 4 || size_t(lengthSize) >= bytes.size())
        return false;
    const LengthPrefixedWalk walk = walkLengthPrefixedUnits(bytes, lengthSize);
    return walk.units > 0 && walk.end == bytes.size();
}

std::vector<std::vector<uint8_t>> annexBNALUnits(std::span<const uint8_t> bytes)
{
    std::vector<std::vector<uint8_t>> units;
    for (const auto& [s, e] : annexBNALRanges(bytes.data(), bytes.data() + bytes.size()))
        units.emplace_back(bytes.begin() + std::ptrdiff_t(s), bytes.begin() + std::ptrdiff_t(e));
    return units;
}

bool setExtradata(std::span<const uint8_t> bytes, AVCodecParameters* parameters)
{
    if (!parameters || bytes.size() > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    auto* buffer = static_cast<uint8_t*>(av_malloc(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!buffer)
        return false;
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    std::memset(buffer + bytes.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    parameters->extradata = buffer;
    parameters->extradata_size = int(bytes.size());
    return true;
}

std::optional<std::vector<uint8_t>> boxPayload(const char (&type)[5], std::span<const uint8_t> bytes)
{
    if (bytes.size() <= 8)
        return std::nullopt;
    for (size_t w = 0; w + 8 <= bytes.size(); ++w) {
        if (std::memcmp(bytes.data() + w + 4, type, 4) != 0)
            continue;
        const size_t size = (size_t(bytes[w]) << 24) | (size_t(bytes[w + 1]) << 16) | (size_t(bytes[w + 2]) << 8)
                            | bytes[w + 3];
        if (size <= 8 || size > bytes.size() - w)
            return std::nullopt;
        return std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(w + 8), bytes.begin() + std::ptrdiff_t(w + size));
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> recordFromAnnexB(std::span<const uint8_t> annexB, int codecID, int width,
                                                     int height)
{
    const bool hevc = codecID == AV_CODEC_ID_HEVC;
    if (!startsWithStartCode(annexB) || !(hevc || codecID == AV_CODEC_ID_H264))
        return std::nullopt;
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "mp4", "config-probe.mp4") < 0 || !context)
        return std::nullopt;
    context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    AVDictionary* options = nullptr;
    std::optional<std::vector<uint8_t>> record;
    AVStream* stream = nullptr;
    if (avio_open_dyn_buf(&context->pb) >= 0 && (stream = avformat_new_stream(context, nullptr))) {
        stream->time_base = {1, 90000};
        AVCodecParameters* p = stream->codecpar;
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->codec_id = AVCodecID(codecID);
        p->codec_tag = hevc ? MKTAG('h', 'v', 'c', '1') : MKTAG('a', 'v', 'c', '1');
        p->width = width < 1 ? 1920 : width;
        p->height = height < 1 ? 1080 : height;
        av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov", 0);
        const bool ok = setExtradata(annexB, p) && avformat_write_header(context, &options) >= 0;
        uint8_t* bytes = nullptr;
        const int size = avio_close_dyn_buf(context->pb, &bytes);
        context->pb = nullptr;
        if (ok && size > 8)
            record = boxPayload(hevc ? "hvcC" : "avcC", {bytes, size_t(size)});
        av_free(bytes);
    } else if (context->pb) {
        uint8_t* bytes = nullptr;
        avio_close_dyn_buf(context->pb, &bytes);
        context->pb = nullptr;
        av_free(bytes);
    }
    av_dict_free(&options);
    avformat_free_context(context);
    return record;
}

std::optional<std::vector<uint8_t>> parameterSetsOnlyAnnexB(std::span<const uint8_t> annexB)
{
    if (!startsWithStartCode(annexB))
        return std::nullopt;
    const auto units = annexBNALUnits(annexB);
    if (units.empty())
        return std::nullopt;
    std::vector<const std::vector<uint8_t>*> kept;
    bool haveSPS = false;
    for (const auto& unit : units) {
        const int type = hevcType(unit);
        if (type == 32 || type == 33 || type == 34) {
            kept.push_back(&unit);
            haveSPS = haveSPS || (unit[0] & 0x7E) == 0x42;
        }
    }
    if (kept.size() == units.size() || !haveSPS)
        return std::nullopt;
    std::vector<uint8_t> out;
    for (const auto* unit : kept) {
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), unit->begin(), unit->end());
    }
    return out;
}

std::string nalSummary(std::span<const uint8_t> annexB)
{
    std::vector<int> order;
    std::map<int, std::pair<int, size_t>> groups;
    for (const auto& unit : annexBNALUnits(annexB)) {
        const int type = hevcType(unit);
        auto [it, inserted] = groups.try_emplace(type, 0, 0);
        if (inserted)
            order.push_back(type);
        ++it->second.first;
        it->second.second += unit.size();
    }
    std::string text;
    for (int type : order) {
        std::string name;
        switch (type) {
        case 32: name = "VPS"; break;
        case 33: name = "SPS"; break;
        case 34: name = "PPS"; break;
        case 39: name = "SEI_PREF"; break;
        case 40: name = "SEI_SUFF"; break;
        default: name = "NAL" + std::to_string(type);
        }
        if (!text.empty())
            text += ", ";
        text += name + "\u00d7" + std::to_string(groups[type].first) + " (" + std::to_string(groups[type].second)
                + " B)";
    }
    return text;
}

void scanParameterSets(std::span<const uint8_t> packet, int lengthSize, ParameterSetSlots& slots)
{
    walkLengthPrefixedUnits(packet, lengthSize, [&](size_t offset, size_t length) {
        const auto unit = packet.subspan(offset, length);
        const int type = hevcType(unit);
        auto& slot = type == 32 ? slots.vps : type == 33 ? slots.sps : slots.pps;
        if ((type == 32 || type == 33 || type == 34) && !slot)
            slot.emplace(unit.begin(), unit.end());
    });
}

bool appendHVCCArray(int type, std::span<const uint8_t> nal, std::vector<uint8_t>& out)
{
    if (nal.size() > 0xFFFF)
        return false;
    out.push_back(uint8_t(0x80 | (type & 0x3F)));
    out.insert(out.end(), {0, 1, uint8_t(nal.size() >> 8), uint8_t(nal.size())});
    out.insert(out.end(), nal.begin(), nal.end());
    return true;
}

bool completeFromInBandParameterSets(Demuxer& demuxer, int32_t streamIndex, int64_t byteBudget)
{
    if (streamIndex < 0)
        return false;
    AVStream* stream = demuxer.stream(streamIndex);
    if (!stream || !needsCompletion(stream->codecpar))
        return false;
    if (!demuxer.providerIsSeekable())
        return false;
    demuxer.seek(0);
    demuxer.setReadByteBudget(byteBudget);
    ParameterSetSlots slots;
    int64_t bytesRead = 0;
    int packetsRead = 0;
    int scanned = 0;
    while (byteBudget >= 1 && !slots.complete()) {
        OwnedPacket packet;
        try {
            packet = demuxer.nextPacket();
        } catch (...) {
            break;
        }
        if (!packet)
            break;
        bytesRead += packet->size > 0 ? packet->size : 0;
        ++packetsRead;
        if (packet->stream_index == streamIndex) {
            if (packet->data && packet->size > 0)
                scanParameterSets({packet->data, size_t(packet->size)}, 4, slots);
            ++scanned;
        }
        packet.reset();
        if (packetsRead >= kMaxPacketsRead || scanned >= kMaxStreamPacketsScanned || bytesRead >= byteBudget)
            break;
    }
    demuxer.clearReadByteBudget();
    demuxer.seek(0);
    if (!slots.complete()) {
        logEngine("[VideoConfigRecord] in-band parameter-set scan found none: packets=" + std::to_string(scanned)
                  + " bytes=" + std::to_string(bytesRead) + " vps=" + (slots.vps ? "true" : "false")
                  + " sps=" + (slots.sps ? "true" : "false") + " pps=" + (slots.pps ? "true" : "false"));
        return false;
    }
    stream = demuxer.stream(streamIndex);
    if (!stream || !needsCompletion(stream->codecpar))
        return false;
    AVCodecParameters* p = stream->codecpar;
    std::vector<uint8_t> record(p->extradata, p->extradata + 22);
    record.push_back(3);
    if (!appendHVCCArray(32, *slots.vps, record) || !appendHVCCArray(33, *slots.sps, record)
        || !appendHVCCArray(34, *slots.pps, record))
        return false; // a parameter set longer than the record's 16-bit length field
    const int oldSize = p->extradata_size;
    uint8_t* old = p->extradata;
    if (!setExtradata(record, p))
        return false;
    av_free(old);
    logEngine("[VideoConfigRecord] completed hvcC from in-band parameter sets: " + std::to_string(oldSize) + " B -> "
              + std::to_string(record.size()) + " B");
    return true;
}

} // namespace nimbra::VideoConfigRecord
