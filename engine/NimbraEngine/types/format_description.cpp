#include "types/format_description.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace nimbra {

FormatDescription::FormatDescription(const AVCodecParameters* parameters)
{
    if (!parameters)
        return;
    AVCodecParameters* copy = avcodec_parameters_alloc();
    if (!copy)
        return;
    if (avcodec_parameters_copy(copy, parameters) < 0) {
        avcodec_parameters_free(&copy);
        return;
    }
    params_ = std::shared_ptr<const AVCodecParameters>(copy, [](const AVCodecParameters* p) {
        auto* q = const_cast<AVCodecParameters*>(p);
        avcodec_parameters_free(&q);
    });
}

#define NIMBRA_FIELD(type, name, expr, fallback)                                                                       \
    type FormatDescription::name() const                                                                               \
    {                                                                                                                  \
        return params_ ? static_cast<type>(params_->expr) : fallback;                                                  \
    }

NIMBRA_FIELD(AVMediaType, mediaType, codec_type, AVMEDIA_TYPE_UNKNOWN)
NIMBRA_FIELD(AVCodecID, codecID, codec_id, AV_CODEC_ID_NONE)
NIMBRA_FIELD(uint32_t, codecTag, codec_tag, 0)
NIMBRA_FIELD(int, profile, profile, FF_PROFILE_UNKNOWN)
NIMBRA_FIELD(int, level, level, FF_LEVEL_UNKNOWN)
NIMBRA_FIELD(int, width, width, 0)
NIMBRA_FIELD(int, height, height, 0)
NIMBRA_FIELD(int, bitsPerRawSample, bits_per_raw_sample, 0)
NIMBRA_FIELD(AVColorPrimaries, colorPrimaries, color_primaries, AVCOL_PRI_UNSPECIFIED)
NIMBRA_FIELD(AVColorTransferCharacteristic, colorTransfer, color_trc, AVCOL_TRC_UNSPECIFIED)
NIMBRA_FIELD(AVColorSpace, colorSpace, color_space, AVCOL_SPC_UNSPECIFIED)
NIMBRA_FIELD(AVColorRange, colorRange, color_range, AVCOL_RANGE_UNSPECIFIED)
NIMBRA_FIELD(AVChromaLocation, chromaLocation, chroma_location, AVCHROMA_LOC_UNSPECIFIED)
NIMBRA_FIELD(AVFieldOrder, fieldOrder, field_order, AV_FIELD_UNKNOWN)
NIMBRA_FIELD(int, sampleRate, sample_rate, 0)
NIMBRA_FIELD(int, channels, ch_layout.nb_channels, 0)
NIMBRA_FIELD(int, frameSize, frame_size, 0)
#undef NIMBRA_FIELD

std::string FormatDescription::codecName() const
{
    return params_ ? avcodec_get_name(params_->codec_id) : "none";
}

AVRational FormatDescription::sampleAspectRatio() const
{
    return params_ ? params_->sample_aspect_ratio : AVRational{0, 1};
}

AVPixelFormat FormatDescription::pixelFormat() const
{
    if (!params_ || params_->codec_type != AVMEDIA_TYPE_VIDEO)
        return AV_PIX_FMT_NONE;
    return static_cast<AVPixelFormat>(params_->format);
}

uint64_t FormatDescription::channelMask() const
{
    if (!params_ || params_->ch_layout.order != AV_CHANNEL_ORDER_NATIVE)
        return 0;
    return params_->ch_layout.u.mask;
}

std::string FormatDescription::channelLayoutDescription() const
{
    if (!params_ || params_->ch_layout.nb_channels == 0)
        return {};
    char buf[128] = {0};
    if (av_channel_layout_describe(&params_->ch_layout, buf, sizeof buf) < 0)
        return {};
    return buf;
}

std::span<const uint8_t> FormatDescription::extradata() const
{
    if (!params_ || !params_->extradata || params_->extradata_size <= 0)
        return {};
    return {params_->extradata, static_cast<size_t>(params_->extradata_size)};
}

bool FormatDescription::operator==(const FormatDescription& other) const
{
    if (params_ == other.params_)
        return true;
    if (!params_ || !other.params_)
        return false;
    const AVCodecParameters& a = *params_;
    const AVCodecParameters& b = *other.params_;
    if (a.codec_type != b.codec_type || a.codec_id != b.codec_id || a.codec_tag != b.codec_tag || a.format != b.format
        || a.profile != b.profile || a.level != b.level)
        return false;
    if (a.width != b.width || a.height != b.height || a.color_primaries != b.color_primaries
        || a.color_trc != b.color_trc || a.color_space != b.color_space || a.color_range != b.color_range
        || a.chroma_location != b.chroma_location || a.field_order != b.field_order)
        return false;
    if (a.sample_rate != b.sample_rate || av_channel_layout_compare(&a.ch_layout, &b.ch_layout) != 0)
        return false;
    const auto ea = extradata(), eb = other.extradata();
    return ea.size() == eb.size() && (ea.empty() || std::memcmp(ea.data(), eb.data(), ea.size()) == 0);
}

} // namespace nimbra
