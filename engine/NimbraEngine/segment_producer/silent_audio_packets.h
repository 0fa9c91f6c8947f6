#pragma once

#include "demux/demuxer.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct AVCodecParameters;

namespace nimbra {

struct SilentAudioPackets {
    std::vector<OwnedPacket> packets;
    std::string encoderName;
};

// Encodes silence in the track's own format for the interval first ..< end (ticks of
// `timeBase`): packet i presents at first + i frames. The failure is a one-line reason.
std::variant<SilentAudioPackets, std::string> makeSilentAudioPackets(const AVCodecParameters& track, int64_t first,
                                                                     int64_t end, AVRational timeBase);

} // namespace nimbra
