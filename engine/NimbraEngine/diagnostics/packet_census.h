#pragma once

#include <cstdint>
#include <mutex>

struct AVPacket;

namespace nimbra {

// Process-wide counters of the FFmpeg packets the engine allocates and frees, each changed
// by one under one lock made on first use. The diagnostics report allocated minus freed as
// the live packet count.
class PacketCensus {
public:
    struct Counts {
        int64_t allocated = 0;
        int64_t freed = 0;
        int64_t alive() const { return allocated - freed; }
    };

    static void noteAllocated();
    static void noteFreed();
    static Counts counts();
    static int64_t freedPacketCount() { return counts().freed; }

    // av_packet_alloc, counted as allocated (null when out of memory, not counted).
    static AVPacket* allocatePacket();
    // The counted release: unreferences the packet, counts it as freed, then frees it and sets
    // the pointer to null. Null does nothing.
    static void releasePacket(AVPacket*& packet);
};

// The names the engine's parts use for the same census.
using EnginePacketCensus = PacketCensus;
using PacketAllocationCensus = PacketCensus;
using PacketCounters = PacketCensus;
using PacketAllocationCounters = PacketCensus;

} // namespace nimbra
