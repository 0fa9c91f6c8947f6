#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

// One track of the loaded source. `id` is the container stream index for an embedded track,
// the engine's id for an external one. Equal field by field.
struct TrackInfo {
    int64_t id = 0;
    std::string name;
    std::string codec; // FFmpeg's codec name, e.g. "ass", "eac3", "eia_608"
    std::optional<std::string> language;
    int channels = 0;
    int64_t bitrate = 0;
    bool isDefault = false;
    bool isForced = false;
    bool isHearingImpaired = false;
    bool isCommentary = false;
    bool isAtmos = false;
    bool isDTSX = false;
    std::optional<std::string> assHeader;
    bool isExternal = false;
    bool isNativelyRenderedSubtitle = false;
    int64_t sampleRate = 0;
    int64_t bitsPerSample = 0;
    std::optional<std::string> sampleFormat;
    std::optional<std::string> channelLayout;
    std::optional<std::string> profile;

    bool operator==(const TrackInfo&) const = default;
};

struct TitleInfo {
    int id = 0;
    std::string name;
    double durationSeconds = 0;
    int chapterCount = 0;
    bool operator==(const TitleInfo&) const = default;
};

struct ChapterInfo {
    int id = 0;
    std::string name;
    double startSeconds = 0;
    double durationSeconds = 0;
    bool operator==(const ChapterInfo&) const = default;
};

// A font file carried by the media file for its subtitles. `filename` is the attachment's
// name as stored in the container and may contain folders: never use it as a path as is.
struct FontAttachment {
    std::string filename;
    std::string mimeType;
    std::vector<uint8_t> data;
    bool operator==(const FontAttachment&) const = default;
};

struct MediaMetadata {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::vector<uint8_t>> artworkData;
    bool operator==(const MediaMetadata&) const = default;
};

// A subtitle rendition the platform player renders itself.
struct NativeSubtitleTrack {
    int ordinal = 0;
    std::optional<std::string> language;
    std::string displayName;
    bool operator==(const NativeSubtitleTrack&) const = default;
};

struct DisplayCapabilities {
    bool supportsHDR = false;
    bool supportsDolbyVision = false;
    bool supportsHDR10 = false;
    bool supportsHLG = false;

    DisplayCapabilities withoutDolbyVision() const
    {
        DisplayCapabilities c = *this;
        c.supportsDolbyVision = false;
        return c;
    }
    bool operator==(const DisplayCapabilities&) const = default;
};

// FFmpeg's names of a video stream's pixel format, colour description and profile; a member
// is empty when the value is unspecified.
struct VideoStreamFormat {
    std::optional<std::string> pixelFormat;
    std::optional<int> bitDepth;
    std::optional<std::string> colorPrimaries;
    std::optional<std::string> transfer;
    std::optional<std::string> matrix;
    std::optional<std::string> range;
    std::optional<std::string> profile;
    bool operator==(const VideoStreamFormat&) const = default;
};

} // namespace nimbra
