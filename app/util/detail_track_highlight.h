#pragma once
// The audio and subtitle tracks that playback would use, as the detail screens highlight
// them; the playback session prepares its own decision the same way.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/preference_constants/preference_constants.h"
#include "orvane_net/json_fields.h"
#include "app/util/series_track_preference.h"

namespace orvane {

struct TrackHighlightContext {
    // Audio preferences.
    QString fallbackAudioLanguage;
    bool preferAudioDescription = false;
    bool preferDefaultAudioTrack = false;
    QString defaultAudioLanguage = QStringLiteral("auto");
    // Subtitle preferences.
    bool assDirectPlay = true;
    QString fallbackSubtitleLanguage;
    bool pgsDirectPlay = true;
    bool preferExternalSubtitles = false;
    bool preferSdhSubtitles = false;
    bool preferTextSubtitles = false;
    QString defaultSubtitleLanguage;
    SubtitleMode subtitleMode = SubtitleMode::flagged;
    // The play session's explicit choices.
    std::optional<QString> carriedAudioLanguage;
    std::optional<std::int64_t> carriedAudioIndex;
    std::optional<QString> carriedAudioTitle;
    std::optional<QString> carriedSubtitleLanguage;
    std::optional<bool> carriedSubtitlesOn;
    // The remembered series choices by series id.
    std::function<SeriesTrackPreference(const QString&)> seriesAudioMemory;
    std::function<SeriesTrackPreference(const QString&)> seriesSubtitleMemory;
    std::optional<QString> deviceLanguage; // for the foreign mode; system locale when none
};

std::optional<std::int64_t> highlightedAudioIndex(const TrackHighlightContext& context,
                                                  std::optional<std::int64_t> playingAudioIndex,
                                                  const std::vector<Json>& audioStreams,
                                                  std::optional<std::int64_t> selectedAudioIndex,
                                                  const std::optional<QString>& seriesId);

std::int64_t highlightedSubtitleIndex(const TrackHighlightContext& context,
                                      std::optional<std::int64_t> highlightedAudio,
                                      std::optional<std::int64_t> playingSubtitleIndex,
                                      const std::vector<Json>& audioStreams,
                                      std::optional<std::int64_t> selectedSubtitleIndex,
                                      const std::optional<QString>& seriesId, const std::vector<Json>& subtitleStreams);

} // namespace orvane
