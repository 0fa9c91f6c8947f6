#include "bitstream/codec_strings.h"

#include "bitstream/h264_parameter_sets.h"
#include "bitstream/nal_framing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdio>

namespace nimbra {

namespace {

std::span<const uint8_t> extradataOf(const AVCodecParameters& p)
{
    if (!p.extradata || p.extradata_size <= 0)
        return {};
    return {p.extradata, size_t(p.extradata_size)};
}

} // namespace

std::string avc1CodecString(const AVCodecParameters& parameters)
{
    const auto extradata = extradataOf(parameters);
    int profile = 0;
    int constraints = 0;
    int level = 0;
    if (extradata.size() >= 4 && extradata[0] == 1) {
        profile = extradata[1];
        constraints = extradata[2];
        level = extradata[3];
    } else if (auto sps = h264FirstSPS(extradata); sps && sps->size() >= 4 && ((*sps)[0] & 0x1F) == 7) {
        profile = (*sps)[1];
        constraints = (*sps)[2];
        level = (*sps)[3];
    } else {
        profile = parameters.profile > 0 ? (parameters.profile & 0xFF) : 100;
        if (parameters.profile > 0) {
            if (parameters.profile & (1 << 9))
                constraints |= 0x40;
            if (parameters.profile & (1 << 11))
                constraints |= 0x10;
        }
        level = parameters.level > 0 ? parameters.level : 40;
    }
    char text[32];
    std::snprintf(text, sizeof text, "avc1.%02X%02X%02X", profile & 0xFF, constraints & 0xFF, level & 0xFF);
    return text;
}

std::optional<std::string> hevcCodecString(std::span<const uint8_t> hvcC, const std::string& prefix)
{
    if (hvcC.size() < 13 || hvcC[0] != 1)
        return std::nullopt;
    const int space = hvcC[1] >> 6;
    const int tier = (hvcC[1] >> 5) & 1;
    const int profileIdc = hvcC[1] & 0x1F;
    uint32_t flags = (uint32_t(hvcC[2]) << 24) | (uint32_t(hvcC[3]) << 16) | (uint32_t(hvcC[4]) << 8) | hvcC[5];
    uint32_t reversed = 0;
    for (int i = 0; i < 32; ++i)
        if (flags & (1u << i))
            reversed |= 1u << (31 - i);
    std::string text = prefix + ".";
    if (space > 0)
        text += char('A' + space - 1);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d.%x.%c%d", profileIdc, reversed, tier ? 'H' : 'L',
                  std::min<int>(hvcC[12], 153));
    text += buffer;
    int lastNonZero = -1;
    for (int i = 0; i < 6; ++i)
        if (hvcC[6 + size_t(i)] != 0)
            lastNonZero = i;
    for (int i = 0; i <= lastNonZero; ++i) {
        std::snprintf(buffer, sizeof buffer, ".%02x", hvcC[6 + size_t(i)]);
        text += buffer;
    }
    return text;
}

std::optional<std::string> hevcCodecStringFromAnnexBSPS(std::span<const uint8_t> extradata, const std::string& prefix)
{
    for (const auto& [start, end] : annexBNALRanges(extradata.data(), extradata.data() + extradata.size())) {
        if (end - start <= 2 || (extradata[start] & 0x7E) != 0x42)
            continue;
        const auto rbsp = unescapeRBSP(extradata.subspan(start + 2, end - start - 2));
        if (rbsp.size() < 13)
            return std::nullopt;
        std::vector<uint8_t> pseudo{1};
        pseudo.insert(pseudo.end(), rbsp.begin() + 1, rbsp.begin() + 13);
        return hevcCodecString(pseudo, prefix);
    }
    return std::nullopt;
}

std::string hvc1CodecString(const AVCodecParameters& parameters, int fallbackLevel)
{
    const auto extradata = extradataOf(parameters);
    if (auto text = hevcCodecString(extradata, "hvc1"))
        return *text;
    if (auto text = hevcCodecStringFromAnnexBSPS(extradata, "hvc1"))
        return *text;
    return "hvc1.2.4.L" + std::to_string(fallbackLevel);
}

std::optional<std::string> audioCodecString(const AVCodecParameters& parameters)
{
    switch (parameters.codec_id) {
    case AV_CODEC_ID_AAC: {
        // FFmpeg's AAC profiles are the MPEG-4 audio object types less one.
        const int objectType = parameters.profile >= 0 ? parameters.profile + 1 : 2;
        return "mp4a.40." + std::to_string(objectType);
    }
    case AV_CODEC_ID_AC3: return "ac-3";
    case AV_CODEC_ID_EAC3: return "ec-3";
    case AV_CODEC_ID_FLAC: return "fLaC";
    case AV_CODEC_ID_OPUS: return "Opus";
    case AV_CODEC_ID_ALAC: return "alac";
    case AV_CODEC_ID_MP3: return "mp4a.40.34";
    default: return std::nullopt;
    }
}

} // namespace nimbra
