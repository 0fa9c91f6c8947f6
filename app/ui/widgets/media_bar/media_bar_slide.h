#pragma once
// MediaBarSlide: one slide of the home media bar, made from a library item (or a Seerr
// entry) with its artwork addresses already resolved, and the texts the styles draw from it.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace orvane {

class AggregatedItem;
class ImageApi;
struct MediaBarSlideItem;

struct MediaBarSlide {
    QString id;
    QString serverId; // "seerr" for a Seerr slide that is not in the library
    QString name;
    std::optional<QString> overview;
    std::optional<QString> backdropUrl;
    std::optional<QString> logoUrl;
    std::optional<QString> posterUrl;
    std::optional<QString> bannerUrl;
    std::optional<QString> officialRating;
    std::optional<std::int64_t> productionYear;
    QStringList genres; // at most three
    std::optional<std::int64_t> runtimeMs;
    std::optional<double> communityRating; // 0..10
    std::optional<std::int64_t> criticRating; // percent
    std::optional<QString> tmdbId;
    QString type = QStringLiteral("Movie"); // "Series" or "Movie"
    std::optional<QDateTime> dateCreated;

    bool isExternal() const { return serverId == QLatin1String("seerr"); }

    // Backdrop 1280 wide, logo, poster and banner 600 wide, through the item's server images.
    static MediaBarSlide fromItem(const AggregatedItem& item, ImageApi& images);
    // A slide of the media-bar repository, its artwork addresses as the repository resolved them.
    static MediaBarSlide fromSlideItem(const MediaBarSlideItem& item);

    // "2021 · PG-13 · ★ 7.4 · 1h 52m · Drama, Thriller"; runtimes only for films of a minute or more.
    QString details() const;
    // Created less than 30 whole days before `now` (a future date counts as new).
    bool isNew(const QDateTime& now) const;
    // The route that opens the slide: "/item/<id>?serverId=..." (with "&autoPlay=true"), or the
    // Seerr media page for an external slide (never autoplay).
    QString destination(bool autoPlay = false) const;
    // A slide from a map with the fields toVariant writes (dateCreated as an ISO date text).
    static MediaBarSlide fromVariant(const QVariantMap& map);
    // The slide for QML, with its derived texts.
    QVariantMap toVariant(const QDateTime& now) const;
};

// "1h 1m", "45m"; none under a minute.
std::optional<QString> formatSlideRuntime(std::int64_t ms);

} // namespace orvane
