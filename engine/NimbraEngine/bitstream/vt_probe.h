#pragma once

#include <string>

struct AVCodecParameters;

namespace nimbra {

struct HardwareDecodeVerdict {
    enum class Kind { supported, unsupported, unclassifiable };
    Kind kind = Kind::unsupported;
    std::string reason; // for unclassifiable
    bool operator==(const HardwareDecodeVerdict&) const = default;
};

// Whether this platform can decode a video stream, answered from its codec parameters: H.264
// and HEVC are tried by opening the platform's decoder (FFmpeg, software) over the stream's
// decoder configuration record; AV1 is answered from its profile.
namespace VTProbe {
HardwareDecodeVerdict hardwareDecodeVerdict(const AVCodecParameters& parameters);
bool canHardwareDecode(const AVCodecParameters& parameters);
// Whether an AV1 decoder is available; asked once per process.
bool av1HardwareDecodeSupported();
} // namespace VTProbe

} // namespace nimbra
