#include "hls/mpeg_ts_codec_probe.h"

#include "http1/segment_head_probes.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

namespace {
constexpr uint8_t kHEVCFormatIdentifier[4] = {0x48, 0x45, 0x56, 0x43};

std::size_t twelveBits(const uint8_t* bytes, std::size_t at)
{
    return (std::size_t(bytes[at] & 0x0F) << 8) | bytes[at + 1];
}
} // namespace

MPEGTransportStreamCodecProbe::Verdict MPEGTransportStreamCodecProbe::verdict(const uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return Verdict::inconclusive;
    if (sniffSegmentContainer(bytes, length) != HLSSegmentContainer::transportStream)
        return Verdict::otherCarriage;
    if (length < packetSize)
        return Verdict::inconclusive;
    bool pmtSeen = false;
    for (std::size_t offset = 0; offset + packetSize <= length; offset += packetSize) {
        if (bytes[offset] != 0x47)
            return Verdict::otherCarriage;
        switch (pmtVerdict(bytes, length, offset)) {
        case Verdict::hevcInMPEGTS:
            return Verdict::hevcInMPEGTS;
        case Verdict::otherCarriage:
            pmtSeen = true;
            break;
        case Verdict::inconclusive:
            break;
        }
    }
    return pmtSeen ? Verdict::otherCarriage : Verdict::inconclusive;
}

MPEGTransportStreamCodecProbe::Verdict MPEGTransportStreamCodecProbe::pmtVerdict(const uint8_t* bytes,
                                                                                 std::size_t length, std::size_t p)
{
    const std::size_t e = p + packetSize;
    if (e > length)
        return Verdict::inconclusive;
    if (!(bytes[p + 1] & 0x40))
        return Verdict::inconclusive;
    const int control = (bytes[p + 3] >> 4) & 0x03;
    if (control != 1 && control != 3)
        return Verdict::inconclusive;
    const std::size_t payload = control == 3 ? p + 5 + bytes[p + 4] : p + 4;
    if (payload >= e)
        return Verdict::inconclusive;
    const std::size_t s = payload + 1 + bytes[payload];
    if (s + 12 > e)
        return Verdict::inconclusive;
    if (bytes[s] != 0x02)
        return Verdict::inconclusive;
    const std::size_t sectionLength = twelveBits(bytes, s + 1);
    // The section without its CRC_32, clipped to this packet.
    const std::size_t sectionEnd = s + 3 + sectionLength >= 4 ? s + 3 + sectionLength - 4 : 0;
    const std::size_t end = std::min(e, sectionEnd);
    const std::size_t programInfoLength = twelveBits(bytes, s + 10);
    std::size_t q = s + 12 + programInfoLength;
    for (;;) {
        if (q + 5 > end)
            return Verdict::otherCarriage;
        const uint8_t streamType = bytes[q];
        if (streamType == 0x24)
            return Verdict::hevcInMPEGTS;
        const std::size_t next = q + 5 + twelveBits(bytes, q + 3);
        if (streamType == 0x06 && next <= end && hasHEVCRegistration(bytes, length, q + 5, next))
            return Verdict::hevcInMPEGTS;
        q = next;
    }
}

bool MPEGTransportStreamCodecProbe::hasHEVCRegistration(const uint8_t* bytes, std::size_t length, std::size_t from,
                                                        std::size_t to)
{
    to = std::min(to, length);
    std::size_t x = from;
    for (;;) {
        if (x + 2 > to)
            return false;
        const std::size_t l = bytes[x + 1];
        if (x + 2 + l > to)
            return false;
        if (bytes[x] == 0x05 && l >= 4 && std::memcmp(bytes + x + 2, kHEVCFormatIdentifier, 4) == 0)
            return true;
        x += 2 + l;
    }
}

} // namespace nimbra
