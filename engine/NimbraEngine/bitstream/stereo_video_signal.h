#pragma once

#include "bitstream/coded_side_data.h"
#include "types/playback_enums.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {



// How stereo video is signalled in the local presentation.
struct StereoVideoSignal {
    struct FramePacking {
        enum class Kind { sideBySide, overUnder };
        Kind kind = Kind::sideBySide;
        bool reversed = false; // the right view comes first
        bool operator==(const FramePacking&) const = default;
    };
    enum class Kind { framePacked, multiview };

    Kind kind = Kind::multiview;
    FramePacking packing; // for framePacked

    static StereoVideoSignal framePacked(FramePacking packing) { return {Kind::framePacked, packing}; }
    static StereoVideoSignal multiview() { return {Kind::multiview, {}}; }
    bool operator==(const StereoVideoSignal&) const = default;

    struct Box {
        size_t start = 0;
        std::string type;
        size_t payload = 0;
        size_t end = 0;
    };

    struct DeclaredPacking {
        int32_t type = 0;
        bool inverted = false;
    };
    // The first stereo-3D side data entry of at least 36 bytes: its type and invert flag.
    static std::optional<DeclaredPacking> stereo3DSideData(std::span<const CodedSideData> sideData);
    static std::pair<std::optional<StereoVideoSignal>, std::string> decide(StereoPresentation presentation,
                                                                           int codecID, bool multilayer,
                                                                           std::optional<DeclaredPacking> declared,
                                                                           bool presentsStereo);
    static std::vector<uint8_t> vexuBox(FramePacking packing);
    // The init segment with the video sample entry's frame packing replaced by a vexu box.
    static std::optional<std::vector<uint8_t>> injectFramePacking(FramePacking packing,
                                                                  std::span<const uint8_t> initSegment);
    // One level of boxes in [from, to).
    static std::vector<Box> boxes(std::span<const uint8_t> data, size_t from, size_t to);
};

} // namespace nimbra
