#pragma once

#include "types/track_info.h"

#include <optional>
#include <string>

struct AVCodecParameters;

namespace nimbra {

// The description of a stream from its codec parameters, with FFmpeg's own names.
VideoStreamFormat videoStreamFormat(const AVCodecParameters& parameters);

// Display names of the colour fields; a value the tables do not know is its own name; none
// when the field is not set.
std::optional<std::string> colorPrimariesDisplayName(const VideoStreamFormat& format);
std::optional<std::string> transferDisplayName(const VideoStreamFormat& format);
std::optional<std::string> matrixDisplayName(const VideoStreamFormat& format);
std::optional<std::string> rangeDisplayName(const VideoStreamFormat& format);

// A decoded frame's format and the pixel buffer format the decoder produced (hexString text).
struct DecodedVideoFormat {
    VideoStreamFormat frame;
    std::string pixelBufferFormat;

    std::string pixelBufferFormatDisplayName() const;
    bool operator==(const DecodedVideoFormat&) const = default;
};

} // namespace nimbra
