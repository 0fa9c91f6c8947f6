#include "types/subtitle_session_carryover.h"

namespace nimbra {

std::optional<int> SubtitleSessionCarryover::restoredNativeOrdinal(std::optional<int> capturedOrdinal,
    bool matchedActiveTrack, std::optional<int> capturedTrackIndex, std::optional<int> currentOrdinal,
    const std::vector<NativeSubtitleTrackEntry>& table)
{
    if (!capturedOrdinal)
        return std::nullopt;
    if (currentOrdinal)
        return std::nullopt;
    if (!matchedActiveTrack || !capturedTrackIndex)
        return capturedOrdinal;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].sourceStreamIndex == capturedTrackIndex || table[i].externalID == capturedTrackIndex)
            return static_cast<int>(i);
    }
    return capturedOrdinal;
}

} // namespace nimbra
