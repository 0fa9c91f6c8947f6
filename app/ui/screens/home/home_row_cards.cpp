#include "app/ui/screens/home/home_row_cards.h"

#include "app/router/destinations.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QUrl>

namespace orvane {
namespace {

QString rawText(const AggregatedItem& item, const char* key)
{
    const Json& raw = item.rawData();
    const auto it = raw.find(key);
    if (it == raw.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<std::int64_t>());
    return {};
}

bool rawBool(const AggregatedItem& item, const char* key)
{
    const Json& raw = item.rawData();
    const auto it = raw.find(key);
    return it != raw.end() && it->is_boolean() && it->get<bool>();
}

QString seriesOrName(const AggregatedItem& item)
{
    const QString series = item.seriesName().value_or(QString());
    return series.isEmpty() ? item.name() : series;
}

bool isCalendarRow(const HomeRow& row)
{
    return row.id == QLatin1String("radarr_calendar") || row.id == QLatin1String("sonarr_calendar")
           || row.id == QLatin1String("merged_calendar");
}

QString seerrRoute(const AggregatedItem& item)
{
    const QString shortcut = rawText(item, "SeerrShortcut");
    if (shortcut == QLatin1String("discover"))
        return QStringLiteral("/seerr/discover");
    if (shortcut == QLatin1String("movies"))
        return uriWithQuery(QStringLiteral("/seerr/browse"),
                            {{QStringLiteral("filterName"), QStringLiteral("Movies")},
                             {QStringLiteral("mediaType"), QStringLiteral("movie")}});
    if (shortcut == QLatin1String("series"))
        return uriWithQuery(QStringLiteral("/seerr/browse"),
                            {{QStringLiteral("filterName"), QStringLiteral("Series")},
                             {QStringLiteral("mediaType"), QStringLiteral("tv")}});
    if (shortcut == QLatin1String("requests"))
        return QStringLiteral("/seerr/requests");
    if (shortcut == QLatin1String("issues"))
        return QStringLiteral("/seerr/requests?tab=issues");
    const QString filterType = rawText(item, "FilterType");
    if (filterType.isEmpty()) {
        const QString type = item.type().value_or(QString());
        const QString mediaType = type == QLatin1String("Series") || type == QLatin1String("tv")
                                      ? QStringLiteral("tv")
                                      : QStringLiteral("movie");
        const QString tmdb = item.tmdbId().value_or(QString());
        return Destinations::seerrMedia(tmdb.isEmpty() ? item.id() : tmdb, mediaType, item.name());
    }
    const QString filterName = rawText(item, "FilterName");
    const QString mediaType = rawText(item, "MediaType");
    return Destinations::seerrBrowseWith(item.id(), filterName.isEmpty() ? item.name() : filterName, filterType,
                                         mediaType.isEmpty() ? QStringLiteral("movie") : mediaType);
}

bool isGameLibrary(const QString& collectionType, const QString& name)
{
    if (collectionType == QLatin1String("games"))
        return true;
    static const QRegularExpression gameName(QStringLiteral("game|rom|emulat"),
                                             QRegularExpression::CaseInsensitiveOption);
    return (collectionType.isEmpty() || collectionType == QLatin1String("mixed")) && gameName.match(name).hasMatch();
}

} // namespace

QString homeEpisodeCode(const AggregatedItem& item)
{
    const auto season = item.parentIndexNumber();
    const auto episode = item.indexNumber();
    if (!season || !episode)
        return {};
    return QStringLiteral("S%1:E%2").arg(*season).arg(*episode);
}

QString homeFormatRuntime(std::optional<std::chrono::microseconds> runtime)
{
    if (!runtime || *runtime < std::chrono::minutes(1))
        return {};
    const auto m = std::chrono::duration_cast<std::chrono::minutes>(*runtime).count();
    const auto h = m / 60;
    const auto r = m % 60;
    if (h == 0)
        return QStringLiteral("%1m").arg(r);
    if (r == 0)
        return QStringLiteral("%1h").arg(h);
    return QStringLiteral("%1h %2m").arg(h).arg(r);
}

QString homeV2MetadataLine(const AggregatedItem& item)
{
    QStringList parts;
    const QString type = item.type().value_or(QString());
    const auto year = item.productionYear();
    if (type == QLatin1String("MusicAlbum") || type == QLatin1String("Audio")) {
        QString artist = item.albumArtist().value_or(QString()).trimmed();
        if (artist.isEmpty()) {
            const auto list = item.albumArtists();
            if (!list.empty() && list.front().is_object() && list.front().contains("Name")
                && list.front()["Name"].is_string())
                artist = QString::fromStdString(list.front()["Name"].get<std::string>()).trimmed();
        }
        if (artist.isEmpty() && !item.artists().isEmpty())
            artist = item.artists().first().trimmed();
        if (year)
            parts << (artist.isEmpty() ? QString::number(*year) : artist + QStringLiteral(" (%1)").arg(*year));
        else if (!artist.isEmpty())
            parts << artist;
    } else if (year) {
        parts << QString::number(*year);
    }
    const QStringList genres = item.genres();
    for (int i = 0; i < std::min<qsizetype>(2, genres.size()); ++i)
        parts << genres[i];
    const QString runtime = homeFormatRuntime(item.runtime());
    if (!runtime.isEmpty())
        parts << runtime;
    return parts.join(QStringLiteral(" \u2022 "));
}

HomeCardText homeCardText(const AggregatedItem& item, const HomeRow& row, bool modern)
{
    HomeCardText t;
    const QString type = item.type().value_or(QString());
    if (type == QLatin1String("Episode")) {
        const QString code = homeEpisodeCode(item);
        const QString full = code.isEmpty() ? item.name() : code + QStringLiteral(" - ") + item.name();
        t.title = seriesOrName(item);
        if (modern) {
            t.subtitle = code.isEmpty() ? item.name() : code;
            const QString meta = homeV2MetadataLine(item);
            t.openSubtitle = meta.isEmpty() ? full : full + QLatin1Char('\n') + meta;
        } else {
            t.subtitle = t.openSubtitle = full;
        }
        return t;
    }
    if (type == QLatin1String("Season") && modern) {
        t.title = seriesOrName(item);
        t.subtitle = t.openSubtitle = item.name();
        return t;
    }
    t.title = item.name();
    const QString userRating = rawText(item, "UserRating");
    if (rawBool(item, "ShowUserRatings") && !userRating.isEmpty()) {
        t.subtitle = t.openSubtitle = userRating;
        return t;
    }
    t.subtitle = item.subtitle().value_or(QString());
    t.openSubtitle = modern && !isCalendarRow(row) ? homeV2MetadataLine(item) : t.subtitle;
    return t;
}

QString homeRowSubtitle(const HomeRow& row)
{
    if (isCalendarRow(row))
        return QStringLiteral("Radarr and Sonarr Calendars");
    if (row.id.startsWith(QLatin1String("seerr_")))
        return QStringLiteral("Seerr Discovery Rows");
    if (row.id.startsWith(QLatin1String("tmdb_")))
        return QStringLiteral("TMDB Lists");
    if (row.id.startsWith(QLatin1String("imdb_")))
        return QStringLiteral("IMDb List");
    if (row.id == QLatin1String("seasonal"))
        return QStringLiteral("A row of seasonal picks on the home screen");
    return {};
}

QString homeLibraryRoute(const AggregatedItem& library)
{
    const QString type = rawText(library, "CollectionType").toLower();
    const QString name = library.name();
    if (isGameLibrary(type, name))
        return Destinations::gamesLibrary(library.id()) + QStringLiteral("?title=")
               + QString::fromUtf8(QUrl::toPercentEncoding(name));
    if (type == QLatin1String("music"))
        return Destinations::musicLibrary(library.id());
    if (type == QLatin1String("books") || type == QLatin1String("audiobooks"))
        return Destinations::bookLibrary(library.id(), type);
    if (type == QLatin1String("livetv"))
        return QStringLiteral("/live-tv/guide");
    return Destinations::library(library.id(), std::nullopt, library.serverId());
}

QString homeItemRoute(const HomeRow& row, const AggregatedItem& item, bool continueWatchingPlays)
{
    if (row.rowType == HomeRowType::liveTv)
        return item.id() == QLatin1String(kLiveTvHubId) ? QStringLiteral("/live-tv")
                                                        : Destinations::liveTvTagChannels(item.id(), item.name());
    if (row.rowType == HomeRowType::liveTvOnNow)
        return homeOnNowChannelRoute(item);
    const bool continueRow = row.rowType == HomeRowType::resume || row.rowType == HomeRowType::nextUp;
    if (continueRow && continueWatchingPlays)
        return Destinations::item(item.id(), item.serverId(), true);
    if (row.rowType == HomeRowType::libraryTiles || row.rowType == HomeRowType::libraryTilesSmall)
        return homeLibraryRoute(item);
    if (row.rowType == HomeRowType::genres && row.id == QLatin1String("genres"))
        return Destinations::genre(item.name(), item.id());
    if (row.rowType == HomeRowType::studios && row.id == QLatin1String("studios"))
        return Destinations::studio(item.name());
    if (item.serverId() == QLatin1String("seerr"))
        return seerrRoute(item);
    return Destinations::itemOrPhoto(item.id(), item.channelId(), item.serverId(), item.type());
}

QString homeIconForCollectionType(const QString& collectionType)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("movies"), QStringLiteral("movie")},
        {QStringLiteral("tvshows"), QStringLiteral("tv")},
        {QStringLiteral("music"), QStringLiteral("music_note")},
        {QStringLiteral("books"), QStringLiteral("book")},
        {QStringLiteral("photos"), QStringLiteral("photo")},
        {QStringLiteral("homevideos"), QStringLiteral("videocam")},
        {QStringLiteral("livetv"), QStringLiteral("live_tv")},
        {QStringLiteral("playlists"), QStringLiteral("playlist_play")},
        {QStringLiteral("boxsets"), QStringLiteral("collections_bookmark")},
        {QStringLiteral("games"), QStringLiteral("sports_esports")},
    };
    return icons.value(collectionType.toLower(), QStringLiteral("folder"));
}

QString homeOnNowChannelRoute(const AggregatedItem& programme)
{
    const QString channel = rawText(programme, "ChannelId");
    return channel.isEmpty() ? QString() : Destinations::liveTvChannelInfo(channel);
}

} // namespace orvane
