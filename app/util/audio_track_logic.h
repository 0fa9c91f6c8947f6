#pragma once
// Which audio stream of an item plays.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

bool isCommentaryAudioStream(const Json& stream);
bool isAudioDescriptionAudioStream(const Json& stream);

// The audio flavour of preference matching: an empty preference or "auto" never matches.
bool matchAudioLang(const QString& streamLanguage, const QString& preference);

// The server stream index of the audio stream to play, or none when there is no audio.
std::optional<std::int64_t> computeEffectiveAudioIndex(
    const std::vector<Json>& streams, std::optional<std::int64_t> currentAudioIndex,
    const QString& fallbackAudioLanguage, bool preferAudioDescription, bool preferDefaultAudioTrack,
    const QString& preferredAudioLanguage, std::optional<std::int64_t> lastExplicitAudioIndex = std::nullopt,
    const std::optional<QString>& lastExplicitAudioTitle = std::nullopt);

// "Title" when present and not empty, else "DisplayTitle", else none.
std::optional<QString> audioTrackTitle(const Json& stream);

} // namespace orvane
