#pragma once
// Hand-made MPEG-TS packets for the probe tests.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nimbra::testing {

// A 188-byte packet carrying the start of a PMT section listing `entries` (type + ES info).
inline std::vector<uint8_t> pmtPacket(const std::vector<std::vector<uint8_t>>& entries, uint16_t pid = 0x1000,
                               int adaptationLength = -1, int sectionLengthExtra = 0)
{
    std::vector<uint8_t> packet(188, 0xFF);
    packet[0] = 0x47;
    packet[1] = static_cast<uint8_t>(0x40 | ((pid >> 8) & 0x1F));
    packet[2] = static_cast<uint8_t>(pid & 0xFF);
    std::size_t at = 4;
    if (adaptationLength >= 0) {
        packet[3] = 0x30;
        packet[4] = static_cast<uint8_t>(adaptationLength);
        at = 5 + static_cast<std::size_t>(adaptationLength);
        if (at >= 188)
            return packet;
    } else {
        packet[3] = 0x10;
    }
    std::vector<uint8_t> section{0x02, 0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x00};
    for (const auto& entry : entries)
        section.insert(section.end(), entry.begin(), entry.end());
    const std::size_t sectionLength = section.size() - 3 + 4 + static_cast<std::size_t>(sectionLengthExtra);
    section[1] = static_cast<uint8_t>(0xB0 | ((sectionLength >> 8) & 0x0F));
    section[2] = static_cast<uint8_t>(sectionLength & 0xFF);
    section.insert(section.end(), {0, 0, 0, 0}); // CRC, not checked
    packet[at] = 0; // pointer_field
    // A section longer than the packet continues in later packets: only its start fits here.
    const std::size_t fits = std::min(section.size(), 188 - (at + 1));
    std::copy(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(fits),
              packet.begin() + static_cast<std::ptrdiff_t>(at + 1));
    return packet;
}

inline std::vector<uint8_t> entry(uint8_t type, std::vector<uint8_t> descriptors = {})
{
    std::vector<uint8_t> bytes{type, 0xE1, 0x01, static_cast<uint8_t>(0xF0 | (descriptors.size() >> 8)),
                               static_cast<uint8_t>(descriptors.size() & 0xFF)};
    bytes.insert(bytes.end(), descriptors.begin(), descriptors.end());
    return bytes;
}

inline std::vector<uint8_t> nullPackets(std::size_t count)
{
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> packet(188, 0xFF);
        packet[0] = 0x47;
        packet[1] = 0x1F;
        packet[2] = 0xFF;
        packet[3] = 0x10;
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
}

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline const std::vector<uint8_t> kHEVCRegistration{0x05, 0x04, 'H', 'E', 'V', 'C'};


} // namespace nimbra::testing
