#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

// An inclusive range of byte offsets into a file.
struct ByteRange {
    int64_t first = 0;
    int64_t last = 0;
    int64_t length() const { return last - first + 1; }
    bool operator==(const ByteRange&) const = default;
};

// The playable subset of an MPEG-DASH manifest: static, one Period, representations addressed
// by one SegmentBase (one file each, its segment index reachable by byte range). Everything is
// read; what cannot be played carries its reason.
struct DASHManifest {
    enum class Kind { video, audio, text, other };

    struct SegmentBase {
        ByteRange initialization;
        ByteRange index;
        bool operator==(const SegmentBase&) const = default;
    };

    enum class Unplayable { encrypted, segmentTemplate, segmentList, noSegmentIndex, separateInitializationFile };

    struct Representation {
        std::string id;
        Kind kind = Kind::other;
        std::optional<std::string> mimeType;
        std::optional<std::string> codecs;
        int64_t bandwidth = 0;
        std::optional<int64_t> width;
        std::optional<int64_t> height;
        std::optional<std::string> language;
        std::optional<std::string> label;
        std::string url;
        std::optional<SegmentBase> segmentBase;
        std::optional<Unplayable> unplayable;
        bool operator==(const Representation&) const = default;
    };

    struct AdaptationSet {
        Kind kind = Kind::other;
        std::vector<Representation> representations;
        bool operator==(const AdaptationSet&) const = default;
    };

    bool isDynamic = false;
    int64_t periodCount = 0;
    std::optional<double> durationSeconds;
    std::vector<AdaptationSet> adaptationSets;

    bool operator==(const DASHManifest&) const = default;

    // Whether the first element of the bytes is an MPD (any namespace prefix), after a
    // byte-order mark, white space, comments and processing instructions.
    static bool looksLikeMPD(const std::vector<uint8_t>& bytes);
    // Parses a manifest; representations resolve their BaseURL against `baseURL`. Refuses
    // document type and entity declarations and bodies over the 8 MiB bound. Throws
    // DASHSourceError.
    static DASHManifest parse(const std::vector<uint8_t>& bytes, const std::string& baseURL);
    static Kind classifyRepresentation(const std::optional<std::string>& contentType,
                                       const std::optional<std::string>& mimeType,
                                       const std::optional<std::string>& codecs);
    static std::string describe(Unplayable reason);
    // "no <kind> representation is playable: " and the sets' distinct reasons, sorted.
    static std::string unplayableSummary(const std::vector<AdaptationSet>& sets, const std::string& kind);

    // The representations to play: the best video (when there is video), then the best audio
    // of each audio set. Throws DASHSourceError.
    std::vector<Representation> playableSelection() const;
    // How many representations all adaptation sets hold.
    size_t representationCount() const;
};

} // namespace nimbra
