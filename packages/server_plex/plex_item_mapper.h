#pragma once
// Plex metadata records in the common (Jellyfin) item shape, and the identifiers the Plex
// back-end builds and takes apart again. Pure functions: no requests, no state.
#include <QString>
#include <optional>
#include <tuple>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

// One "Metadata" entry of a Plex MediaContainer as an item map. Throws ResponseTypeError when a
// present attribute has the wrong kind.
Json plexItemToJellyfin(const Json& plex);
// {"Items", "TotalRecordCount" (the total, else the list's length), "StartIndex"}.
Json plexItemsResult(Json items, int startIndex = 0, std::optional<std::int64_t> total = std::nullopt);
Json plexItemsResult(const std::vector<Json>& items, int startIndex = 0, std::optional<std::int64_t> total = std::nullopt);
// A library section ("Directory" of /library/sections) as a library view.
Json plexSectionToView(const Json& section);
// A person tag as a person item.
Json plexPersonToJellyfin(const Json& tag);
// The part items of parts 2 and later of the media entry at `mediaIndex`.
std::vector<Json> plexAdditionalParts(const Json& plex, int mediaIndex);
// One part item; throws std::out_of_range for a media or part position that does not exist.
Json plexPartItem(const Json& plex, int mediaIndex, int partIndex);

struct PlexPartRef {
    QString ratingKey;
    int mediaIndex = 0;
    int partIndex = 0;
};
// "part-<key>-<media>-<part>" taken apart; none for any other identifier.
std::optional<PlexPartRef> plexPartOf(const QString& id);

struct PlexSourceRef {
    QString ratingKey;
    int mediaIndex = 0;
};
// "<key>-<media>" taken apart at the last "-" (media 0 when the rest is not a number).
PlexSourceRef plexSourceOf(const QString& id);

} // namespace orvane
