#pragma once

#include <cstdint>
#include <vector>

namespace nimbra {

// Decides at which keyframe each planned VOD segment begins: the current index moves forward
// only at a keyframe that reaches the next planned boundary (less its reach allowance).
struct VODSegmentCutter {
    std::vector<int64_t> boundaries;
    int baseIndex = 0;
    std::vector<int64_t> reachTicks;
    int current = 0;

    VODSegmentCutter(std::vector<int64_t> boundaries, int baseIndex, std::vector<int64_t> reachTicks);

    // Feeds one video packet (timestamp on the plan's axis; INT64_MIN = none); the index after it.
    int advance(int64_t timestamp, bool isKeyframe);
    int peekAdvance(int64_t timestamp, bool isKeyframe) const;
};

} // namespace nimbra
