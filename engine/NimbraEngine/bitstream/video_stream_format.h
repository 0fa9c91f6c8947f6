#pragma once

#include <optional>
#include <string>

struct AVCodecParameters;

namespace nimbra {

// A video signal described with FFmpeg's own names.
struct VideoStreamFormat {
    std::optional<std::string> pixelFormat;
    std::optional<int> bitDepth;
    std::optional<std::string> colorPrimaries;
    std::optional<std::string> transfer;
    std::optional<std::string> matrix;
    std::optional<std::string> range;
    std::optional<std::string> profile;

    static VideoStreamFormat fromCodecParameters(const AVCodecParameters& parameters);

    std::optional<std::string> colorPrimariesDisplayName() const;
    std::optional<std::string> transferDisplayName() const;
    std::optional<std::string> matrixDisplayName() const;
    std::optional<std::string> rangeDisplayName() const;

    bool operator==(const VideoStreamFormat&) const = default;
};

// A decoded frame's format and the pixel buffer format the decoder produced.
struct DecodedVideoFormat {
    VideoStreamFormat frame;
    std::string pixelBufferFormat;

    std::string pixelBufferFormatDisplayName() const;
    bool operator==(const DecodedVideoFormat&) const = default;
};

} // namespace nimbra
