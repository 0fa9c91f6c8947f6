#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/external_subtitle_track.h"

namespace nimbra {

// One player-rendered subtitle rendition of a session.
struct NativeSubtitleTrackEntry {
    std::optional<int> sourceStreamIndex; // none for an external subtitle
    std::optional<int> externalID;        // none for an embedded stream
    std::optional<std::string> language;
    bool isForced = false;
    bool needsOCR = false;
    bool operator==(const NativeSubtitleTrackEntry&) const = default;
};

// The primary subtitle's restore step of a carry-over.
struct SubtitleSelectionRestoreAction {
    enum class Case { reselect, sidecar, none, clear };
    Case value = Case::none;
    int index = 0;   // reselect
    std::string url; // sidecar
    bool operator==(const SubtitleSelectionRestoreAction&) const = default;
};

// The subtitle state carried from one session into a session-preserving reload.
struct SubtitleSessionCarryover {
    struct SeededExternalTrack {
        int64_t id = 0;
        ExternalSubtitleTrack track;
        bool operator==(const SeededExternalTrack&) const = default;
    };

    std::vector<SeededExternalTrack> externalTracks;
    int nextExternalOrdinal = 0;
    bool hostExplicitSubtitleAction = false;
    std::optional<int> activeSubtitleTrackIndex;
    std::optional<std::string> primarySidecarURL;
    std::optional<int> secondaryTrackIndex;
    std::optional<std::string> secondarySidecarURL;
    std::optional<int> nativeReapplyOrdinal;
    bool reapplyOrdinalMatchesActiveTrack = false;

    bool operator==(const SubtitleSessionCarryover&) const = default;

    // The native subtitle ordinal to re-apply after a reload, by the first rule that applies:
    // no captured ordinal -> none; a current ordinal already set -> none; the captured ordinal
    // did not match the active track, or no track index was captured -> the captured ordinal;
    // otherwise the position of the first table entry whose sourceStreamIndex or externalID
    // equals the captured track index, or the captured ordinal when none does.
    static std::optional<int> restoredNativeOrdinal(std::optional<int> capturedOrdinal, bool matchedActiveTrack,
        std::optional<int> capturedTrackIndex, std::optional<int> currentOrdinal,
        const std::vector<NativeSubtitleTrackEntry>& table);
};

} // namespace nimbra
