#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// How a media segment is carried, judged from its first bytes.
enum class SegmentCarriage { transportStream, rawADTS, id3PackedAudio, other };

// Looks at no more than the first three bytes.
SegmentCarriage sniffSegmentCarriage(const uint8_t* bytes, std::size_t length);
inline SegmentCarriage sniffSegmentCarriage(const std::vector<uint8_t>& bytes)
{
    return sniffSegmentCarriage(bytes.data(), bytes.size());
}

// The container sniff the HLS probes use.
enum class HLSSegmentContainer { transportStream, adts, id3, unknown };
HLSSegmentContainer sniffSegmentContainer(const uint8_t* bytes, std::size_t length);

// The 33-bit, 90 kHz start timestamp that packed audio carries in an ID3 PRIV frame owned by
// "com.apple.streaming.transportStreamTimestamp"; only the first 4,096 bytes are examined.
std::optional<int64_t> id3TransportStreamTimestamp(const uint8_t* bytes, std::size_t length);
inline std::optional<int64_t> id3TransportStreamTimestamp(const std::vector<uint8_t>& bytes)
{
    return id3TransportStreamTimestamp(bytes.data(), bytes.size());
}

// The intervals between the latest segment arrivals of a live source.
struct LiveArrivalCadenceMeter {
    std::vector<double> recentIntervals;
    std::optional<double> lastArrival;
    int windowSize = 8;

    void record(double time);
    std::optional<double> longestInterval() const;
    std::optional<double> gap(double now) const;
};

// One WebVTT subtitle rendition of a live HLS master playlist.
struct LiveSubtitleRenditionInfo {
    std::string name;
    std::optional<std::string> language;
    bool isDefault = false;
    bool isForced = false;
    std::string playlistURL;
    bool operator==(const LiveSubtitleRenditionInfo&) const = default;
};

} // namespace nimbra
