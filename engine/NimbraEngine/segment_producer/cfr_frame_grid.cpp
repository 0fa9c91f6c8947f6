#include "segment_producer/cfr_frame_grid.h"

#include "segment_producer/producer_timing.h"

#include <limits>

namespace nimbra {

namespace {
// Rounds a / b to the nearest integer, halves away from zero (b > 0).
__int128 roundedQuotient(__int128 a, __int128 b)
{
    const __int128 q = a / b;
    const __int128 r = a % b;
    if (2 * (r < 0 ? -r : r) >= b)
        return a < 0 ? q - 1 : q + 1;
    return q;
}
} // namespace

std::optional<int64_t> CFRFrameGrid::gridTimestamp(int64_t timestamp, AVRational source, int64_t origin,
                                                   AVRational output, int64_t frameTicks)
{
    if (timestamp == kNoTimestamp || !producer_timing::isValid(source) || !producer_timing::isValid(output) ||
        frameTicks < 1)
        return std::nullopt;
    const __int128 a = __int128(frameTicks) * source.den;
    const __int128 b = (__int128(timestamp) - origin) * source.num * output.den;
    const __int128 k = roundedQuotient(b, a);
    __int128 remainder = b - k * a;
    if (remainder < 0)
        remainder = -remainder;
    if (remainder > __int128(source.num) * output.den)
        return std::nullopt;
    const __int128 value = __int128(producer_timing::rescale(origin, source, output)) + k * frameTicks;
    if (value > std::numeric_limits<int64_t>::max() || value <= std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return int64_t(value);
}

} // namespace nimbra
