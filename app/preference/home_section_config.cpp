#include "home_section_config.h"

#include <stdexcept>

namespace orvane {
namespace {

using json = nlohmann::ordered_json;

const char* const kTypeNames[kHomeSectionTypeCount] = {
    "mediabar", "latestmedia", "recentlyreleased", "smalllibrarytiles", "librarybuttons", "resume", "resumeaudio",
    "resumebook", "activerecordings", "nextup", "playlists", "audioartists", "audioalbums", "audioplaylists",
    "favoritemovies", "favoriteseries", "favoriteepisodes", "favoritepeople", "favoriteartists",
    "favoritemusicvideos", "favoritealbums", "favoritesongs", "collections", "genres", "studios", "livetv", "onnow",
    "seerr_shortcuts", "seerr_recent_requests", "seerr_watchlist", "seerr_recently_added", "seerr_popular_movies",
    "seerr_upcoming_movies", "seerr_popular_series", "seerr_upcoming_series", "seerr_trending",
    "seerr_movie_genres", "seerr_studios", "seerr_series_genres", "seerr_networks", "imdb_top_250_movies",
    "imdb_top_250_tv_shows", "imdb_most_popular_movies", "imdb_most_popular_tv_shows", "imdb_lowest_rated_movies",
    "imdb_top_english_movies", "tmdb_popular_movies", "tmdb_top_rated_movies", "tmdb_now_playing_movies",
    "tmdb_upcoming_movies", "tmdb_popular_tv", "tmdb_top_rated_tv", "tmdb_airing_today_tv", "tmdb_on_the_air_tv",
    "tmdb_trending_movie_daily", "tmdb_trending_movie_weekly", "tmdb_trending_tv_daily", "tmdb_trending_tv_weekly",
    "tmdb_trending_all_weekly", "radarr_calendar", "sonarr_calendar", "sinceyouwatched1", "sinceyouwatched2",
    "sinceyouwatched3", "sinceyouwatched4", "sinceyouwatched5", "rewatch", "seasonal", "none",
};
const char* const kSourceNames[] = {"collections", "genres", "playlists", "custom", "seerr"};

std::string toStd(const QString& s) { return s.toStdString(); }
QString fromStd(const std::string& s) { return QString::fromStdString(s); }

[[noreturn]] void wrongType(const char* field)
{
    throw std::invalid_argument(std::string("home section field \"") + field + "\" has the wrong type");
}

std::optional<QString> optionalText(const json& object, const char* field)
{
    // A null is a value of the wrong type, not an absent field.
    auto it = object.find(field);
    if (it == object.end())
        return std::nullopt;
    if (!it->is_string())
        wrongType(field);
    return fromStd(it->get<std::string>());
}

} // namespace

QString serializedName(HomeSectionType type) { return QString::fromLatin1(kTypeNames[static_cast<int>(type)]); }
QString serializedName(HomeSectionKind kind)
{
    return kind == HomeSectionKind::builtin ? QStringLiteral("builtin") : QStringLiteral("pluginDynamic");
}
QString serializedName(HomeSectionPluginSource source)
{
    return QString::fromLatin1(kSourceNames[static_cast<int>(source)]);
}

HomeSectionType homeSectionTypeFromSerialized(const QString& name)
{
    if (name == QLatin1String("watchlist"))
        return HomeSectionType::playlists;
    for (int i = 0; i < kHomeSectionTypeCount; ++i) {
        if (name == QLatin1String(kTypeNames[i]))
            return static_cast<HomeSectionType>(i);
    }
    return HomeSectionType::none;
}

HomeSectionKind homeSectionKindFromSerialized(const QString& name)
{
    return name == QLatin1String("pluginDynamic") ? HomeSectionKind::pluginDynamic : HomeSectionKind::builtin;
}

HomeSectionPluginSource homeSectionPluginSourceFromSerialized(const QString& name)
{
    for (int i = 0; i < 5; ++i) {
        if (name == QLatin1String(kSourceNames[i]))
            return static_cast<HomeSectionPluginSource>(i);
    }
    return HomeSectionPluginSource::collections;
}

HomeSectionConfig HomeSectionConfig::builtinSection(HomeSectionType type, bool enabled, std::int64_t order)
{
    HomeSectionConfig c;
    c.type = type;
    c.enabled = enabled;
    c.order = order;
    return c;
}

HomeSectionConfig HomeSectionConfig::pluginDynamic(HomeSectionPluginSource source, std::optional<QString> serverId,
                                                   std::optional<QString> pluginSection,
                                                   std::optional<QString> pluginAdditionalData,
                                                   std::optional<QString> pluginDisplayText, bool enabled,
                                                   std::int64_t order)
{
    HomeSectionConfig c;
    c.kind = HomeSectionKind::pluginDynamic;
    c.type = HomeSectionType::none;
    c.enabled = enabled;
    c.order = order;
    c.serverId = std::move(serverId);
    c.pluginSection = std::move(pluginSection);
    c.pluginAdditionalData = std::move(pluginAdditionalData);
    c.pluginDisplayText = std::move(pluginDisplayText);
    c.pluginSource = source;
    return c;
}

HomeSectionConfig HomeSectionConfig::fromJson(const json& object)
{
    HomeSectionConfig c;
    const auto kindText = optionalText(object, "kind");
    c.kind = kindText ? homeSectionKindFromSerialized(*kindText) : HomeSectionKind::builtin;
    c.type = homeSectionTypeFromSerialized(optionalText(object, "type").value_or(QStringLiteral("none")));
    c.pluginSource = homeSectionPluginSourceFromSerialized(optionalText(object, "pluginSource").value_or(QString()));
    if (auto it = object.find("enabled"); it != object.end()) {
        if (!it->is_boolean())
            wrongType("enabled");
        c.enabled = it->get<bool>();
    }
    if (auto it = object.find("order"); it != object.end()) {
        if (!it->is_number_integer())
            wrongType("order");
        c.order = it->get<std::int64_t>();
    }
    if (auto it = object.find("serverId"); it != object.end() && !it->is_null())
        c.serverId = it->is_string() ? fromStd(it->get<std::string>()) : fromStd(it->dump());
    if ((!c.serverId || c.serverId->isEmpty()) && c.pluginSource == HomeSectionPluginSource::custom)
        c.serverId = QStringLiteral("custom");
    c.pluginSection = optionalText(object, "pluginSection");
    c.pluginAdditionalData = optionalText(object, "pluginAdditionalData");
    c.pluginDisplayText = optionalText(object, "pluginDisplayText");
    return c;
}

json HomeSectionConfig::toJson() const
{
    json out = json::object();
    out["type"] = toStd(serializedName(type));
    out["enabled"] = enabled;
    out["order"] = order;
    if (kind == HomeSectionKind::pluginDynamic) {
        out["kind"] = "pluginDynamic";
        out["pluginSource"] = toStd(serializedName(pluginSource));
        if (serverId)
            out["serverId"] = toStd(*serverId);
        if (pluginSection)
            out["pluginSection"] = toStd(*pluginSection);
        if (pluginAdditionalData)
            out["pluginAdditionalData"] = toStd(*pluginAdditionalData);
        if (pluginDisplayText)
            out["pluginDisplayText"] = toStd(*pluginDisplayText);
    }
    return out;
}

std::vector<HomeSectionConfig> HomeSectionConfig::fromJsonString(const QString& text)
{
    if (text.isEmpty())
        return tarselDefaults();
    try {
        const json root = json::parse(toStd(text));
        if (!root.is_array())
            return tarselDefaults();
        std::vector<HomeSectionConfig> kept;
        for (const json& element : root) {
            if (!element.is_object())
                continue;
            auto kindIt = element.find("kind");
            if (kindIt != element.end() && kindIt->is_string() && kindIt->get<std::string>() == "pluginDynamic") {
                // isSupportedJson: a plug-in element must name one of the known sources.
                auto srcIt = element.find("pluginSource");
                if (srcIt != element.end() && !srcIt->is_string())
                    return tarselDefaults();
                if (srcIt == element.end())
                    continue;
                const QString src = fromStd(srcIt->get<std::string>());
                bool known = false;
                for (const char* name : kSourceNames)
                    known = known || src == QLatin1String(name);
                if (!known)
                    continue;
            }
            HomeSectionConfig c = fromJson(element);
            if (c.kind == HomeSectionKind::builtin && c.type == HomeSectionType::none)
                continue;
            kept.push_back(std::move(c));
        }
        return appendMissingBuiltins(std::move(kept));
    } catch (const std::exception&) {
        return tarselDefaults();
    }
}

QString HomeSectionConfig::toJsonString(const std::vector<HomeSectionConfig>& list)
{
    json array = json::array();
    for (const auto& c : list)
        array.push_back(c.toJson());
    return fromStd(array.dump());
}

const std::vector<HomeSectionConfig>& HomeSectionConfig::builtinDefaults()
{
    using T = HomeSectionType;
    static const std::vector<HomeSectionConfig> list = [] {
        const std::vector<std::tuple<T, bool, int>> rows = {
            {T::libraryTilesSmall, true, 0}, {T::resume, true, 1}, {T::nextUp, true, 2},
            {T::latestMedia, true, 3}, {T::recentlyReleased, false, 4}, {T::liveTv, false, 5},
            {T::libraryButtons, false, 6}, {T::resumeAudio, false, 7}, {T::resumeBook, false, 8},
            {T::activeRecordings, false, 9}, {T::collections, false, 10}, {T::favoriteMovies, false, 11},
            {T::favoriteSeries, false, 12}, {T::favoriteEpisodes, false, 13}, {T::favoritePeople, false, 14},
            {T::favoriteArtists, false, 15}, {T::favoriteMusicVideos, false, 16}, {T::favoriteAlbums, false, 17},
            {T::favoriteSongs, false, 18}, {T::genres, false, 19}, {T::playlists, false, 20},
            {T::studios, false, 21}, {T::seerrShortcuts, false, 22}, {T::seerrRecentRequests, false, 21},
            {T::seerrWatchlist, false, 22}, {T::seerrRecentlyAdded, false, 23}, {T::seerrPopularMovies, false, 24},
            {T::seerrUpcomingMovies, false, 25}, {T::seerrPopularSeries, false, 26},
            {T::seerrUpcomingSeries, false, 27}, {T::seerrTrending, false, 28}, {T::seerrMovieGenres, false, 29},
            {T::seerrStudios, false, 30}, {T::seerrSeriesGenres, false, 31}, {T::seerrNetworks, false, 32},
            {T::radarrCalendar, false, 38}, {T::sonarrCalendar, false, 39}, {T::sinceYouWatched1, false, 40},
            {T::sinceYouWatched2, false, 41}, {T::sinceYouWatched3, false, 42}, {T::sinceYouWatched4, false, 43},
            {T::sinceYouWatched5, false, 44}, {T::rewatch, false, 45}, {T::seasonal, false, 46},
            {T::onNow, false, 47},
        };
        std::vector<HomeSectionConfig> out;
        for (const auto& [type, enabled, order] : rows)
            out.push_back(builtinSection(type, enabled, order));
        return out;
    }();
    return list;
}

std::vector<HomeSectionConfig> HomeSectionConfig::tarselDefaults()
{
    using T = HomeSectionType;
    static const T tenantOrder[] = {T::collections, T::resume, T::liveTv, T::onNow,
                                    T::favoriteSeries, T::favoriteMovies, T::latestMedia, T::genres};
    std::vector<HomeSectionConfig> out;
    for (const auto& entry : builtinDefaults()) {
        HomeSectionConfig c = entry;
        c.enabled = false;
        c.order = entry.order + 8;
        for (int i = 0; i < 8; ++i) {
            if (tenantOrder[i] == entry.type) {
                c.enabled = true;
                c.order = i;
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<HomeSectionConfig> HomeSectionConfig::appendMissingBuiltins(std::vector<HomeSectionConfig> list)
{
    std::vector<HomeSectionType> present;
    std::int64_t next = 0;
    bool any = false;
    for (const auto& c : list) {
        if (c.kind == HomeSectionKind::builtin)
            present.push_back(c.type);
        next = any ? std::max(next, c.order + 1) : c.order + 1;
        any = true;
    }
    for (const auto& d : builtinDefaults()) {
        if (std::find(present.begin(), present.end(), d.type) != present.end())
            continue;
        list.push_back(d.copyWith(std::nullopt, next++));
    }
    return list;
}

HomeSectionConfig HomeSectionConfig::copyWith(std::optional<bool> newEnabled, std::optional<std::int64_t> newOrder,
                                              std::optional<QString> newDisplayText) const
{
    HomeSectionConfig c = *this;
    if (newEnabled)
        c.enabled = *newEnabled;
    if (newOrder)
        c.order = *newOrder;
    if (newDisplayText)
        c.pluginDisplayText = std::move(newDisplayText);
    return c;
}

QString HomeSectionConfig::stableId() const
{
    if (kind == HomeSectionKind::builtin)
        return QStringLiteral("builtin:") + serializedName(type);
    QString server = serverId.value_or(QString());
    if (server.isEmpty() && pluginSource == HomeSectionPluginSource::custom)
        server = QStringLiteral("custom");
    return QStringLiteral("pluginDynamic:") + serializedName(pluginSource) + QLatin1Char(':') + server +
           QLatin1Char(':') + pluginSection.value_or(QString()) + QLatin1Char(':') +
           pluginAdditionalData.value_or(QString());
}

bool isTmdbSectionType(HomeSectionType type)
{
    return static_cast<int>(type) >= static_cast<int>(HomeSectionType::tmdbPopularMovies) &&
           static_cast<int>(type) <= static_cast<int>(HomeSectionType::tmdbTrendingAllWeekly);
}

} // namespace orvane
