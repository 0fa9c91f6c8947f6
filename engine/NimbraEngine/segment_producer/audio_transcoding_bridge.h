#pragma once

#include "demux/demuxer.h"

#include <string>
#include <vector>

struct AVPacket;

namespace nimbra {

// The audio transcoder as the segment producer sees it: source packets in, encoded packets
// out (owned by the caller), in the bridge's encoder time base.
class AudioTranscodingBridge {
public:
    virtual ~AudioTranscodingBridge() = default;
    // Decodes, resamples and re-encodes one source packet (the caller keeps it); the encoded
    // packets now available. Throws when decoding or encoding fails.
    virtual std::vector<OwnedPacket> feed(const AVPacket* packet) = 0;
    // Drains decoder and encoder at the end of the source.
    virtual std::vector<OwnedPacket> flushAtEOF() = 0;
    // Moves the encoded timeline by `seconds` so it follows a rebased source.
    virtual void applyTimelineJump(double seconds) = 0;
    // One line of the bridge's counters for log lines.
    virtual std::string statsSummary() const = 0;
};

} // namespace nimbra
