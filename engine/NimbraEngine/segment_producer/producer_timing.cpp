#include "segment_producer/producer_timing.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nimbra::producer_timing {

namespace {
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min() + 1;
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

int64_t clampResult(__int128 value)
{
    if (value > kHighest)
        return kHighest;
    if (value < kLowest)
        return kLowest;
    return int64_t(value);
}
} // namespace

int64_t add(int64_t a, int64_t b)
{
    return clampResult(__int128(a) + b);
}

int64_t subtract(int64_t a, int64_t b)
{
    return clampResult(__int128(a) - b);
}

bool isValid(AVRational timeBase)
{
    return timeBase.num >= 1 && timeBase.den >= 1;
}

double secondsPerTick(AVRational timeBase)
{
    return isValid(timeBase) ? double(timeBase.num) / double(timeBase.den) : 0.0;
}

std::optional<int64_t> ticksIn(double seconds, AVRational timeBase)
{
    if (!isValid(timeBase))
        return std::nullopt;
    const double ticks = seconds * double(timeBase.den) / double(timeBase.num);
    if (!std::isfinite(ticks) || std::fabs(ticks) >= 9.2e18)
        return std::nullopt;
    return int64_t(ticks);
}

int64_t rescale(int64_t value, AVRational from, AVRational to)
{
    if (value == kNoTimestamp || !isValid(from) || !isValid(to))
        return value;
    return av_rescale_q_rnd(value, from, to, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

int planSlot(const std::vector<int64_t>& boundaries, int64_t time)
{
    const auto n = int(boundaries.size());
    if (n <= 1)
        return 0;
    const int d = int(std::upper_bound(boundaries.begin(), boundaries.end(), time) - boundaries.begin());
    const int slot = d <= 1 ? 0 : d - 1;
    return std::min(slot, n - 2);
}

Continuation continuationShift(int64_t dts, int64_t lastSourceDts, int64_t oldShift, int64_t fallbackDuration)
{
    const int64_t lastOut = subtract(lastSourceDts, oldShift);
    const int64_t continuation = add(lastOut, std::max<int64_t>(fallbackDuration, 1));
    return {subtract(dts, continuation), continuation};
}

std::vector<double> primeHuntPositions(double durationSeconds)
{
    if (!std::isfinite(durationSeconds) || durationSeconds <= 1)
        return {};
    return {0.5 * durationSeconds, 0.9 * durationSeconds, 0.25 * durationSeconds, 0.75 * durationSeconds};
}

void stripADTSHeader(AVPacket* packet)
{
    if (!packet || !packet->data || packet->size <= 6 || packet->data[0] != 0xFF || packet->data[1] < 0xF0)
        return;
    const int header = (packet->data[1] & 0x01) ? 7 : 9;
    if (packet->size <= header)
        return;
    packet->data += header;
    packet->size -= header;
}

int64_t maxVideoPacketDuration(AVRational timeBase)
{
    if (!isValid(timeBase))
        return kHighest;
    return int64_t(10.0 / (double(timeBase.num) / double(timeBase.den)));
}

int64_t videoPacketDuration(int64_t dts, int64_t successorDts, int64_t ownDuration, bool isLast, int64_t maximum,
                            int64_t fallback)
{
    if (!isLast && dts != kNoTimestamp && successorDts != kNoTimestamp) {
        const int64_t candidate = subtract(successorDts, dts);
        if (candidate >= 1 && candidate <= maximum)
            return candidate;
    }
    if (ownDuration >= 1 && ownDuration <= maximum)
        return ownDuration;
    return fallback;
}

int64_t audioPacketDuration(int64_t dts, int64_t successorDts, int64_t ownDuration, bool isLast, int64_t fallback)
{
    if (ownDuration >= 1)
        return ownDuration;
    if (isLast || dts == kNoTimestamp || successorDts == kNoTimestamp)
        return fallback;
    const __int128 distance = __int128(successorDts) - dts;
    if (distance > kHighest)
        return kHighest;
    return distance < 1 ? fallback : int64_t(distance);
}

std::string decimals(double value, int places)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

} // namespace nimbra::producer_timing
