#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_clock.h"

namespace nimbra {

// The allocator side of the memory probe, over glibc's malloc statistics. Large allocations
// are served by glibc as separate mappings ("big blocks"): their count and bytes are exact;
// the largest anonymous mappings stand in for the largest blocks.
class MallocBlockCensus {
public:
    // Process-wide flag (set while the census is armed) and the largest bytes-in-use value
    // seen; both may be read without a lock.
    static std::atomic<bool>& enabled();
    static std::atomic<int64_t>& peakBytes();

    // Bytes the allocator has handed out (arena chunks plus big blocks).
    static int64_t bytesInUse();

    // Cancels a previous trigger; then, when enabled and the threshold and rate are positive,
    // records the current bytes in use as the baseline and polls at `pollHz` on its own queue
    // ("com.nimbraengine.malloc.census.trigger"): each poll updates the peak and logs a line
    // when the bytes grew by more than `thresholdMBPerPoll` since the previous poll, at most
    // `cap` times.
    static void armTrigger(
        double thresholdMBPerPoll, int cap, double pollHz, std::shared_ptr<EngineClock> clock = EngineClock::shared());
    // Forgets the trigger's state and stops its timer.
    static void disarm();

    // "bigBlocks=N bigMB=X bigTop=a,b,c bigExact=N " (each part ending with a blank), listing
    // at most `limit` of the largest blocks in MB.
    static std::string describe(size_t limit);
};

// The process's mappings from /proc/self/maps: growth since the previous description,
// number of regions and the largest tags (a mapped file's name, "[heap]", "[stack]", "anon").
class VMRegionCensus {
public:
    struct Region {
        uint64_t bytes = 0;
        std::string tag;
    };

    // "vmGrewMB=X vmRegions=N vmTagTop=tag:MB,tag:MB " (each part ending with a blank).
    static std::string describe(size_t limit);
    static std::vector<Region> parseMaps(std::string_view mapsText);
};

} // namespace nimbra
