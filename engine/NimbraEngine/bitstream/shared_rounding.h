#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nimbra {

// Whole seconds for HLS target durations: milliseconds rounded half away from zero, then up;
// 0 for NaN or non-positive values, at most 86400.
int ceilingSecondsCapped(double seconds);
// The target duration when the longest segment is one whole group of pictures.
int targetDurationForMaxSegment(double seconds);
// Index of the entry whose cumulative span contains `value`.
int bucket(std::span<const double> widths, double value);
// A four-character code as its characters when printable, else "0x" + lower-case hex.
std::string hexString(uint32_t code);
// Rounds half away from zero by truncating value +- 0.49999999999999994.
double roundHalfAwayFromZero(double value);

} // namespace nimbra
