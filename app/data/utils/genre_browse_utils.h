#pragma once
// Which genres are worth offering for browsing, and a genre map dressed with the count and the
// artwork of items picked from it.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

bool genreReportsCounts(const Json& genre);
std::int64_t browsableGenreCount(const Json& genre, const QStringList& itemTypes);
bool mayHaveBrowsableItems(const Json& genre, const QStringList& itemTypes);
// The distinct browsable types among "Movie", "Series", "Audio", "MusicAlbum", in that order;
// all four when none remain.
QStringList normalizeBrowsableGenreItemTypes(const std::optional<QStringList>& itemTypes);
Json mergeGenreWithRepresentativeItem(const Json& genre, std::int64_t count, const Json& representative,
                                      const Json* backdropSource = nullptr);

} // namespace orvane
