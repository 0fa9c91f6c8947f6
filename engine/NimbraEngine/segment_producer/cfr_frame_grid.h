#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <optional>

namespace nimbra {

// A constant-frame-rate grid on the output time base: frame k presents at
// rescale(originPts) + k x frameTicks. Packets within one source tick of a grid point are
// written exactly on it.
struct CFRFrameGrid {
    AVRational sourceTimeBase{1, 90000};
    int64_t originPts = 0; // source ticks
    AVRational outputTimeBase{1, 90000};
    int64_t frameTicks = 1; // output ticks per frame

    // The grid value of a source timestamp in the output time base, or none when it lies more
    // than one source tick from every grid point or the arithmetic overflows.
    static std::optional<int64_t> gridTimestamp(int64_t timestamp, AVRational source, int64_t origin, AVRational output,
                                                int64_t frameTicks);
    std::optional<int64_t> gridTimestamp(int64_t timestamp) const
    {
        return gridTimestamp(timestamp, sourceTimeBase, originPts, outputTimeBase, frameTicks);
    }
};

} // namespace nimbra
