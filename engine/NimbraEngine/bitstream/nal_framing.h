#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

struct AVPacket;

namespace nimbra {

// How a stream's NAL units are framed: each unit preceded by a big-endian length field of
// `lengthSize` bytes, or separated by Annex B start codes.
struct VideoNALFraming {
    enum class Kind { lengthPrefixed, annexB };
    Kind kind = Kind::annexB;
    int lengthSize = 0;

    static VideoNALFraming lengthPrefixed(int size) { return {Kind::lengthPrefixed, size}; }
    static VideoNALFraming annexB() { return {Kind::annexB, 0}; }
    bool isAnnexB() const { return kind == Kind::annexB; }
    bool operator==(const VideoNALFraming&) const = default;
};

// Walks big-endian length-prefixed units from the start of `bytes`, stopping at a zero length,
// at a unit that would run past the end, or when fewer bytes than one length field remain.
// `visit` sees each whole unit (offset of its first byte, length).
struct LengthPrefixedWalk {
    int units = 0;
    size_t end = 0; // offset after the last whole unit
};
LengthPrefixedWalk walkLengthPrefixedUnits(std::span<const uint8_t> bytes, int lengthSize,
                                           const std::function<void(size_t, size_t)>& visit = {});

// A unit inside a buffer: bytes [start, end), beginning with its NAL header.
using NALUnitRange = std::pair<size_t, size_t>;

// The units of an Annex B range (00 00 01 and 00 00 00 01 start codes); trailing zero bytes of
// each unit are dropped and empty units left out. Empty for a null start or 3 bytes or fewer.
std::vector<NALUnitRange> annexBNALRanges(const uint8_t* start, const uint8_t* end);

// Rewrites an Annex B packet in place as 4-byte length-prefixed units (new reference-counted
// buffer, timestamps and flags untouched). False, packet unchanged, when it cannot.
bool convertAnnexBPacketToLengthPrefixed(AVPacket* packet);

// The NAL units of an hvcC record, in record order; a unit length of 0 ends the walk.
std::vector<std::vector<uint8_t>> hvcCNALUnits(const uint8_t* record, int count);

// The parameter sets of a decoder configuration as Annex B bytes: Annex B extradata unchanged,
// an hvcC record's units each behind 00 00 00 01. `nalLengthSize` is not used.
std::vector<uint8_t> annexBParameterSetData(const uint8_t* extradata, int count, int nalLengthSize, bool annexB);

// A packet's units as Annex B bytes with 4-byte start codes.
std::vector<uint8_t> annexBPacketData(const AVPacket* packet, int nalLengthSize, bool annexB);
std::vector<uint8_t> annexBPacketData(const uint8_t* data, int size, int nalLengthSize, bool annexB);

} // namespace nimbra
