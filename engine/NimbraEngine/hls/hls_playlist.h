#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nimbra {

// An absolute wall-clock instant with sub-second precision (seconds since 1970 UTC).
using HLSInstant = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

struct HLSVariant {
    int64_t bandwidth = 0;
    std::string uri;
    std::optional<std::string> audioGroupID;
    std::optional<std::string> subtitleGroupID;
    bool operator==(const HLSVariant&) const = default;
};

struct HLSAudioRendition {
    std::string groupID;
    std::string uri;
    bool isDefault = false;
    bool operator==(const HLSAudioRendition&) const = default;
};

struct HLSSubtitleRendition {
    std::string groupID;
    std::string uri;
    std::string name;
    std::optional<std::string> language;
    bool isDefault = false;
    bool isForced = false;
    bool operator==(const HLSSubtitleRendition&) const = default;
};

struct HLSMasterPlaylist {
    std::vector<HLSVariant> variants;
    std::set<std::string> demuxedAudioGroupIDs;
    std::vector<HLSAudioRendition> audioRenditions;
    std::vector<HLSSubtitleRendition> subtitleRenditions;
    bool operator==(const HLSMasterPlaylist&) const = default;
};

struct HLSSegmentCrypt {
    std::string keyURI;
    std::array<uint8_t, 16> iv{};
    bool operator==(const HLSSegmentCrypt&) const = default;

    // Eight zero bytes, then `sequence` as an unsigned 64-bit big-endian integer.
    static std::array<uint8_t, 16> sequenceIV(int64_t sequence);
};

struct HLSMediaSegment {
    std::string uri;
    double duration = 0;
    bool discontinuityBefore = false;
    std::optional<HLSSegmentCrypt> crypt;
    std::optional<HLSInstant> programDateTime;
    bool operator==(const HLSMediaSegment&) const = default;
};

struct HLSMediaPlaylist {
    double targetDuration = 0;
    int64_t mediaSequence = 0;
    std::vector<HLSMediaSegment> segments;
    bool hasEndList = false;
    bool isEncrypted = false;
    bool hasUnsupportedEncryption = false;
    bool hasMap = false;
    bool operator==(const HLSMediaPlaylist&) const = default;

    // mediaSequence plus the number of segments.
    int64_t endSequence() const { return mediaSequence + static_cast<int64_t>(segments.size()); }
};

// A parsed HLS playlist: a master playlist or a media playlist. Built only by parse().
class HLSPlaylist {
public:
    HLSPlaylist(HLSMasterPlaylist master) : _value(std::move(master)) {}
    HLSPlaylist(HLSMediaPlaylist media) : _value(std::move(media)) {}

    bool isMaster() const { return _value.index() == 0; }
    bool isMedia() const { return _value.index() == 1; }
    const HLSMasterPlaylist* master() const { return std::get_if<HLSMasterPlaylist>(&_value); }
    const HLSMediaPlaylist* media() const { return std::get_if<HLSMediaPlaylist>(&_value); }
    bool operator==(const HLSPlaylist&) const = default;

    // Parses the text of one playlist. Throws HLSIngestError::playlistInvalid with a fixed
    // reason text; every URI is returned as written (unresolved). Pure and reentrant.
    static HLSPlaylist parse(std::string_view text);
    static HLSMediaPlaylist parseMedia(const std::vector<std::string>& lines);
    static HLSMasterPlaylist parseMaster(const std::vector<std::string>& lines);

    // The non-empty pieces of `text` between line breaks (LF, VT, FF, CR, CR LF, NEL, LS, PS).
    static std::vector<std::string_view> splitLines(std::string_view text);
    // The value of attribute `name` in an attribute-list tag line; none when absent.
    static std::optional<std::string> attributeValue(std::string_view name, std::string_view line);
    // A decimal number as strtod reads it in the C locale, the whole text; none otherwise.
    static std::optional<double> parseDecimal(std::string_view text);
    // "+"/"-" then decimal digits within the signed 64-bit range; none otherwise.
    static std::optional<int64_t> parseInteger(std::string_view text);
    // The EXTINF duration (text before the first comma after leading commas). Throws
    // "EXTINF out of range" for a value that is not finite or above one week.
    static std::optional<double> parseDuration(std::string_view value);
    static std::optional<std::array<uint8_t, 16>> parseIV(std::string_view text);
    static std::optional<HLSInstant> parseProgramDateTime(std::string_view text);

    static constexpr std::size_t maximumLineBytes = 65536;
    static constexpr double maximumDurationSeconds = 604800;
    static constexpr int64_t mediaSequenceLimit = int64_t(1) << 62;

private:
    std::variant<HLSMasterPlaylist, HLSMediaPlaylist> _value;
};

} // namespace nimbra
