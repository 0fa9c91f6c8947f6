#pragma once
// Small text helpers of the local HLS server.

#include <cstddef>
#include <string>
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

// The text without the white space (spaces, tabs, line ends) around it.
inline std::string trimmedWhitespace(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

} // namespace nimbra
