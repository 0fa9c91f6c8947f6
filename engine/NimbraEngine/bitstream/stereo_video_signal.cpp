#include "bitstream/stereo_video_signal.h"

#include "bitstream/init_segment_edits.h"

#include <cstring>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace nimbra {

namespace {

constexpr int kCodecHEVC = AV_CODEC_ID_HEVC;

uint32_t readU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void appendBoxHeader(std::vector<uint8_t>& out, uint32_t size, const char* type)
{
    appendU32(out, size);
    out.insert(out.end(), type, type + 4);
}

std::string packingText(StereoVideoSignal::FramePacking packing)
{
    std::string text = "frame-packed ";
    text += packing.kind == StereoVideoSignal::FramePacking::Kind::sideBySide ? "side by side" : "over-under";
    if (packing.reversed)
        text += ", right view first";
    return text + " (vexu, CH-STEREO)";
}

} // namespace

std::optional<StereoVideoSignal::DeclaredPacking>
StereoVideoSignal::stereo3DSideData(std::span<const CodedSideData> sideData)
{
    for (const auto& entry : sideData) {
        if (entry.type != kSideDataStereo3D || entry.data.size() < 36)
            continue;
        int32_t type = 0;
        int32_t flags = 0;
        std::memcpy(&type, entry.data.data(), 4);
        std::memcpy(&flags, entry.data.data() + 4, 4);
        return DeclaredPacking{type, (flags & 1) != 0};
    }
    return std::nullopt;
}

std::pair<std::optional<StereoVideoSignal>, std::string>
StereoVideoSignal::decide(StereoPresentation presentation, int codecID, bool multilayer,
                          std::optional<DeclaredPacking> declared, bool presentsStereo)
{
    static const std::string h264Text =
        "2D: frame-packed stereo is only signalled on HEVC (AVPlayer refuses it on H.264 over HLS)";
    const bool hevc = codecID == kCodecHEVC;
    if (!presentsStereo)
        return {std::nullopt, "2D: this system presents video in 2D"};
    if (presentation == StereoPresentation::mono)
        return {std::nullopt, "2D: the host asked for 2D"};
    if (presentation == StereoPresentation::sideBySide || presentation == StereoPresentation::overUnder) {
        if (!hevc)
            return {std::nullopt, h264Text};
        const FramePacking packing{presentation == StereoPresentation::sideBySide ? FramePacking::Kind::sideBySide
                                                                                  : FramePacking::Kind::overUnder,
                                   false};
        return {framePacked(packing), packingText(packing)};
    }
    if (multilayer) {
        if (hevc)
            return {multiview(), "MV-HEVC: second view kept (lhvC, CH-STEREO)"};
        return {std::nullopt, "2D: a multilayer stream that is not HEVC"};
    }
    if (declared && (declared->type == 1 || declared->type == 2)) {
        if (!hevc)
            return {std::nullopt, h264Text};
        const FramePacking packing{declared->type == 1 ? FramePacking::Kind::sideBySide : FramePacking::Kind::overUnder,
                                   declared->inverted};
        return {framePacked(packing), packingText(packing)};
    }
    return {std::nullopt, "2D: the source declares no stereo"};
}

std::vector<uint8_t> StereoVideoSignal::vexuBox(FramePacking packing)
{
    std::vector<uint8_t> out;
    appendBoxHeader(out, 53, "vexu");
    appendBoxHeader(out, 21, "eyes");
    appendBoxHeader(out, 13, "stri");
    appendU32(out, 0);
    out.push_back(packing.reversed ? 0x0B : 0x03);
    appendBoxHeader(out, 24, "pack");
    appendBoxHeader(out, 16, "pkin");
    appendU32(out, 0);
    const char* kind = packing.kind == FramePacking::Kind::sideBySide ? "side" : "over";
    out.insert(out.end(), kind, kind + 4);
    return out;
}

std::vector<StereoVideoSignal::Box> StereoVideoSignal::boxes(std::span<const uint8_t> data, size_t from, size_t to)
{
    std::vector<Box> found;
    const size_t end = std::min(to, data.size());
    size_t o = from;
    while (o + 8 <= end) {
        const uint32_t size32 = readU32(data.data() + o);
        if (size32 == 1)
            break;
        bool ascii = true;
        for (size_t i = 4; i < 8; ++i)
            ascii = ascii && data[o + i] <= 0x7F;
        if (!ascii)
            break;
        const size_t size = size32 == 0 ? end - o : size32;
        if (size < 8 || size > end - o)
            break;
        found.push_back({o, std::string(reinterpret_cast<const char*>(data.data() + o + 4), 4), o + 8, o + size});
        o += size;
    }
    return found;
}

std::optional<std::vector<uint8_t>> StereoVideoSignal::injectFramePacking(FramePacking packing,
                                                                          std::span<const uint8_t> initSegment)
{
    return initSegmentWithFramePacking(initSegment, packing);
}

} // namespace nimbra
