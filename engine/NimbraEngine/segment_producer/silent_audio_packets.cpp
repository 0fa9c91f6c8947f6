#include "segment_producer/silent_audio_packets.h"

#include "diagnostics/packet_census.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include <memory>

namespace nimbra {

namespace {
struct ContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// The object type of an AudioSpecificConfig (5 bits, 31 escapes to 32 + 6 bits).
int aacObjectType(const AVCodecParameters& track)
{
    if (track.extradata_size < 1)
        return -1;
    int type = track.extradata[0] >> 3;
    if (type == 31 && track.extradata_size >= 2)
        type = 32 + (((track.extradata[0] & 0x07) << 3) | (track.extradata[1] >> 5));
    return type;
}

AVSampleFormat chooseSampleFormat(const AVCodec* codec, int bits)
{
    const int wanted = bits > 16 ? 4 : 2;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (av_get_bytes_per_sample(*f) == wanted)
            return *f;
    return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_NONE;
}
} // namespace

std::variant<SilentAudioPackets, std::string> makeSilentAudioPackets(const AVCodecParameters& track, int64_t first,
                                                                     int64_t end, AVRational timeBase)
{
    if (track.codec_id == AV_CODEC_ID_AAC) {
        const bool lowComplexity =
            track.profile == FF_PROFILE_AAC_LOW || (track.profile == FF_PROFILE_UNKNOWN && aacObjectType(track) == 2);
        if (!lowComplexity)
            return "AAC profile " + std::to_string(track.profile) + " is not Low Complexity";
    }
    const AVCodec* codec = avcodec_find_encoder(track.codec_id);
    if (!codec)
        return std::string("this FFmpeg build has no ") + avcodec_get_name(track.codec_id) + " encoder";
    if (track.sample_rate <= 0 || track.ch_layout.nb_channels <= 0)
        return std::string("the track declares no sample rate or channel count");
    std::unique_ptr<AVCodecContext, ContextDeleter> context(avcodec_alloc_context3(codec));
    if (!context)
        return std::string("encoder context allocation failed");
    context->sample_rate = track.sample_rate;
    context->time_base = AVRational{1, track.sample_rate};
    const int copied = track.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC
                           ? (av_channel_layout_default(&context->ch_layout, track.ch_layout.nb_channels), 0)
                           : av_channel_layout_copy(&context->ch_layout, &track.ch_layout);
    if (copied < 0)
        return std::string("channel layout copy failed");
    context->bits_per_raw_sample = track.bits_per_raw_sample;
    context->sample_fmt = chooseSampleFormat(codec, track.bits_per_raw_sample);
    if (context->sample_fmt == AV_SAMPLE_FMT_NONE)
        return std::string("the encoder lists no sample format");
    if (track.codec_id == AV_CODEC_ID_AAC || track.codec_id == AV_CODEC_ID_AC3 || track.codec_id == AV_CODEC_ID_EAC3)
        context->bit_rate = track.bit_rate;
    if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0)
        return "avcodec_open2 refused the track's parameters (" + std::to_string(opened) + ")";

    SilentAudioPackets result;
    result.encoderName = codec->name;
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    const AVRational rate{1, track.sample_rate};
    const int64_t span = av_rescale_q(end - first, timeBase, rate);
    if (span <= 0)
        return result;
    const int64_t count = std::max<int64_t>(1, span / frameSize);

    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!frame)
        return std::string("frame allocation failed");
    frame->format = context->sample_fmt;
    frame->nb_samples = frameSize;
    frame->sample_rate = context->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
        return std::string("frame allocation failed");
    av_samples_set_silence(frame->extended_data, 0, frameSize, context->ch_layout.nb_channels, context->sample_fmt);

    auto drain = [&]() {
        for (;;) {
            AVPacket* packet = PacketCensus::allocatePacket();
            if (!packet)
                return;
            if (avcodec_receive_packet(context.get(), packet) < 0) {
                PacketCensus::releasePacket(packet);
                return;
            }
            result.packets.emplace_back(packet);
        }
    };
    int64_t sent = 0;
    while (int64_t(result.packets.size()) < count && sent < count + 16) {
        frame->pts = sent * frameSize;
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            break;
        ++sent;
        drain();
    }
    if (int64_t(result.packets.size()) < count) {
        avcodec_send_frame(context.get(), nullptr);
        drain();
    }
    while (int64_t(result.packets.size()) > count)
        result.packets.pop_back();
    for (int64_t i = 0; i < int64_t(result.packets.size()); ++i) {
        AVPacket* packet = result.packets[size_t(i)].get();
        packet->pts = packet->dts = first + av_rescale_q(i * frameSize, rate, timeBase);
        packet->duration = av_rescale_q(frameSize, rate, timeBase);
        packet->flags |= AV_PKT_FLAG_KEY;
    }
    return result;
}

} // namespace nimbra
