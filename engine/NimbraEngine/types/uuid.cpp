#include "types/uuid.h"

#include <random>

namespace nimbra {

Uuid Uuid::random()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    Uuid u;
    for (int i = 0; i < 16; i += 8) {
        uint64_t v = engine();
        for (int j = 0; j < 8; ++j)
            u.bytes[i + j] = static_cast<uint8_t>(v >> (8 * j));
    }
    u.bytes[6] = (u.bytes[6] & 0x0F) | 0x40; // version 4
    u.bytes[8] = (u.bytes[8] & 0x3F) | 0x80; // RFC 4122 variant
    return u;
}

std::string Uuid::toString() const
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            s.push_back('-');
        s.push_back(hex[bytes[i] >> 4]);
        s.push_back(hex[bytes[i] & 0x0F]);
    }
    return s;
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid u;
    int nibble = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return std::nullopt;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        u.bytes[nibble / 2] |= static_cast<uint8_t>(nibble % 2 == 0 ? v << 4 : v);
        ++nibble;
    }
    return u;
}

} // namespace nimbra
