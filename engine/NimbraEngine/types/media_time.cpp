#include "types/media_time.h"

#include <cmath>
#include <limits>
#include <numeric>

extern "C" {
#include <libavutil/avutil.h>
}

namespace nimbra {
namespace {

using i128 = __int128;

constexpr i128 kInt64Max = std::numeric_limits<int64_t>::max();
constexpr i128 kInt64Min = std::numeric_limits<int64_t>::min();

i128 abs128(i128 v)
{
    return v < 0 ? -v : v;
}

// num / den rounded by `mode`; `exact` tells whether no rounding happened. den > 0.
i128 divideRounded(i128 num, i128 den, MediaTime::Rounding mode, bool& exact)
{
    i128 q = num / den; // truncates toward zero
    i128 r = num % den;
    exact = (r == 0);
    if (exact)
        return q;
    const bool negative = num < 0;
    switch (mode) {
    case MediaTime::Rounding::towardZero:
        return q;
    case MediaTime::Rounding::awayFromZero:
        return negative ? q - 1 : q + 1;
    case MediaTime::Rounding::towardPositiveInfinity:
        return negative ? q : q + 1;
    case MediaTime::Rounding::towardNegativeInfinity:
        return negative ? q - 1 : q;
    case MediaTime::Rounding::halfAwayFromZero:
        if (abs128(r) * 2 >= den)
            return negative ? q - 1 : q + 1;
        return q;
    }
    return q;
}

MediaTime saturate(bool positive)
{
    return positive ? MediaTime::positiveInfinity() : MediaTime::negativeInfinity();
}

// Builds a time from an exact rational num/den (den > 0) in `timescale`.
MediaTime fromRational(i128 num, i128 den, int32_t timescale, uint32_t extraFlags)
{
    bool exact = true;
    i128 v = divideRounded(num * timescale, den, MediaTime::Rounding::halfAwayFromZero, exact);
    if (v > kInt64Max || v < kInt64Min)
        return saturate(v > 0);
    MediaTime t = MediaTime::make(static_cast<int64_t>(v), timescale);
    t.flags |= extraFlags | (exact ? 0u : uint32_t(MediaTime::kHasBeenRounded));
    return t;
}

// Adds a (sign = +1) or subtracts b (sign = -1), both numeric.
MediaTime addNumeric(const MediaTime& a, const MediaTime& b, int sign)
{
    const uint32_t rounded = (a.flags | b.flags) & MediaTime::kHasBeenRounded;
    const i128 g = std::gcd(a.timescale, b.timescale);
    const i128 lcm = i128(a.timescale) / g * b.timescale;
    if (lcm <= std::numeric_limits<int32_t>::max()) {
        const i128 v = i128(a.value) * (lcm / a.timescale) + sign * i128(b.value) * (lcm / b.timescale);
        if (v > kInt64Max || v < kInt64Min)
            return saturate(v > 0);
        MediaTime t = MediaTime::make(static_cast<int64_t>(v), static_cast<int32_t>(lcm));
        t.flags |= rounded;
        return t;
    }
    // The exact common timescale does not fit: round to the finer of the two.
    const i128 num = i128(a.value) * b.timescale + sign * i128(b.value) * a.timescale;
    const i128 den = i128(a.timescale) * b.timescale;
    return fromRational(num, den, std::max(a.timescale, b.timescale), rounded);
}

// Rank of the non-numeric kinds in the total order.
int rank(const MediaTime& t)
{
    if (!t.isValid())
        return 4;
    if (t.isPositiveInfinity())
        return 3;
    if (t.isIndefinite())
        return 2;
    if (t.isNegativeInfinity())
        return 0;
    return 1; // numeric
}

} // namespace

MediaTime MediaTime::make(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return invalid();
    return {value, timescale, kValid};
}

MediaTime MediaTime::fromSeconds(double seconds, int32_t preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return invalid();
    if (std::isinf(seconds))
        return saturate(seconds > 0);
    const long double scaled = static_cast<long double>(seconds) * preferredTimescale;
    if (scaled >= 9.2233720368547758e18L || scaled <= -9.2233720368547758e18L)
        return saturate(seconds > 0);
    const long double rounded = std::round(scaled);
    MediaTime t = make(static_cast<int64_t>(rounded), preferredTimescale);
    if (rounded != scaled)
        t.flags |= kHasBeenRounded;
    return t;
}

MediaTime MediaTime::fromAV(int64_t timestamp, AVRational timeBase)
{
    if (timestamp == AV_NOPTS_VALUE || timeBase.num == 0 || timeBase.den == 0)
        return invalid();
    i128 num = i128(timeBase.num);
    i128 den = i128(timeBase.den);
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 g = std::gcd(static_cast<int64_t>(num < 0 ? -num : num), static_cast<int64_t>(den));
    num /= g;
    den /= g;
    // value * num / den seconds: exact in timescale den when value * num fits.
    const i128 v = i128(timestamp) * num;
    if (den <= std::numeric_limits<int32_t>::max() && v <= kInt64Max && v >= kInt64Min)
        return make(static_cast<int64_t>(v), static_cast<int32_t>(den));
    return fromRational(v, den, kDefaultTimescale, 0);
}

double MediaTime::seconds() const
{
    if (isPositiveInfinity())
        return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity())
        return -std::numeric_limits<double>::infinity();
    if (!isNumeric())
        return std::numeric_limits<double>::quiet_NaN();
    // Split to keep precision for large values.
    const int64_t whole = value / timescale;
    const int64_t rest = value % timescale;
    return static_cast<double>(whole) + static_cast<double>(rest) / timescale;
}

