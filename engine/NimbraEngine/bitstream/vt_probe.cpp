#include "bitstream/vt_probe.h"

#include "diagnostics/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>

namespace nimbra::VTProbe {

namespace {

void logEngine(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::engine, EngineLog::Level::info);
}

std::string sizeText(const AVCodecParameters& p)
{
    return std::to_string(p.width) + "x" + std::to_string(p.height);
}

HardwareDecodeVerdict unclassifiable(const AVCodecParameters& p, std::string reason)
{
    logEngine("[VTProbe] hardwareDecodeVerdict codec=" + std::to_string(p.codec_id) + " " + sizeText(p)
              + " -> unclassifiable (" + reason + ")");
    return {HardwareDecodeVerdict::Kind::unclassifiable, std::move(reason)};
}

// Opens the platform decoder over the stream's decoder configuration; 0 on success.
int openDecoder(const AVCodecParameters& parameters)
{
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return AVERROR(ENOMEM);
    int rc = avcodec_parameters_to_context(context, &parameters);
    if (rc >= 0)
        rc = avcodec_open2(context, codec, nullptr);
    avcodec_free_context(&context);
    return rc < 0 ? rc : 0;
}

} // namespace

HardwareDecodeVerdict hardwareDecodeVerdict(const AVCodecParameters& p)
{
    const bool h264 = p.codec_id == AV_CODEC_ID_H264;
    const bool hevc = p.codec_id == AV_CODEC_ID_HEVC;
    if (!h264 && !hevc)
        return {HardwareDecodeVerdict::Kind::unclassifiable, "codec outside the H.264 / HEVC gate"};
    if (!p.extradata || p.extradata_size <= 0)
        return unclassifiable(p, "no extradata");
    if (p.extradata[0] == 0)
        return unclassifiable(p, "Annex-B extradata");
    const bool inBand = h264 ? (p.extradata_size < 6 || (p.extradata[5] & 0x1F) == 0)
                             : (p.extradata_size <= 22 || p.extradata[22] == 0);
    if (inBand)
        return unclassifiable(p, "in-band parameter sets");
    const int status = openDecoder(p);
    if (status == AVERROR_DECODER_NOT_FOUND)
        return unclassifiable(p, "format description failed, status=" + std::to_string(status));
    const bool supported = status == 0;
    logEngine("[VTProbe] canHardwareDecode codec=" + std::to_string(p.codec_id) + " " + sizeText(p) + " -> "
              + (supported ? "true" : "false") + " (status=" + std::to_string(status) + ")");
    return {supported ? HardwareDecodeVerdict::Kind::supported : HardwareDecodeVerdict::Kind::unsupported, {}};
}

bool canHardwareDecode(const AVCodecParameters& p)
{
    if (p.codec_id == AV_CODEC_ID_AV1) {
        bool answer = false;
        if (p.extradata && p.extradata_size >= 4 && (p.extradata[0] & 0x80))
            answer = p.extradata[1] < 0x20;
        else
            answer = p.profile <= 0;
        logEngine("[VTProbe] canHardwareDecode codec=av01 profile=" + std::to_string(p.profile) + " -> "
                  + (answer ? "true" : "false"));
        return answer;
    }
    return hardwareDecodeVerdict(p).kind != HardwareDecodeVerdict::Kind::unsupported;
}

bool av1HardwareDecodeSupported()
{
    static const bool supported = [] {
        const bool found = avcodec_find_decoder(AV_CODEC_ID_AV1) != nullptr;
        logEngine(std::string("[VTProbe] codec=av01 hwSupported=") + (found ? "true" : "false"));
        return found;
    }();
    return supported;
}

} // namespace nimbra::VTProbe
