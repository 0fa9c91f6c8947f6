#include "bitstream/timestamp_guards.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <sstream>

namespace nimbra {

std::optional<OutputTimestampSanitizer::Stamps> OutputTimestampSanitizer::sanitize(int32_t stream, int64_t pts,
                                                                                   int64_t dts)
{
    if (dts == kNoTimestamp)
        return Stamps{pts, dts};
    if (auto last = lastDtsByStream.find(stream); last != lastDtsByStream.end() && last->second >= dts) {
        if (last->second == INT64_MAX)
            return std::nullopt;
        dts = last->second + 1;
    }
    pts = pts == kNoTimestamp ? dts : std::max(pts, dts);
    lastDtsByStream[stream] = dts;
    return Stamps{pts, dts};
}

bool guardProducerPacketTimestamps(AVPacket* packet)
{
    if (!packet)
        return false;
    constexpr int64_t bound = (int64_t(1) << 60) - 1;
    auto guarded = [&](int64_t value) {
        if (value == kNoTimestamp)
            return value;
        return (value > bound || value < -bound) ? kNoTimestamp : value;
    };
    bool changed = false;
    const int64_t pts = guarded(packet->pts);
    const int64_t dts = guarded(packet->dts);
    changed = pts != packet->pts || dts != packet->dts;
    packet->pts = pts;
    packet->dts = dts;
    if (packet->duration < 0 || packet->duration > bound) {
        packet->duration = 0;
        changed = true;
    }
    return changed;
}

int64_t planBoundaryTimestamp(PlanBoundaryAxis axis, int64_t pts, int64_t dts)
{
    if (axis == PlanBoundaryAxis::presentation)
        return pts == kNoTimestamp ? dts : pts;
    return dts == kNoTimestamp ? pts : dts;
}

PlanBoundaryAxis planBoundaryAxisForContainer(const std::optional<std::string>& formatName)
{
    if (!formatName)
        return PlanBoundaryAxis::decode;
    std::stringstream names(*formatName);
    std::string element;
    while (std::getline(names, element, ','))
        if (element == "matroska" || element == "webm")
            return PlanBoundaryAxis::presentation;
    return PlanBoundaryAxis::decode;
}

} // namespace nimbra
