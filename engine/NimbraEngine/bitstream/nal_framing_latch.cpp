#include "bitstream/nal_framing_latch.h"

#include "bitstream/nal_framing.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace nimbra {

namespace {

constexpr int kCodecH264 = AV_CODEC_ID_H264;
constexpr int kCodecHEVC = AV_CODEC_ID_HEVC;

} // namespace

std::optional<int> NALFramingLatch::lengthSize(int codecID, std::span<const uint8_t> extradata)
{
    if (extradata.empty() || extradata[0] != 1)
        return std::nullopt;
    if (codecID == kCodecH264 && extradata.size() >= 5)
        return (extradata[4] & 3) + 1;
    if (codecID == kCodecHEVC && extradata.size() >= 23)
        return (extradata[21] & 3) + 1;
    return std::nullopt;
}

NALChainLength completeNALChainLength(std::span<const uint8_t> sample, int lengthSize, bool framingConfirmed)
{
    if (lengthSize < 1 || lengthSize > 4 || sample.size() < size_t(lengthSize))
        return {true, 0};
    const size_t n = sample.size();
    if (n >= 4 && sample[0] == 0 && sample[1] == 0 && sample[2] == 0 && sample[3] == 1)
        return {true, 0};
    if (n >= 3 && sample[0] == 0 && sample[1] == 0 && sample[2] == 1 && !(lengthSize == 4 && framingConfirmed))
        return {true, 0};
    const LengthPrefixedWalk walk = walkLengthPrefixedUnits(sample, lengthSize);
    if (walk.end == n)
        return {true, 0};
    return {false, walk.end};
}

NALChainWalk lengthPrefixedChainIsExact(std::span<const uint8_t> sample, int lengthSize)
{
    if (lengthSize < 1 || lengthSize > 4 || sample.size() <= size_t(lengthSize))
        return {0, false};
    const LengthPrefixedWalk walk = walkLengthPrefixedUnits(sample, lengthSize);
    return {walk.units, walk.units > 0 && walk.end == sample.size()};
}

} // namespace nimbra
