#pragma once
// Artwork addresses several screens share: a music item's cover and a Seerr genre tile's
// two-tone backdrop.
#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class ImageApi;

// A track with an album cover gets the album's cover; otherwise the item's own primary image;
// none without either. `item` is the item's raw server record; never fails.
std::optional<QString> audioArtUrl(const nlohmann::ordered_json& item, ImageApi* images, int maxHeight);

// The TMDB image service's address that precedes a duotone path.
inline const QString kTmdbImageBase = QStringLiteral("https://image.tmdb.org");

// The fifth backdrop of the genre (the last when fewer), tinted in the genre's two colours.
std::optional<QString> seerrGenreBackdropUrl(int genreId, const QStringList& backdropPaths);

} // namespace orvane
