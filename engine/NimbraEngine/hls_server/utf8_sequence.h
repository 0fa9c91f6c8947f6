#pragma once

#include <cstddef>
#include <string_view>

namespace nimbra {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes there are not one.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (c < 0x80) length = 1;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) length = 2;
    else if ((c & 0xF0) == 0xE0) length = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) length = 4;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace nimbra
