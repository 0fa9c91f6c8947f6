#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace nimbra {

// Whether a video stream's samples have been seen to be exactly length-prefixed NAL units.
// Shared by the engine's stream configuration and the segment muxer; one-way false -> true.
class NALFramingLatch {
public:
    explicit NALFramingLatch(bool confirmed = false) : _confirmed(confirmed) {}

    bool confirmed() const
    {
        std::lock_guard l(_lock);
        return _confirmed;
    }
    void confirm()
    {
        std::lock_guard l(_lock);
        _confirmed = true;
    }

    // The NAL length-field size (1-4) of an avcC (H.264) or hvcC (HEVC) record; none for other
    // codecs and for Annex B extradata.
    static std::optional<int> lengthSize(int codecID, std::span<const uint8_t> extradata);

private:
    mutable std::mutex _lock;
    bool _confirmed = false;
};

// How much of a sample is a chain of whole length-prefixed units.
struct NALChainLength {
    bool whole = false;
    size_t length = 0; // bytes of the whole units walked when not whole
    bool operator==(const NALChainLength&) const = default;
};

// `whole` when the sample is a complete length-prefixed chain, or starts with an Annex B start
// code (00 00 00 01 always; 00 00 01 unless the size is 4 and the framing is confirmed), or the
// size is unusable; otherwise the byte length of the complete units before the break.
NALChainLength completeNALChainLength(std::span<const uint8_t> sample, int lengthSize, bool framingConfirmed);

struct NALChainWalk {
    int units = 0;
    bool exact = false;
};
// The units of a length-prefixed walk and whether the last one ends exactly at the end.
NALChainWalk lengthPrefixedChainIsExact(std::span<const uint8_t> sample, int lengthSize);

} // namespace nimbra
