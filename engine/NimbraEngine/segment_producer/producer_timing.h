#pragma once

#include "bitstream/timestamp_guards.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct AVPacket;

namespace nimbra {

// Timestamp arithmetic of the segment producer. Every timestamp is a 64-bit tick count in a
// stream's time base; kNoTimestamp (INT64_MIN) means unset. Sums and differences saturate at
// the 64-bit bounds, and the lowest result is one above the unset value, so arithmetic never
// produces "unset" by accident.
namespace producer_timing {

int64_t add(int64_t a, int64_t b);
int64_t subtract(int64_t a, int64_t b);

// A time base with a numerator or denominator below 1 is invalid.
bool isValid(AVRational timeBase);
// Seconds per tick; 0 for an invalid time base.
double secondsPerTick(AVRational timeBase);
// Whole ticks in `seconds` (truncated); none for an invalid time base.
std::optional<int64_t> ticksIn(double seconds, AVRational timeBase);
// Rescales with rounding to nearest, halves away from zero; unset stays unset.
int64_t rescale(int64_t value, AVRational from, AVRational to);

// Slot of a cut plan for a time on the plan axis: the number of boundaries at or below it,
// less one, clamped to 0 ... count - 2; 0 for a plan of fewer than two boundaries.
int planSlot(const std::vector<int64_t>& boundaries, int64_t time);

// The shift that puts a packet one frame after the last written one.
struct Continuation {
    int64_t shift = 0;
    int64_t continuationDts = 0;
    bool operator==(const Continuation&) const = default;
};
Continuation continuationShift(int64_t dts, int64_t lastSourceDts, int64_t oldShift, int64_t fallbackDuration);

// Probe positions of the audio prime hunt: 0.5, 0.9, 0.25 and 0.75 of a finite duration above
// one second; none otherwise.
std::vector<double> primeHuntPositions(double durationSeconds);

// Removes a leading ADTS header (7 bytes, 9 with a CRC) from an AAC packet in place, when the
// payload is longer than the header.
void stripADTSHeader(AVPacket* packet);

// Ten seconds of the time base in ticks; INT64_MAX for an invalid time base.
int64_t maxVideoPacketDuration(AVRational timeBase);

// A video packet's duration: the distance to its successor's decode time when that lies in
// 1 ... maximum (never for the last packet), else its own duration when in that range, else
// the fallback.
int64_t videoPacketDuration(int64_t dts, int64_t successorDts, int64_t ownDuration, bool isLast, int64_t maximum,
                            int64_t fallback);
// An audio packet keeps a duration of 1 or more; otherwise the distance to its successor (the
// fallback for the last packet or a distance below 1).
int64_t audioPacketDuration(int64_t dts, int64_t successorDts, int64_t ownDuration, bool isLast, int64_t fallback);

// `value` with `places` decimals ("%.<places>f"), for log lines.
std::string decimals(double value, int places);

} // namespace producer_timing
} // namespace nimbra