MediaTime MediaTime::convertScale(int32_t newTimescale, Rounding rounding) const
{
    if (!isNumeric())
        return *this;
    if (newTimescale <= 0)
        return invalid();
    if (newTimescale == timescale)
        return *this;
    bool exact = true;
    const i128 v = divideRounded(i128(value) * newTimescale, timescale, rounding, exact);
    if (v > kInt64Max || v < kInt64Min)
        return saturate(v > 0);
    MediaTime t = make(static_cast<int64_t>(v), newTimescale);
    t.flags |= (flags & kHasBeenRounded) | (exact ? 0u : uint32_t(kHasBeenRounded));
    return t;
}

int64_t MediaTime::toAV(AVRational timeBase) const
{
    if (!isNumeric() || timeBase.num == 0 || timeBase.den == 0)
        return AV_NOPTS_VALUE;
    i128 num = i128(value) * timeBase.den;
    i128 den = i128(timescale) * timeBase.num;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    bool exact = true;
    const i128 v = divideRounded(num, den, Rounding::halfAwayFromZero, exact);
    if (v > kInt64Max || v <= kInt64Min) // kInt64Min is AV_NOPTS_VALUE
        return AV_NOPTS_VALUE;
    return static_cast<int64_t>(v);
}

std::string MediaTime::description() const
{
    if (!isValid())
        return "invalid";
    if (isPositiveInfinity())
        return "+inf";
    if (isNegativeInfinity())
        return "-inf";
    if (isIndefinite())
        return "indefinite";
    return std::to_string(value) + "/" + std::to_string(timescale);
}

MediaTime operator+(const MediaTime& a, const MediaTime& b)
{
    if (!a.isValid() || !b.isValid())
        return MediaTime::invalid();
    if (a.isInfinite() || b.isInfinite()) {
        const bool pos = a.isPositiveInfinity() || b.isPositiveInfinity();
        const bool neg = a.isNegativeInfinity() || b.isNegativeInfinity();
        if (pos && neg)
            return MediaTime::invalid();
        return saturate(pos);
    }
    if (a.isIndefinite() || b.isIndefinite())
        return MediaTime::indefinite();
    return addNumeric(a, b, +1);
}

MediaTime operator-(const MediaTime& a, const MediaTime& b)
{
    if (!a.isValid() || !b.isValid())
        return MediaTime::invalid();
    if (a.isInfinite() || b.isInfinite()) {
        // a - b: +inf - +inf and -inf - -inf are undefined.
        const bool pos = a.isPositiveInfinity() || b.isNegativeInfinity();
        const bool neg = a.isNegativeInfinity() || b.isPositiveInfinity();
        if (pos && neg)
            return MediaTime::invalid();
        return saturate(pos);
    }
    if (a.isIndefinite() || b.isIndefinite())
        return MediaTime::indefinite();
    return addNumeric(a, b, -1);
}

std::weak_ordering operator<=>(const MediaTime& a, const MediaTime& b)
{
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra <=> rb;
    if (ra != 1)
        return std::weak_ordering::equivalent;
    const i128 l = i128(a.value) * b.timescale;
    const i128 r = i128(b.value) * a.timescale;
    return l < r ? std::weak_ordering::less : (l > r ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

int compare(const MediaTime& a, const MediaTime& b)
{
    const auto o = a <=> b;
    return o < 0 ? -1 : (o > 0 ? 1 : 0);
}

MediaTime minimum(const MediaTime& a, const MediaTime& b)
{
    return compare(b, a) < 0 ? b : a;
}
MediaTime maximum(const MediaTime& a, const MediaTime& b)
{
    return compare(b, a) > 0 ? b : a;
}

} // namespace nimbra
