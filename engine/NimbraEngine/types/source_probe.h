#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "types/playback_enums.h"
#include "types/track_info.h"

namespace nimbra {

class IOReader; // the demuxer's byte source

// What a load plays: a URL, or a custom byte reader with an optional input format hint.
struct MediaSource {
    struct Custom {
        std::shared_ptr<IOReader> reader;
        std::optional<std::string> formatHint;
    };
    std::variant<std::string, Custom> value;

    static MediaSource url(std::string u) { return {std::move(u)}; }
    static MediaSource custom(std::shared_ptr<IOReader> reader, std::optional<std::string> formatHint = std::nullopt)
    {
        return {Custom{std::move(reader), std::move(formatHint)}};
    }
    bool isURL() const { return value.index() == 0; }
    const std::string* urlValue() const { return std::get_if<std::string>(&value); }
    const Custom* customValue() const { return std::get_if<Custom>(&value); }
};

// A probed source, returned by a load and by the probe family.
struct SourceProbe {
    std::string url;
    double durationSeconds = 0;
    VideoFormat videoFormat = VideoFormat::sdr;
    int32_t videoCodecID = 0;
    std::optional<std::string> videoCodecName;
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    std::optional<double> videoFrameRate;
    bool isDolbyVision = false;
    std::optional<int> dvProfile;
    std::optional<VideoStreamFormat> videoStreamFormat;
    bool carriesHDR10PlusMetadata = false;
    bool carriesHDRVividMetadata = false;
    std::vector<TrackInfo> audioTracks;
    std::vector<TrackInfo> subtitleTracks;
    MediaMetadata metadata;
    bool isLive = false;

    bool operator==(const SourceProbe&) const = default;
};

// What a software decode probe of a source found.
struct SoftwareDecodeProbeResult {
    std::string codecName = "unknown";
    int32_t codecID = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool openSucceeded = false;
    std::optional<std::string> openError;
    int packetsRead = 0;
    int packetsFedToDecoder = 0;
    int framesDecoded = 0;
    std::optional<std::string> firstFramePixelFormat;
    int firstFrameWidth = 0;
    int firstFrameHeight = 0;
    std::optional<std::string> firstError;
    std::vector<double> frameTimesSeconds; // at most the first 240
    std::optional<std::string> firstFrameColor;

    bool operator==(const SoftwareDecodeProbeResult&) const = default;
};

} // namespace nimbra
