#pragma once

#include <compare>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

namespace nimbra {

// Rational media time: value / timescale seconds, with flags for the non-numeric cases.
// Arithmetic is exact whenever the result fits (the common timescale is the least common
// multiple of the operands'); otherwise it is rounded to the larger timescale and the result
// carries hasBeenRounded. Overflow saturates to the matching infinity.
//
// Ordering: negative infinity < every numeric time < indefinite < positive infinity < invalid.
// Invalid equals invalid, indefinite equals indefinite, each infinity equals itself, and numeric
// times compare by their exact value across timescales (1/2 == 2/4).
struct MediaTime {
    enum Flags : uint32_t {
        kValid = 1u << 0,
        kHasBeenRounded = 1u << 1,
        kPositiveInfinity = 1u << 2,
        kNegativeInfinity = 1u << 3,
        kIndefinite = 1u << 4,
    };

    enum class Rounding {
        halfAwayFromZero,
        towardZero,
        awayFromZero,
        towardPositiveInfinity,
        towardNegativeInfinity,
    };

    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;

    static constexpr int32_t kDefaultTimescale = 1000000000;

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime zero() { return {0, 1, kValid}; }
    static constexpr MediaTime positiveInfinity() { return {0, 0, kValid | kPositiveInfinity}; }
    static constexpr MediaTime negativeInfinity() { return {0, 0, kValid | kNegativeInfinity}; }
    static constexpr MediaTime indefinite() { return {0, 0, kValid | kIndefinite}; }

    // A numeric time; a timescale of 0 or below gives an invalid time.
    static MediaTime make(int64_t value, int32_t timescale);
    // NaN gives invalid, ±inf the matching infinity; out-of-range values saturate to infinity.
    static MediaTime fromSeconds(double seconds, int32_t preferredTimescale = kDefaultTimescale);
    // An FFmpeg timestamp in the given time base; AV_NOPTS_VALUE or a bad time base gives invalid.
    static MediaTime fromAV(int64_t timestamp, AVRational timeBase);

    bool isValid() const { return (flags & kValid) != 0; }
    bool isPositiveInfinity() const { return isValid() && (flags & kPositiveInfinity); }
    bool isNegativeInfinity() const { return isValid() && (flags & kNegativeInfinity); }
    bool isInfinite() const { return isPositiveInfinity() || isNegativeInfinity(); }
    bool isIndefinite() const { return isValid() && !isInfinite() && (flags & kIndefinite); }
    bool isNumeric() const { return isValid() && !(flags & (kPositiveInfinity | kNegativeInfinity | kIndefinite)); }
    bool hasBeenRounded() const { return (flags & kHasBeenRounded) != 0; }

    // Seconds as a double: NaN for invalid and indefinite, ±inf for the infinities.
    double seconds() const;

    // The same time in another timescale (rounded by `rounding`; marks hasBeenRounded when inexact).
    MediaTime convertScale(int32_t newTimescale, Rounding rounding = Rounding::halfAwayFromZero) const;

    // The time as an FFmpeg timestamp in `timeBase` (nearest, halves away from zero);
    // AV_NOPTS_VALUE for a non-numeric time or when it does not fit.
    int64_t toAV(AVRational timeBase) const;

    // "value/timescale" for numeric times, otherwise "invalid", "indefinite", "+inf" or "-inf".
    std::string description() const;

    friend MediaTime operator+(const MediaTime& a, const MediaTime& b);
    friend MediaTime operator-(const MediaTime& a, const MediaTime& b);
    friend std::weak_ordering operator<=>(const MediaTime& a, const MediaTime& b);
    friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }

    MediaTime& operator+=(const MediaTime& o) { return *this = *this + o; }
    MediaTime& operator-=(const MediaTime& o) { return *this = *this - o; }
};

// -1, 0 or 1 by the ordering above.
int compare(const MediaTime& a, const MediaTime& b);
MediaTime minimum(const MediaTime& a, const MediaTime& b);
MediaTime maximum(const MediaTime& a, const MediaTime& b);

} // namespace nimbra
