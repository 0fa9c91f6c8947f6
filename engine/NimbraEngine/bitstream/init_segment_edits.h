#pragma once

#include "bitstream/stereo_video_signal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nimbra {

// Edits of an fMP4 initialisation segment (ftyp + moov). Each answers the new bytes with the
// sizes of the enclosing boxes adjusted, or none when the segment has nothing to edit (the
// caller then keeps its input).

// Replaces the sample entry of the "soun" track's stsd with `sampleEntry` (a complete box).
std::optional<std::vector<uint8_t>> initSegmentWithSoundSampleEntry(std::span<const uint8_t> init,
                                                                    std::span<const uint8_t> sampleEntry);
// Adds frame-packing signalling to the "vide" track's sample entry.
std::optional<std::vector<uint8_t>> initSegmentWithFramePacking(std::span<const uint8_t> init,
                                                                StereoVideoSignal::FramePacking packing);
// Drops an empty (12-byte) sdtp box from the "vide" track's stbl.
std::optional<std::vector<uint8_t>> initSegmentRemovingEmptyVideoSdtp(std::span<const uint8_t> init);
// Renames the "vide" track's first sample entry (for example hvc1 -> dvh1); sizes unchanged.
std::optional<std::vector<uint8_t>> initSegmentWithVideoSampleEntryType(std::span<const uint8_t> init,
                                                                        const char (&fourcc)[5]);

} // namespace nimbra
