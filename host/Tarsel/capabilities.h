#pragma once
// The engine capability report: what this machine's engine can decode, as the flat map the
// application turns into the device profile it sends to media servers.
#include <toolkit/channel_value.h>

namespace zerivu {

// What the running machine offers. Decoders come from the linked FFmpeg; there is no
// hardware AV1 decoding and no display headroom query here.
struct CapabilityProbes {
    bool extendedDynamicRangeDisplay = false; // E
    bool av1HardwareDecode = false;           // A
    bool avcDecoder = false;
    bool hevcDecoder = false;
    bool av1Decoder = false;
    bool vc1Decoder = false;
};

CapabilityProbes probeCapabilities();

// The 27-entry report for the given probes, keys in a fixed order.
orvane::ChannelValue buildCapabilities(const CapabilityProbes& probes);
// The report for this machine, probed afresh on every call.
orvane::ChannelValue buildCapabilities();

} // namespace zerivu
