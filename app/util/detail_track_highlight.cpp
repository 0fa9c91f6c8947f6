#include "app/util/detail_track_highlight.h"

#include "app/util/audio_track_logic.h"
#include "app/util/subtitle_track_logic.h"
#include <nlohmann/json.hpp>

namespace orvane {

std::optional<std::int64_t> highlightedAudioIndex(const TrackHighlightContext& c,
                                                  std::optional<std::int64_t> playingAudioIndex,
                                                  const std::vector<Json>& audioStreams,
                                                  std::optional<std::int64_t> selectedAudioIndex,
                                                  const std::optional<QString>& seriesId)
{
    if (selectedAudioIndex)
        return selectedAudioIndex;
    if (playingAudioIndex)
        return playingAudioIndex;
    if (audioStreams.empty())
        return std::nullopt;
    if (seriesId && !seriesId->isEmpty() && c.seriesAudioMemory) {
        const auto memory = c.seriesAudioMemory(*seriesId);
        if (memory.isNotEmpty())
            if (const auto found = matchSeriesTrackIndex(memory, audioStreams))
                return found;
    }
    return computeEffectiveAudioIndex(audioStreams, std::nullopt, c.fallbackAudioLanguage, c.preferAudioDescription,
                                      c.preferDefaultAudioTrack, c.carriedAudioLanguage.value_or(c.defaultAudioLanguage),
                                      c.carriedAudioIndex, c.carriedAudioTitle);
}

std::int64_t highlightedSubtitleIndex(const TrackHighlightContext& c, std::optional<std::int64_t> highlightedAudio,
                                      std::optional<std::int64_t> playingSubtitleIndex,
                                      const std::vector<Json>& audioStreams,
                                      std::optional<std::int64_t> selectedSubtitleIndex,
                                      const std::optional<QString>& seriesId, const std::vector<Json>& subtitleStreams)
{
    if (selectedSubtitleIndex)
        return *selectedSubtitleIndex;
    if (playingSubtitleIndex)
        return *playingSubtitleIndex;
    if (subtitleStreams.empty())
        return -1;
    SeriesTrackPreference memory;
    if (seriesId && !seriesId->isEmpty() && c.seriesSubtitleMemory)
        memory = c.seriesSubtitleMemory(*seriesId);
    if (memory.isNone())
        return -1;
    if (memory.isNotEmpty())
        if (const auto found = matchSeriesTrackIndex(memory, subtitleStreams))
            return *found;

    SubtitleChoiceInput in;
    for (const auto& a : audioStreams)
        if (highlightedAudio && jsonInt(a, "Index") == highlightedAudio) {
            in.audioLanguage = jsonText(a, "Language");
            break;
        }
    SubtitleMode mode = c.carriedSubtitlesOn == false ? SubtitleMode::none : c.subtitleMode;
    QString preferred;
    if (c.carriedSubtitleLanguage) {
        preferred = *c.carriedSubtitleLanguage;
    } else if (!memory.language.isEmpty()) {
        preferred = memory.language;
        if (mode == SubtitleMode::none)
            mode = SubtitleMode::always;
    } else {
        preferred = c.defaultSubtitleLanguage;
    }
    in.assDirectPlay = c.assDirectPlay;
    in.fallbackSubtitleLanguage = c.fallbackSubtitleLanguage;
    in.pgsDirectPlay = c.pgsDirectPlay;
    in.preferExternalSubtitles = c.preferExternalSubtitles;
    in.preferSdhSubtitles = c.preferSdhSubtitles;
    in.preferTextSubtitles = c.preferTextSubtitles;
    in.preferredAudioLanguage = c.defaultAudioLanguage;
    in.preferredSubtitleLanguage = preferred;
    in.mode = mode;
    in.streams = subtitleStreams;
    in.deviceLanguage = c.deviceLanguage;
    return computeEffectiveSubtitleIndex(in);
}

} // namespace orvane
