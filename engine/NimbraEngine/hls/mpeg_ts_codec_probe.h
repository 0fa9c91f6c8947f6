#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbra {

// Whether the first bytes of an HLS media segment are an MPEG transport stream whose
// programme map table declares an HEVC video stream. Pure: no state, no I/O.
class MPEGTransportStreamCodecProbe {
public:
    enum class Verdict { hevcInMPEGTS, otherCarriage, inconclusive };

    static constexpr std::size_t packetSize = 188;

    static Verdict verdict(const uint8_t* bytes, std::size_t length);
    static Verdict verdict(const std::vector<uint8_t>& bytes) { return verdict(bytes.data(), bytes.size()); }
    // The PMT test of the one packet at `offset`; the packet must lie wholly inside the bytes.
    static Verdict pmtVerdict(const uint8_t* bytes, std::size_t length, std::size_t offset);
    // Whether a descriptor in [from, to) is a registration descriptor naming "HEVC".
    static bool hasHEVCRegistration(const uint8_t* bytes, std::size_t length, std::size_t from, std::size_t to);
};

} // namespace nimbra
