#include "app/ui/screens/home/home_section_loader.h"

#include "app/data/repositories/user_views_repository.h"
#include "app/data/utils/bounded_concurrency.h"
#include "app/preference/library_sort_preferences.h"
#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane {
namespace {

QString lit(const char* text) { return QString::fromLatin1(text); }

struct FavoriteSection {
    HomeSectionType type;
    const char* rowKey;
    const char* titleKey;
    const char* english;
};

const FavoriteSection kFavoriteSections[] = {
    {HomeSectionType::favoriteMovies, "favorites_movies", "favoriteMoviesRow", "Favorite Movies"},
    {HomeSectionType::favoriteSeries, "favorites_series", "favoriteSeriesRow", "Favorite Series"},
    {HomeSectionType::favoriteEpisodes, "favorites_episodes", "favoriteEpisodesRow", "Favorite Episodes"},
    {HomeSectionType::favoritePeople, "favorites_people", "favoritePeopleRow", "Favorite People"},
    {HomeSectionType::favoriteArtists, "favorites_artists", "favoriteArtistsRow", "Favorite Artists"},
    {HomeSectionType::favoriteMusicVideos, "favorites_musicvideos", "favoriteMusicVideosRow", "Favorite Music Videos"},
    {HomeSectionType::favoriteAlbums, "favorites_albums", "favoriteAlbumsRow", "Favorite Albums"},
    {HomeSectionType::favoriteSongs, "favorites_songs", "favoriteSongsRow", "Favorite Songs"},
};

const FavoriteSection* favoriteSection(HomeSectionType type)
{
    for (const auto& entry : kFavoriteSections)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

struct Sort {
    QString sortBy = lit("SortName");
    QString sortOrder = lit("Ascending");
};

// A row's sort settings; "playlist order" has no meaning for a library-wide query and sorts by
// name there.
Sort sortOf(const UserPreferences* prefs, const EnumPreference<LibrarySortBy>& by,
            const EnumPreference<SortDirection>& order)
{
    Sort sort;
    if (!prefs)
        return sort;
    const LibrarySortBy value = prefs->get(by);
    if (value != LibrarySortBy::playlistOrder)
        sort.sortBy = librarySortByItemsApiValue(value);
    sort.sortOrder = sortDirectionServerValue(prefs->get(order));
    return sort;
}

std::vector<std::pair<HomeSectionType, const Preference<bool>*>> imdbSwitches()
{
    return {{HomeSectionType::imdbTop250Movies, &UserPreferences::imdbTop250MoviesEnabled()},
            {HomeSectionType::imdbTop250TvShows, &UserPreferences::imdbTop250TvShowsEnabled()},
            {HomeSectionType::imdbMostPopularMovies, &UserPreferences::imdbMostPopularMoviesEnabled()},
            {HomeSectionType::imdbMostPopularTvShows, &UserPreferences::imdbMostPopularTvShowsEnabled()},
            {HomeSectionType::imdbLowestRatedMovies, &UserPreferences::imdbLowestRatedMoviesEnabled()},
            {HomeSectionType::imdbTopEnglishMovies, &UserPreferences::imdbTopEnglishMoviesEnabled()}};
}

} // namespace

HomeSectionLoader::HomeSectionLoader(HomeSectionServices services) : services_(std::move(services)) {}

HomeSectionLoader::~HomeSectionLoader() = default;

QString HomeSectionLoader::title(const char* key, const char* english, const QString& argument) const
{
    return services_.titles.text(lit(key), lit(english), argument);
}

QString HomeSectionLoader::serverAddress() const
{
    return services_.dataSource->client().baseUrl();
}

bool HomeSectionLoader::isOffline() const
{
    return services_.offline && services_.offline();
}

bool HomeSectionLoader::multiServerEnabled() const
{
    if (isOffline() || !services_.multiServer || !services_.preferences)
        return false;
    return services_.preferences->get(UserPreferences::enableMultiServerLibraries());
}

// ---- the section filter ----

HomeSectionFilter HomeSectionLoader::snapshot() const
{
    HomeSectionFilter f;
    f.offline = isOffline();
    f.multiServer = multiServerEnabled();
    f.seerr = services_.seerrAvailable && services_.seerrAvailable();
    const UserPreferences* p = services_.preferences;
    if (!p)
        return f;
    f.favorites = p->get(UserPreferences::displayFavoritesRows());
    f.collections = p->get(UserPreferences::displayCollectionsRows());
    f.genres = p->get(UserPreferences::displayGenresRows());
    f.studios = p->get(UserPreferences::displayStudiosRows());
    f.playlists = p->get(UserPreferences::displayPlaylistsRows());
    f.audio = p->get(UserPreferences::displayAudioRows());
    f.sinceYouWatched = p->get(UserPreferences::displaySinceYouWatchedRows());
    f.sinceYouWatchedRows = sinceYouWatchedRowCount(p->get(UserPreferences::sinceYouWatchedNumRows()));
    f.rewatch = p->get(UserPreferences::displayRewatchRow());
    for (const auto& [type, preference] : imdbSwitches())
        if (p->get(*preference))
            f.imdbEnabled.insert(type);
    for (const auto& [type, preference] : UserPreferences::tmdbSectionEnabled())
        if (p->get(*preference))
            f.tmdbEnabled.insert(type);
    f.anyImdb = !f.imdbEnabled.empty();
    f.anyTmdb = !f.tmdbEnabled.empty();
    f.radarrCalendar = p->get(UserPreferences::enableRadarrCalendar());
    f.sonarrCalendar = p->get(UserPreferences::enableSonarrCalendar());
    f.seasonal = services_.companionAvailable && services_.companionAvailable()
                 && p->get(UserPreferences::seasonalRowEnabled());
    return f;
}

bool HomeSectionLoader::sectionLoads(const HomeSectionConfig& config, const HomeSectionFilter& f) const
{
    if (config.kind == HomeSectionKind::builtin
        && (config.type == HomeSectionType::mediaBar || config.type == HomeSectionType::none))
        return false; // the media bar is the slot above the rows
    if (f.offline && !isOfflineCapableSection(config))
        return false;
    if (!belongsToThisServer(config, f.multiServer))
        return false;
    const bool builtin = config.kind == HomeSectionKind::builtin;
    const bool plugin = !builtin;
    const HomeSectionType type = config.type;
    const HomeSectionPluginSource source = config.pluginSource;
    if (plugin) {
        if (source == HomeSectionPluginSource::collections)
            return f.collections;
        if (source == HomeSectionPluginSource::genres)
            return f.genres;
        if (source == HomeSectionPluginSource::playlists)
            return f.playlists;
        if (source == HomeSectionPluginSource::seerr)
            return f.seerr; // discover sliders
        return true;
    }
    if (isFavoriteSectionType(type))
        return f.favorites;
    if (isSeerrSectionType(type))
        return f.seerr;
    if (isImdbSectionType(type))
        return f.anyImdb && f.imdbEnabled.count(type) > 0;
    if (isTmdbSectionType(type))
        return f.anyTmdb && f.tmdbEnabled.count(type) > 0;
    if (const int number = sinceYouWatchedNumber(type))
        return f.sinceYouWatched && number <= f.sinceYouWatchedRows;
    switch (type) {
    case HomeSectionType::collections: return f.collections;
    case HomeSectionType::genres: return f.genres;
    case HomeSectionType::studios: return f.studios;
    case HomeSectionType::playlists: return f.playlists;
    case HomeSectionType::audioArtists:
    case HomeSectionType::audioAlbums:
    case HomeSectionType::audioPlaylists: return f.audio;
    case HomeSectionType::radarrCalendar: return f.radarrCalendar;
    case HomeSectionType::sonarrCalendar: return f.sonarrCalendar;
    case HomeSectionType::rewatch: return f.rewatch;
    case HomeSectionType::seasonal: return f.seasonal;
    default: return true;
    }
}

std::vector<HomeSectionConfig> HomeSectionLoader::loadingSections(const std::vector<HomeSectionConfig>& configured,
                                                                  const HomeSectionFilter& filter) const
{
    QSet<QString> builtinKeys;
    for (const auto& config : configured)
        if (config.kind == HomeSectionKind::builtin && config.enabled)
            builtinKeys.unite(duplicateKeysForConfig(config));
    QSet<QString> pluginKeys;
    std::vector<HomeSectionConfig> out;
    for (const auto& config : configured) {
        if (!sectionLoads(config, filter))
            continue;
        if (config.kind != HomeSectionKind::builtin) {
            const QSet<QString> keys = duplicateKeysForConfig(config);
            if (keys.intersects(builtinKeys) || keys.intersects(pluginKeys))
                continue;
            pluginKeys.unite(keys);
        }
        out.push_back(config);
    }
    return out;
}

QSet<QString> HomeSectionLoader::duplicateKeysForConfig(const HomeSectionConfig& config)
{
    if (config.kind != HomeSectionKind::builtin || config.type == HomeSectionType::mediaBar
        || config.type == HomeSectionType::none)
        return {};
    // "libraryTiles" is the name the small library tiles go by.
    if (config.type == HomeSectionType::libraryTilesSmall)
        return {lit("libraryTiles")};
    return {serializedName(config.type)};
}

bool HomeSectionLoader::isOfflineCapableSection(const HomeSectionConfig& config)
{
    if (config.kind != HomeSectionKind::builtin)
        return false;
    switch (config.type) {
    case HomeSectionType::liveTv:
    case HomeSectionType::onNow:
    case HomeSectionType::activeRecordings:
    case HomeSectionType::playlists:
    case HomeSectionType::audioPlaylists:
    case HomeSectionType::radarrCalendar:
    case HomeSectionType::sonarrCalendar:
    case HomeSectionType::seasonal:
        return false;
    default:
        return !isSeerrSectionType(config.type) && !isTmdbSectionType(config.type);
    }
}

bool HomeSectionLoader::isFavoriteSectionType(HomeSectionType type)
{
    return favoriteSection(type) != nullptr;
}

bool HomeSectionLoader::isSeerrSectionType(HomeSectionType type)
{
    return type >= HomeSectionType::seerrShortcuts && type <= HomeSectionType::seerrNetworks;
}

bool HomeSectionLoader::isImdbSectionType(HomeSectionType type)
{
    return type >= HomeSectionType::imdbTop250Movies && type <= HomeSectionType::imdbTopEnglishMovies;
}

int HomeSectionLoader::sinceYouWatchedNumber(HomeSectionType type)
{
    if (type < HomeSectionType::sinceYouWatched1 || type > HomeSectionType::sinceYouWatched5)
        return 0;
    return static_cast<int>(type) - static_cast<int>(HomeSectionType::sinceYouWatched1) + 1;
}

QString HomeSectionLoader::normalizedAddress(const QString& address)
{
    QString out = address.trimmed().toLower();
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

bool HomeSectionLoader::isThisServer(const QString& address) const
{
    return normalizedAddress(address) == normalizedAddress(serverAddress());
}

bool HomeSectionLoader::belongsToThisServer(const HomeSectionConfig& config, bool multiServer) const
{
    if (config.kind == HomeSectionKind::builtin || config.pluginSource == HomeSectionPluginSource::custom)
        return true;
    if (rowSessions_.count(config.stableId()))
        return multiServer;
    if (multiServer)
        return isThisServer(config.serverId.value_or(QString()));
    return true;
}

// ---- plug-in sections of other servers ----

QCoro::Task<void> HomeSectionLoader::resolveRowSessions(std::vector<HomeSectionConfig> sections)
{
    std::vector<HomeSectionConfig> foreign;
    for (const auto& config : sections)
        if (config.kind != HomeSectionKind::builtin && config.pluginSource != HomeSectionPluginSource::custom
            && config.serverId && !config.serverId->isEmpty() && !isThisServer(*config.serverId))
            foreign.push_back(config);
    if (foreign.empty() || !services_.multiServer)
        co_return;
    std::vector<ServerUserSession> sessions;
    try {
        sessions = co_await services_.multiServer->getLoggedInServers();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[Home] Could not list the signed-in servers:" << error.what();
        co_return;
    }
    for (const auto& config : foreign)
        for (const auto& session : sessions)
            if (normalizedAddress(session.server.address) == normalizedAddress(*config.serverId)
                && !isThisServer(session.server.address))
                rowSessions_[config.stableId()] = session;
}

RowDataSource& HomeSectionLoader::dataSourceFor(const std::optional<ServerUserSession>& session)
{
    if (!session || !session->client)
        return *services_.dataSource;
    auto& source = sessionDataSources_[session->server.id];
    if (!source) {
        RowDataSourceContext context;
        UserPreferences* prefs = services_.preferences;
        context.preferences = [prefs] { return prefs; };
        context.titles = services_.titles;
        source = std::make_shared<RowDataSource>(session->client, context);
    }
    return *source;
}

std::optional<ServerUserSession> HomeSectionLoader::sessionForRow(const QString& rowId) const
{
    const auto it = rowSessions_.find(rowId);
    return it == rowSessions_.end() ? std::nullopt : std::optional<ServerUserSession>(it->second);
}

// ---- loading ----

QCoro::Task<std::vector<HomeRow>> HomeSectionLoader::loadSection(HomeSectionConfig config, bool forceRefresh,
                                                                bool multiServer)
{
    if (config.kind != HomeSectionKind::builtin) {
        if (config.pluginSource == HomeSectionPluginSource::seerr) {
            if (services_.externalSection)
                co_return co_await services_.externalSection(config);
            co_return std::vector<HomeRow>{};
        }
        HomeRow row = co_await loadPluginSection(config, forceRefresh);
        co_return std::vector<HomeRow>{row};
    }
    std::vector<HomeRow> rows = co_await loadBuiltin(config, multiServer);
    co_return rows;
}

QCoro::Task<HomeRow> HomeSectionLoader::loadPluginSection(HomeSectionConfig config, bool forceRefresh)
{
    const std::optional<ServerUserSession> session = sessionForRow(config.stableId());
    RowDataSource& source = dataSourceFor(session);
    const QString server = session ? session->client->baseUrl() : serverAddress();
    const QString rowTitle = config.pluginDisplayText.value_or(config.pluginSection.value_or(QString()));
    HomeRow row = co_await source.loadDynamicSection(config.pluginAdditionalData, forceRefresh, config.pluginSource,
                                                     config.stableId(), config.pluginSection, server, rowTitle);
    co_return row;
}

QCoro::Task<std::vector<HomeRow>> HomeSectionLoader::loadBuiltin(HomeSectionConfig config, bool multi)
{
    std::vector<HomeRow> rows;
    const QString server = serverAddress();
    RowDataSource& source = *services_.dataSource;
    MultiServerRepository* merged = multi ? services_.multiServer.get() : nullptr;
    const UserPreferences* prefs = services_.preferences;
    const HomeSectionType type = config.type;

    if (const FavoriteSection* favorite = favoriteSection(type)) {
        const Sort sort = sortOf(prefs, UserPreferences::favoritesRowSortBy(), UserPreferences::favoritesRowSortOrder());
        const QString key = lit(favorite->rowKey);
        const QString rowTitle = title(favorite->titleKey, favorite->english);
        const std::optional<QStringList> types = favoriteTypeFilterItemTypes(favoriteTypeFilterFromRowId(key));
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedFavorites(types, key, sort.sortBy, sort.sortOrder, rowTitle);
        else
            row = co_await source.loadFavorites(server, types, key, sort.sortBy, sort.sortOrder, rowTitle);
        rows.push_back(std::move(row));
        co_return rows;
    }
    if (const int number = sinceYouWatchedNumber(type)) {
        HomeRow row = co_await source.loadSinceYouWatchedRow(server, number);
        rows.push_back(std::move(row));
        co_return rows;
    }

    switch (type) {
    case HomeSectionType::resume: {
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedResume();
        else
            row = co_await source.loadResume(server);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::nextUp: {
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedNextUp();
        else
            row = co_await source.loadNextUp(server);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::resumeAudio: {
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedResumeAudio();
        else
            row = co_await source.loadResumeAudio(server);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::resumeBook:
        rows = co_await loadBookResumeRows();
        break;
    case HomeSectionType::latestMedia:
        if (merged)
            rows = co_await merged->getAggregatedLatestMediaRows();
        else
            rows = co_await loadRecentRows(true);
        break;
    case HomeSectionType::recentlyReleased:
        rows = co_await loadRecentRows(false);
        break;
    case HomeSectionType::libraryTilesSmall:
    case HomeSectionType::libraryButtons: {
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedLibraryTiles(HomeRowType::libraryTilesSmall);
        else
            row = co_await source.loadLibraryTiles(server, HomeRowType::libraryTilesSmall);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::playlists: {
        const Sort sort = sortOf(prefs, UserPreferences::playlistsRowSortBy(), UserPreferences::playlistsRowSortOrder());
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedPlaylists(sort.sortBy, sort.sortOrder);
        else
            row = co_await source.loadPlaylists(server, sort.sortBy, sort.sortOrder);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::collections: {
        const Sort sort =
            sortOf(prefs, UserPreferences::collectionsRowSortBy(), UserPreferences::collectionsRowSortOrder());
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedCollections(sort.sortBy, sort.sortOrder);
        else
            row = co_await source.loadCollections(server, sort.sortBy, sort.sortOrder);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::audioArtists:
    case HomeSectionType::audioAlbums:
    case HomeSectionType::audioPlaylists: {
        const Sort sort = sortOf(prefs, UserPreferences::audioRowsSortBy(), UserPreferences::audioRowsSortOrder());
        HomeRow row;
        if (type == HomeSectionType::audioArtists) {
            if (merged)
                row = co_await merged->getAggregatedAudioArtists(sort.sortBy, sort.sortOrder);
            else
                row = co_await source.loadAudioArtists(server, sort.sortBy, sort.sortOrder);
        } else if (type == HomeSectionType::audioAlbums) {
            if (merged)
                row = co_await merged->getAggregatedAudioAlbums(sort.sortBy, sort.sortOrder);
            else
                row = co_await source.loadAudioAlbums(server, sort.sortBy, sort.sortOrder);
        } else {
            if (merged)
                row = co_await merged->getAggregatedAudioPlaylists(sort.sortBy, sort.sortOrder);
            else
                row = co_await source.loadAudioPlaylists(server, sort.sortBy, sort.sortOrder);
        }
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::genres: {
        const Sort sort = sortOf(prefs, UserPreferences::genresRowSortBy(), UserPreferences::genresRowSortOrder());
        std::optional<QStringList> types;
        if (prefs)
            types = genresRowItemTypes(prefs->get(UserPreferences::genresRowItemFilter()));
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedGenres(types, sort.sortBy, sort.sortOrder);
        else
            row = co_await source.loadGenres(server, types, sort.sortBy, sort.sortOrder);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::studios: {
        const Sort sort = sortOf(prefs, UserPreferences::studiosRowSortBy(), UserPreferences::studiosRowSortOrder());
        const QString selected = prefs ? prefs->get(UserPreferences::studiosRowSelectedIds()) : QString();
        const QString rowTitle = title("studios", "Studios");
        HomeRow row;
        if (merged)
            row = co_await merged->getAggregatedStudios(selected, sort.sortBy, sort.sortOrder, rowTitle);
        else
            row = co_await source.loadStudios(server, selected, sort.sortBy, sort.sortOrder, rowTitle);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::onNow: {
        HomeRow row = co_await source.loadOnNow(server);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::liveTv:
        rows = co_await loadLiveTvRows();
        break;
    case HomeSectionType::rewatch: {
        HomeRow row = co_await source.loadRewatchRow(server);
        rows.push_back(std::move(row));
        break;
    }
    case HomeSectionType::activeRecordings:
        // Recordings in progress come with the live-TV recordings service.
        break;
    default:
        // Seerr, IMDb, TMDB, the calendars and the seasonal row: their services' rows.
        if (services_.externalSection)
            rows = co_await services_.externalSection(config);
        break;
    }
    co_return rows;
}

QCoro::Task<std::vector<HomeRow>> HomeSectionLoader::loadLiveTvRows()
{
    std::vector<HomeRow> rows;
    RowDataSource& source = *services_.dataSource;
    const bool hasChannels = co_await source.hasLiveTvChannels();
    if (!hasChannels)
        co_return rows;
    // The tag row stands even without items; the favourite channels follow when there are any.
    rows.push_back(HomeRow::empty(lit("liveTv"), title("liveTV", "Live TV"), HomeRowType::liveTv));
    try {
        HomeRow favorites = co_await source.loadFavoritesChannels(serverAddress());
        rows.push_back(std::move(favorites));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Home] Favourite channels failed:" << error.what();
    }
    co_return rows;
}

QCoro::Task<std::vector<HomeRow>> HomeSectionLoader::loadBookResumeRows()
{
    std::vector<HomeRow> rows;
    if (!services_.userViews)
        co_return rows;
    std::vector<AggregatedLibrary> views = co_await services_.userViews->getAllViewsIncludingHidden();
    const QString server = serverAddress();
    const QString rowTitle = title("resumeBooks", "Resume Books");
    const QStringList types{lit("Book"), lit("AudioBook")};
    for (const auto& view : views) {
        const QString kind = view.collectionType.toLower();
        if (kind != QLatin1String("books") && kind != QLatin1String("audiobooks"))
            continue;
        HomeRow row = co_await services_.dataSource->loadBookResume(view.id, server, types, rowTitle);
        rows.push_back(std::move(row));
    }
    co_return rows;
}

} // namespace orvane
