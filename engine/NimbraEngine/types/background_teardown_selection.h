#pragma once

#include "types/subtitle_session_carryover.h"

#include <optional>

namespace nimbra {

// The selections saved when the video pipeline is torn down in the background, restored when
// the session is rebuilt: the subtitle carry-over, the active audio track, the disc title and
// whether the deinterlacer needed a warm-up. Equal when all four are.
struct BackgroundTeardownSelection {
    SubtitleSessionCarryover subtitles;
    std::optional<int> audioTrackIndex;
    std::optional<int> discTitleID;
    std::optional<bool> requiresDeinterlaceWarmup;

    bool operator==(const BackgroundTeardownSelection&) const = default;
};

} // namespace nimbra
