#include "http1/segment_head_probes.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

SegmentCarriage sniffSegmentCarriage(const uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return SegmentCarriage::other;
    if (bytes[0] == 0x47)
        return SegmentCarriage::transportStream;
    if (bytes[0] == 0xFF && length >= 2 && (bytes[1] & 0xF6) == 0xF0)
        return SegmentCarriage::rawADTS;
    if (bytes[0] == 'I' && length >= 3 && bytes[1] == 'D')
        return bytes[2] == '3' ? SegmentCarriage::id3PackedAudio : SegmentCarriage::other;
    return SegmentCarriage::other;
}

HLSSegmentContainer sniffSegmentContainer(const uint8_t* bytes, std::size_t length)
{
    switch (sniffSegmentCarriage(bytes, length)) {
    case SegmentCarriage::transportStream:
        return HLSSegmentContainer::transportStream;
    case SegmentCarriage::rawADTS:
        return HLSSegmentContainer::adts;
    case SegmentCarriage::id3PackedAudio:
        return HLSSegmentContainer::id3;
    case SegmentCarriage::other:
        break;
    }
    return HLSSegmentContainer::unknown;
}

namespace {
// A 28-bit synch-safe integer; none when fewer than four bytes are left or a byte is 0x80+.
std::optional<uint32_t> synchSafe(const uint8_t* bytes, std::size_t length, std::size_t at)
{
    if (at + 4 > length)
        return std::nullopt;
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (bytes[at + i] >= 0x80)
            return std::nullopt;
        value = (value << 7) | bytes[at + i];
    }
    return value;
}

// A 32-bit big-endian integer; 0 when fewer than four bytes are left.
uint32_t bigEndian32(const uint8_t* bytes, std::size_t length, std::size_t at)
{
    if (at + 4 > length)
        return 0;
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8)
           | uint32_t(bytes[at + 3]);
}
} // namespace

std::optional<int64_t> id3TransportStreamTimestamp(const uint8_t* bytes, std::size_t length)
{
    length = std::min<std::size_t>(length, 4096);
    if (length < 10 || std::memcmp(bytes, "ID3", 3) != 0)
        return std::nullopt;
    const int version = bytes[3];
    const uint8_t flags = bytes[5];
    if ((version != 3 && version != 4) || (flags & 0x80))
        return std::nullopt;
    const auto size = synchSafe(bytes, length, 6);
    if (!size)
        return std::nullopt;
    const std::size_t tagEnd = std::min<std::size_t>(10 + std::size_t(*size), length);
    std::size_t position = 10;
    if (flags & 0x40) {
        if (version == 4) {
            const auto extended = synchSafe(bytes, length, 10);
            if (!extended)
                return std::nullopt;
            position = 10 + std::max<std::size_t>(*extended, 6);
        } else {
            if (tagEnd < 14)
                return std::nullopt;
            position = 14 + std::size_t(bigEndian32(bytes, length, 10));
        }
    }
    static constexpr std::string_view owner = "com.apple.streaming.transportStreamTimestamp";
    while (position + 10 <= tagEnd) {
        if (bytes[position] == 0)
            return std::nullopt;
        std::size_t frameSize;
        if (version == 4) {
            const auto value = synchSafe(bytes, length, position + 4);
            if (!value)
                return std::nullopt;
            frameSize = *value;
        } else {
            frameSize = bigEndian32(bytes, length, position + 4);
        }
        if (frameSize == 0)
            return std::nullopt;
        const std::size_t bodyStart = position + 10;
        const std::size_t frameEnd = bodyStart + frameSize;
        if (frameEnd > tagEnd)
            return std::nullopt;
        if (std::memcmp(bytes + position, "PRIV", 4) == 0) {
            const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(bytes + bodyStart, 0, frameSize));
            if (nul) {
                const std::size_t ownerLength = std::size_t(nul - (bytes + bodyStart));
                const std::string_view frameOwner(reinterpret_cast<const char*>(bytes + bodyStart), ownerLength);
                const std::size_t dataStart = bodyStart + ownerLength + 1;
                if (frameOwner == owner && frameEnd >= dataStart + 8) {
                    uint64_t value = 0;
                    for (std::size_t i = 0; i < 8; ++i)
                        value = (value << 8) | bytes[dataStart + i];
                    return static_cast<int64_t>(value & ((uint64_t(1) << 33) - 1));
                }
            }
        }
        position = frameEnd;
    }
    return std::nullopt;
}

void LiveArrivalCadenceMeter::record(double time)
{
    if (lastArrival && time > *lastArrival) {
        if (static_cast<int>(recentIntervals.size()) >= windowSize && !recentIntervals.empty())
            recentIntervals.erase(recentIntervals.begin());
        recentIntervals.push_back(time - *lastArrival);
    }
    lastArrival = time;
}

std::optional<double> LiveArrivalCadenceMeter::longestInterval() const
{
    if (recentIntervals.empty())
        return std::nullopt;
    return *std::max_element(recentIntervals.begin(), recentIntervals.end());
}

std::optional<double> LiveArrivalCadenceMeter::gap(double now) const
{
    if (!lastArrival)
        return std::nullopt;
    return std::max(std::max(0.0, now - *lastArrival), longestInterval().value_or(0));
}

} // namespace nimbra
