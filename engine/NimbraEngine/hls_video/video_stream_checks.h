#pragma once

#include "segment_producer/cfr_frame_grid.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

struct AVCodecParameters;
struct AVPacket;

namespace nimbra {

class Demuxer;

// How H.264 and HEVC packets frame their NAL units.
struct VideoNALFraming {
    enum class Kind { lengthPrefixed, annexB };
    Kind kind = Kind::annexB;
    int size = 4; // lengthPrefixed: bytes of each length field
    static VideoNALFraming lengthPrefixed(int size) { return {Kind::lengthPrefixed, size}; }
    static VideoNALFraming annexB() { return {Kind::annexB, 0}; }
    std::string text() const;
    bool operator==(const VideoNALFraming&) const = default;
};

// What the muxer's video track gets: a replacement configuration record, the packets' known
// framing, and whether the muxer converts Annex B samples itself.
struct VideoFramingDecision {
    std::optional<std::vector<uint8_t>> extradataOverride;
    std::optional<VideoNALFraming> nalFramingOverride;
    bool convertsAnnexBSamples = false;
};

// The checks of a video stream before its first producer starts: the agreement of the
// configuration record with the packets' NAL framing, the HEVC record's repair, the sample
// aspect ratio and the constant-frame-rate grid.
namespace VideoStreamChecks {

// Reads up to `maxPackets` packets of every stream from the demuxer's position, handing each to
// `visit` until it answers false, the source ends or a read fails.
void readPackets(Demuxer& demuxer, int maxPackets, const std::function<bool(const AVPacket&)>& visit);

struct FramingCounts {
    int64_t inspected = 0;
    int64_t lengthPrefixed = 0;
    int64_t annexB = 0;
};
// Counts one packet (more than 4 bytes) into `counts`.
void countPacket(std::span<const uint8_t> packet, FramingCounts& counts);
// Reads up to `maxPackets` packets from the source's start, inspecting up to `maxInspected`
// video packets; logs and returns the verdict (none when inconclusive).
std::optional<VideoNALFraming> probeVideoNALFraming(Demuxer& demuxer, int32_t streamIndex, int maxInspected,
                                                    int maxPackets);
std::optional<VideoNALFraming> verdict(const FramingCounts& counts);
VideoFramingDecision resolveVideoConfigRecordFraming(Demuxer& demuxer, int32_t streamIndex,
                                                     const AVCodecParameters& parameters, bool isLive);
// The hvcC reduced to its VPS, SPS and PPS arrays (and prefix SEI units whose payload type is
// in `keptSEIPayloadTypes`); none when nothing would be dropped or the record is malformed.
std::optional<std::vector<uint8_t>> canonicalizeHVCC(std::span<const uint8_t> hvcc,
                                                     const std::set<int>& keptSEIPayloadTypes);
// The sample aspect ratio written into the sample entry, or 0:1 for none.
AVRational sanitizedSampleAspectRatio(AVRational bitstream, AVRational container, int width, int height);
// The output grid of a common constant rate that the source time base cannot express exactly.
std::optional<CFRFrameGrid> frameGrid(AVRational timeBase, AVRational rate, int64_t origin);

} // namespace VideoStreamChecks

} // namespace nimbra
