#include "bitstream/vod_segment_cutter.h"

#include "bitstream/timestamp_guards.h"

#include <cstdlib>
#include <limits>

namespace nimbra {

namespace {

int64_t saturatingReach(int64_t timestamp, int64_t allowance)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(timestamp, allowance, &sum))
        return timestamp > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min() + 1;
    return sum == std::numeric_limits<int64_t>::min() ? sum + 1 : sum;
}

} // namespace

VODSegmentCutter::VODSegmentCutter(std::vector<int64_t> b, int base, std::vector<int64_t> reach)
    : boundaries(std::move(b)), baseIndex(base), reachTicks(std::move(reach)), current(base)
{
}

int VODSegmentCutter::peekAdvance(int64_t timestamp, bool isKeyframe) const
{
    if (timestamp == kNoTimestamp || !isKeyframe)
        return current;
    const auto last = int64_t(boundaries.size()) - 1;
    int next = current;
    int64_t k = int64_t(next) - baseIndex + 1;
    if (k < 0)
        std::abort(); // a current below baseIndex - 1 is never constructed
    while (k < last) {
        const int64_t reach = k < int64_t(reachTicks.size()) ? saturatingReach(timestamp, reachTicks[size_t(k)])
                                                             : timestamp;
        if (reach < boundaries[size_t(k)])
            break;
        ++next;
        k = int64_t(next) - baseIndex + 1;
    }
    return next;
}

int VODSegmentCutter::advance(int64_t timestamp, bool isKeyframe)
{
    current = peekAdvance(timestamp, isKeyframe);
    return current;
}

} // namespace nimbra
