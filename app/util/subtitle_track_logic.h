#pragma once
// Which subtitle stream shows (or that subtitles stay off), the classification of subtitle
// streams, the series track memory, and the rows of the subtitle picker.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/preference_constants/preference_constants.h"
#include "orvane_net/json_fields.h"
#include "app/util/series_track_preference.h"
#include <nlohmann/json.hpp>

namespace orvane {

bool isForcedSubtitleStream(const Json& stream);
bool isExternalSubtitleStream(const Json& stream);
bool isTextSubtitleStream(const Json& stream);
bool isSdhSubtitleStream(const Json& stream);
bool isSpecialSubtitleStream(const Json& stream);

// The subtitle flavour of preference matching: an empty preference or "none" never matches.
bool matchSubtitleLang(const QString& streamLanguage, const QString& preference);

struct SubtitleChoiceInput {
    std::optional<QString> audioLanguage;             // of the audio stream that will play
    std::optional<std::int64_t> activeSubtitleIndex;  // of playback already running
    bool assDirectPlay = true;
    QString fallbackSubtitleLanguage;
    bool pgsDirectPlay = true;
    bool preferExternalSubtitles = false;
    bool preferSdhSubtitles = false;
    bool preferTextSubtitles = false;
    QString preferredAudioLanguage = QStringLiteral("auto");
    QString preferredSubtitleLanguage;
    std::optional<std::int64_t> selectedSubtitleIndex; // the user's explicit choice
    SubtitleMode mode = SubtitleMode::flagged;
    std::vector<Json> streams;                         // subtitle records in server order
    // The device locale's language for the foreign mode; the system locale when none.
    std::optional<QString> deviceLanguage;
};

// A server stream index; -1 keeps subtitles off.
std::int64_t computeEffectiveSubtitleIndex(const SubtitleChoiceInput& input);

// Series track memory.
std::optional<std::int64_t> matchSeriesTrackIndex(const SeriesTrackPreference& memory, const std::vector<Json>& streams);
SeriesTrackPreference createSeriesTrackPreferenceFromStream(std::int64_t chosenIndex, const std::vector<Json>& streams);
// Track number prefix removed, trimmed, lower case ("1 - English SDH" -> "english sdh").
QString normalizedTrackTitle(const QString& title);

// Subtitle picker rows: row 0 is "off", then embedded streams, then external ones.
std::vector<Json> sortedSubtitleStreams(const std::vector<Json>& streams);
int computeSubtitleDialogSelectedIndex(const std::vector<Json>& sorted, std::optional<std::int64_t> streamIndex);
std::optional<std::int64_t> mapSubtitleResultToStreamIndex(int row, const std::vector<Json>& sorted);

} // namespace orvane
