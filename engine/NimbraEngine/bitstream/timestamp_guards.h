#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct AVPacket;

namespace nimbra {

inline constexpr int64_t kNoTimestamp = INT64_MIN;

// Strictly increasing decode timestamps per output stream.
struct OutputTimestampSanitizer {
    std::map<int32_t, int64_t> lastDtsByStream;

    struct Stamps {
        int64_t pts = kNoTimestamp;
        int64_t dts = kNoTimestamp;
        bool operator==(const Stamps&) const = default;
    };
    // The timestamps to write; none when the stream's decode time cannot advance any more.
    std::optional<Stamps> sanitize(int32_t stream, int64_t pts, int64_t dts);
};

// Clears a producer packet's pts/dts beyond +-(2^60 - 1) and a duration that is negative or
// at least 2^60. True when it changed the packet.
bool guardProducerPacketTimestamps(AVPacket* packet);

// The time axis on which a VOD cut plan's boundaries meet packets.
enum class PlanBoundaryAxis { decode, presentation };

int64_t planBoundaryTimestamp(PlanBoundaryAxis axis, int64_t pts, int64_t dts);
// `presentation` for the Matroska/WebM demuxer (a comma-separated name listing "matroska" or
// "webm"), `decode` otherwise.
PlanBoundaryAxis planBoundaryAxisForContainer(const std::optional<std::string>& formatName);

} // namespace nimbra
