#include "bitstream/video_stream_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <map>

namespace nimbra {

namespace {

std::optional<std::string> name(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<std::string> lookUp(const std::optional<std::string>& value,
                                  const std::map<std::string, std::string>& table)
{
    if (!value)
        return std::nullopt;
    auto it = table.find(*value);
    return it == table.end() ? *value : it->second;
}

} // namespace

VideoStreamFormat videoStreamFormat(const AVCodecParameters& p)
{
    VideoStreamFormat format;
    if (p.bits_per_raw_sample > 0)
        format.bitDepth = p.bits_per_raw_sample;
    if (p.format != -1) {
        format.pixelFormat = name(av_get_pix_fmt_name(AVPixelFormat(p.format)));
        if (const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(p.format));
            descriptor && descriptor->nb_components >= 1)
            format.bitDepth = descriptor->comp[0].depth;
    }
    if (p.color_primaries != AVCOL_PRI_UNSPECIFIED)
        format.colorPrimaries = name(av_color_primaries_name(p.color_primaries));
    if (p.color_trc != AVCOL_TRC_UNSPECIFIED)
        format.transfer = name(av_color_transfer_name(p.color_trc));
    if (p.color_space != AVCOL_SPC_UNSPECIFIED)
        format.matrix = name(av_color_space_name(p.color_space));
    if (p.color_range != AVCOL_RANGE_UNSPECIFIED)
        format.range = name(av_color_range_name(p.color_range));
    if (p.profile != FF_PROFILE_UNKNOWN)
        format.profile = name(avcodec_profile_name(p.codec_id, p.profile));
    return format;
}

std::optional<std::string> colorPrimariesDisplayName(const VideoStreamFormat& format)
{
    static const std::map<std::string, std::string> table = {
        {"bt709", "BT.709"},         {"bt2020", "BT.2020"},        {"smpte432", "Display P3"},
        {"smpte431", "DCI-P3"},      {"bt470bg", "BT.601 PAL"},    {"smpte170m", "BT.601 NTSC"},
        {"bt470m", "BT.470 M"},      {"smpte240m", "SMPTE 240M"},
    };
    return lookUp(format.colorPrimaries, table);
}

std::optional<std::string> transferDisplayName(const VideoStreamFormat& format)
{
    static const std::map<std::string, std::string> table = {
        {"bt709", "BT.709 (SDR)"},        {"smpte2084", "PQ (SMPTE ST 2084)"}, {"arib-std-b67", "HLG"},
        {"smpte170m", "BT.601 (SDR)"},    {"bt601", "BT.601 (SDR)"},           {"bt2020-10", "BT.2020 (SDR)"},
        {"bt2020-12", "BT.2020 (SDR)"},   {"iec61966-2-1", "sRGB"},            {"linear", "Linear"},
    };
    return lookUp(format.transfer, table);
}

std::optional<std::string> matrixDisplayName(const VideoStreamFormat& format)
{
    static const std::map<std::string, std::string> table = {
        {"bt709", "BT.709"},   {"bt2020nc", "BT.2020 NCL"}, {"bt2020c", "BT.2020 CL"},
        {"bt470bg", "BT.601"}, {"smpte170m", "BT.601"},     {"ictcp", "ICtCp"},
        {"gbr", "RGB"},
    };
    return lookUp(format.matrix, table);
}

std::optional<std::string> rangeDisplayName(const VideoStreamFormat& format)
{
    static const std::map<std::string, std::string> table = {{"tv", "Limited"}, {"pc", "Full"}};
    return lookUp(format.range, table);
}

std::string DecodedVideoFormat::pixelBufferFormatDisplayName() const
{
    static const std::map<std::string, std::string> table = {
        {"420v", "NV12 (420v)"},
        {"420f", "NV12 full range (420f)"},
        {"x420", "P010 (x420)"},
        {"xf20", "P010 full range (xf20)"},
    };
    return *lookUp(pixelBufferFormat, table);
}

} // namespace nimbra
