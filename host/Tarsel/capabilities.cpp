#include "capabilities.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zerivu {
namespace {

// A decoder that decodes in software. Hardware wrappers (cuvid, qsv, v4l2m2m, ...) need a
// device this machine may not have, and FFmpeg 5.1's own "av1" decoder only drives a
// hardware accelerator, so neither counts.
bool hasSoftwareDecoder(AVCodecID id)
{
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (codec->id != id || !av_codec_is_decoder(codec))
            continue;
        if (codec->capabilities & AV_CODEC_CAP_HARDWARE)
            continue;
        if (id == AV_CODEC_ID_AV1 && std::strcmp(codec->name, "av1") == 0)
            continue;
        return true;
    }
    return false;
}

orvane::ChannelValue resolution(int width, int height)
{
    return orvane::ChannelMap{{"width", width}, {"height", height}};
}

} // namespace

CapabilityProbes probeCapabilities()
{
    CapabilityProbes probes;
    // Qt on Linux cannot report a display's extended-range headroom, and no hardware
    // decoder is used for AV1: both stay false.
    probes.extendedDynamicRangeDisplay = false;
    probes.av1HardwareDecode = false;
    probes.avcDecoder = hasSoftwareDecoder(AV_CODEC_ID_H264);
    probes.hevcDecoder = hasSoftwareDecoder(AV_CODEC_ID_HEVC);
    probes.av1Decoder = hasSoftwareDecoder(AV_CODEC_ID_AV1);
    probes.vc1Decoder = hasSoftwareDecoder(AV_CODEC_ID_VC1);
    return probes;
}

orvane::ChannelValue buildCapabilities(const CapabilityProbes& probes)
{
    const bool e = probes.extendedDynamicRangeDisplay;
    const bool a = probes.av1HardwareDecode;
    const bool hevcHdr = e && probes.hevcDecoder;
    return orvane::ChannelMap{
        {"supportsAvc", probes.avcDecoder},
        {"avcMainLevel", 52},
        {"supportsAvcHigh10", probes.avcDecoder},
        {"avcHigh10Level", 52},
        {"supportsHevc", probes.hevcDecoder},
        {"hevcMainLevel", 153},
        {"supportsHevcMain10", probes.hevcDecoder},
        {"hevcMain10Level", 153},
        {"supportsHevcDolbyVision", hevcHdr},
        {"supportsHevcDolbyVisionEl", hevcHdr},
        {"supportsHevcHdr10", hevcHdr},
        {"supportsHevcHdr10Plus", hevcHdr},
        {"supportsDvP5", hevcHdr},
        {"supportsDvP7", hevcHdr},
        {"supportsDvP8", hevcHdr},
        {"knownHevcDoviHdr10PlusBug", false},
        {"supportsVc1", probes.vc1Decoder},
        {"supportsAv1", probes.av1Decoder},
        {"supportsAv1Main10", probes.av1Decoder},
        {"supportsAv1Hdr10", e && a && probes.av1Decoder},
        {"supportsAv1Hdr10Plus", false},
        {"supportsAv1DolbyVision", false},
        {"maxResolutionAvc", resolution(3840, 2160)},
        {"maxResolutionHevc", resolution(3840, 2160)},
        {"maxResolutionAv1", a ? resolution(3840, 2160) : resolution(1920, 1080)},
        {"maxResolutionVc1", resolution(1920, 1080)},
        {"deviceModel", "Linux"},
    };
}

orvane::ChannelValue buildCapabilities()
{
    return buildCapabilities(probeCapabilities());
}

} // namespace zerivu
