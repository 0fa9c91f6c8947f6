#include "diagnostics/packet_census.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace nimbra {
namespace {

struct Census {
    std::mutex lock;
    PacketCensus::Counts counts;
};

Census& census()
{
    static Census* c = new Census(); // made on first use, never destroyed
    return *c;
}

} // namespace

void PacketCensus::noteAllocated()
{
    Census& c = census();
    std::lock_guard l(c.lock);
    ++c.counts.allocated;
}

void PacketCensus::noteFreed()
{
    Census& c = census();
    std::lock_guard l(c.lock);
    ++c.counts.freed;
}

PacketCensus::Counts PacketCensus::counts()
{
    Census& c = census();
    std::lock_guard l(c.lock);
    return c.counts;
}

AVPacket* PacketCensus::allocatePacket()
{
    AVPacket* p = av_packet_alloc();
    if (p)
        noteAllocated();
    return p;
}

void PacketCensus::releasePacket(AVPacket*& packet)
{
    if (!packet)
        return;
    av_packet_unref(packet);
    noteFreed();
    av_packet_free(&packet);
}

} // namespace nimbra
