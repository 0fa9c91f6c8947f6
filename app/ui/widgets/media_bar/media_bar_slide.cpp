#include "app/ui/widgets/media_bar/media_bar_slide.h"

#include "app/data/models/aggregated_item.h"
#include "app/data/repositories/media_bar_repository.h"
#include "server_core/api/image_api.h"

#include <QUrl>
#include <chrono>
#include <QUrlQuery>

namespace orvane {

MediaBarSlide MediaBarSlide::fromItem(const AggregatedItem& item, ImageApi& images)
{
    MediaBarSlide slide;
    slide.id = item.id();
    slide.serverId = item.serverId();
    slide.name = item.name();
    slide.overview = item.overview();
    const QStringList backdrops = item.backdropImageTags();
    if (!backdrops.isEmpty())
        slide.backdropUrl = images.getBackdropImageUrl(item.id(), 1280, 0, backdrops.first());
    if (const auto logo = item.logoImageTag())
        slide.logoUrl = images.getLogoImageUrl(item.id(), 600, logo);
    if (const auto primary = item.primaryImageTag())
        slide.posterUrl = images.getPrimaryImageUrl(item.id(), 600, std::nullopt, primary);
    if (const auto banner = item.bannerImageTag())
        slide.bannerUrl = images.getBannerImageUrl(item.id(), 1280, banner);
    slide.officialRating = item.officialRating();
    slide.productionYear = item.productionYear();
    slide.genres = item.genres().mid(0, 3);
    if (const auto ticks = item.runTimeTicks())
        slide.runtimeMs = *ticks / 10000;
    slide.communityRating = item.communityRating();
    slide.criticRating = item.criticRating();
    slide.tmdbId = item.tmdbId();
    if (item.type() == QStringLiteral("Series"))
        slide.type = QStringLiteral("Series");
    slide.dateCreated = item.dateCreated();
    return slide;
}

std::optional<QString> formatSlideRuntime(std::int64_t ms)
{
    const std::int64_t minutes = ms / 60000;
    if (minutes < 1)
        return std::nullopt;
    if (minutes >= 60)
        return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
    return QStringLiteral("%1m").arg(minutes);
}

QString MediaBarSlide::details() const
{
    QStringList parts;
    if (productionYear)
        parts << QString::number(*productionYear);
    if (officialRating && !officialRating->isEmpty())
        parts << *officialRating;
    if (communityRating)
        parts << QStringLiteral("★ ") + QString::number(*communityRating, 'f', 1);
    if (type != QLatin1String("Series") && runtimeMs)
        if (const auto text = formatSlideRuntime(*runtimeMs))
            parts << *text;
    if (!genres.isEmpty())
        parts << genres.mid(0, 3).join(QStringLiteral(", "));
    return parts.join(QStringLiteral(" · "));
}

bool MediaBarSlide::isNew(const QDateTime& now) const
{
    if (!dateCreated || !dateCreated->isValid())
        return false;
    const qint64 days = dateCreated->secsTo(now) / 86400; // truncated; negative for a future date
    return days < 30;
}

QString MediaBarSlide::destination(bool autoPlay) const
{
    QUrlQuery query;
    if (isExternal()) {
        query.addQueryItem(QStringLiteral("mediaType"), type == QLatin1String("Series") ? QStringLiteral("tv") : QStringLiteral("movie"));
        query.addQueryItem(QStringLiteral("title"), name);
        const QString target = tmdbId && !tmdbId->isEmpty() ? *tmdbId : id;
        return QStringLiteral("/seerr/media/") + QString::fromUtf8(QUrl::toPercentEncoding(target)) + QLatin1Char('?')
               + query.toString(QUrl::FullyEncoded);
    }
    query.addQueryItem(QStringLiteral("serverId"), serverId);
    if (autoPlay)
        query.addQueryItem(QStringLiteral("autoPlay"), QStringLiteral("true"));
    return QStringLiteral("/item/") + QString::fromUtf8(QUrl::toPercentEncoding(id)) + QLatin1Char('?')
           + query.toString(QUrl::FullyEncoded);
}

MediaBarSlide MediaBarSlide::fromSlideItem(const MediaBarSlideItem& item)
{
    MediaBarSlide slide;
    slide.id = item.id;
    slide.serverId = item.serverId;
    slide.name = item.name;
    slide.overview = item.overview;
    slide.backdropUrl = item.backdropUrl;
    slide.logoUrl = item.logoUrl;
    slide.posterUrl = item.posterUrl;
    slide.bannerUrl = item.bannerUrl;
    slide.officialRating = item.officialRating;
    if (item.productionYear)
        slide.productionYear = *item.productionYear;
    slide.genres = item.genres.mid(0, 3);
    if (item.runtime)
        slide.runtimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(*item.runtime).count();
    slide.communityRating = item.communityRating;
    if (item.criticRating)
        slide.criticRating = *item.criticRating;
    slide.tmdbId = item.tmdbId;
    slide.type = item.type;
    slide.dateCreated = item.dateCreated;
    return slide;
}

MediaBarSlide MediaBarSlide::fromVariant(const QVariantMap& map)
{
    const auto text = [&](const char* key) -> std::optional<QString> {
        const QString value = map.value(QLatin1String(key)).toString();
        return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    };
    const auto integer = [&](const char* key) -> std::optional<std::int64_t> {
        bool ok = false;
        const qint64 value = map.value(QLatin1String(key)).toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(value) : std::nullopt;
    };
    MediaBarSlide slide;
    slide.id = map.value(QStringLiteral("id")).toString();
    slide.serverId = map.value(QStringLiteral("serverId")).toString();
    slide.name = map.value(QStringLiteral("name")).toString();
    slide.overview = text("overview");
    slide.backdropUrl = text("backdropUrl");
    slide.logoUrl = text("logoUrl");
    slide.posterUrl = text("posterUrl");
    slide.bannerUrl = text("bannerUrl");
    slide.officialRating = text("officialRating");
    slide.productionYear = integer("productionYear");
    slide.genres = map.value(QStringLiteral("genres")).toStringList().mid(0, 3);
    slide.runtimeMs = integer("runtimeMs");
    bool ok = false;
    const double community = map.value(QStringLiteral("communityRating")).toDouble(&ok);
    if (ok)
        slide.communityRating = community;
    slide.criticRating = integer("criticRating");
    slide.tmdbId = text("tmdbId");
    if (map.value(QStringLiteral("type")).toString() == QLatin1String("Series"))
        slide.type = QStringLiteral("Series");
    if (const auto created = text("dateCreated"))
        slide.dateCreated = QDateTime::fromString(*created, Qt::ISODateWithMs);
    return slide;
}

QVariantMap MediaBarSlide::toVariant(const QDateTime& now) const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("serverId"), serverId);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("overview"), overview.value_or(QString()).trimmed());
    map.insert(QStringLiteral("backdropUrl"), backdropUrl.value_or(QString()));
    map.insert(QStringLiteral("logoUrl"), logoUrl.value_or(QString()));
    map.insert(QStringLiteral("posterUrl"), posterUrl.value_or(QString()));
    map.insert(QStringLiteral("bannerUrl"), bannerUrl.value_or(QString()));
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("officialRating"), officialRating.value_or(QString()));
    map.insert(QStringLiteral("productionYear"), productionYear ? QString::number(*productionYear) : QString());
    map.insert(QStringLiteral("genres"), genres);
    map.insert(QStringLiteral("runtimeMs"), runtimeMs ? QVariant(qint64(*runtimeMs)) : QVariant());
    map.insert(QStringLiteral("dateCreated"), dateCreated ? dateCreated->toString(Qt::ISODateWithMs) : QString());
    map.insert(QStringLiteral("runtime"), type != QLatin1String("Series") && runtimeMs ? formatSlideRuntime(*runtimeMs).value_or(QString()) : QString());
    map.insert(QStringLiteral("communityRating"), communityRating ? QVariant(*communityRating) : QVariant());
    map.insert(QStringLiteral("criticRating"), criticRating ? QVariant(qint64(*criticRating)) : QVariant());
    map.insert(QStringLiteral("details"), details());
    map.insert(QStringLiteral("isNew"), isNew(now));
    // Films and series carry a type label; other kinds (a video, an episode) none.
    map.insert(QStringLiteral("typeLabelKey"), type == QLatin1String("Series")  ? QStringLiteral("series")
                                               : type == QLatin1String("Movie") ? QStringLiteral("movie")
                                                                                : QString());
    map.insert(QStringLiteral("isExternal"), isExternal());
    return map;
}

} // namespace orvane
