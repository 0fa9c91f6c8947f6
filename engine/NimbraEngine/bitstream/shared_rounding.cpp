#include "bitstream/shared_rounding.h"

#include <cmath>
#include <cstdio>

namespace nimbra {

double roundHalfAwayFromZero(double value)
{
    constexpr double justBelowHalf = 0.49999999999999994;
    return std::trunc(value >= 0 ? value + justBelowHalf : value - justBelowHalf);
}

int ceilingSecondsCapped(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    const double milliseconds = roundHalfAwayFromZero(seconds * 1000) / 1000;
    const double whole = std::ceil(milliseconds);
    if (whole >= 86400)
        return 86400;
    if (whole <= 0)
        return 0;
    return int(whole);
}

int targetDurationForMaxSegment(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    if (std::isinf(seconds))
        return seconds > 0 ? 86400 : 0;
    const double y = roundHalfAwayFromZero(seconds * 1.5 * 1000) / 1000;
    if (y <= 0)
        return 0;
    const int a = ceilingSecondsCapped(roundHalfAwayFromZero(y));
    const int b = ceilingSecondsCapped((y + 0.5) / 1.5);
    return a > b ? a : b;
}

int bucket(std::span<const double> widths, double value)
{
    if (widths.empty() || !(value > 0))
        return 0;
    double sum = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        sum += widths[i];
        if (sum > value)
            return int(i);
    }
    return int(widths.size() - 1);
}

std::string hexString(uint32_t code)
{
    bool printable = true;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t byte = (code >> shift) & 0xFF;
        printable = printable && byte >= 0x20 && byte <= 0x7E;
    }
    if (printable) {
        std::string text;
        for (int shift = 24; shift >= 0; shift -= 8)
            text.push_back(char((code >> shift) & 0xFF));
        return text;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", code);
    return buffer;
}

} // namespace nimbra
