#pragma once
// The secondary subtitle remembered per item, and the ranking of candidates for it.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

// The identity of a subtitle stream (of the stream it was converted from, when the record
// names one) and its signature text.
Json subtitleStreamIdentity(const Json& stream);
QString subtitleStreamSignature(const Json& identity);

// {"index", "ordinal", "identity"} for a chosen stream, {"off": true} otherwise.
Json secondarySubtitleTrackSelection(const std::vector<Json>& streams, std::int64_t chosenIndex);
// The index to show, -1 for none, or none when nothing was remembered.
std::optional<std::int64_t> restoreSecondarySubtitleTrack(const std::optional<Json>& record, const std::vector<Json>& streams,
                                                          const std::function<bool(const Json&)>& eligible);
std::vector<Json> rankSecondarySubtitleStreams(const std::vector<Json>& streams, const QString& preferredSecondaryLanguage);

} // namespace orvane
