// Row identifiers and paging: what the next page of a row is, by its type and identifier.
#include "app/data/services/row_data_source.h"

#include "app/data/models/item_fields.h"
#include "app/data/utils/genre_browse_utils.h"
#include "app/data/utils/latest_media_row_normalizer.h"
#include "app/data/utils/playlist_utils.h"
#include "app/preference/library_sort_preferences.h"
#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace orvane {

namespace {

struct RecommendationCache {
    std::mutex lock;
    QHash<QString, std::vector<AggregatedItem>> rows;
};

RecommendationCache& recommendations()
{
    static RecommendationCache cache;
    return cache;
}

int nextMultipleOf15(int start) { return ((std::max(start, 0) + 14) / 15) * 15; }

QString lit(const char* text) { return QString::fromLatin1(text); }

std::optional<QStringList> one(const char* type) { return QStringList{lit(type)}; }

// The server sort field of a preference, and whether it keeps the list's own order.
struct RowSort {
    QString sortBy = lit("SortName");
    QString sortOrder = lit("Ascending");
    bool keepsListOrder = false;
};

RowSort sortFrom(const UserPreferences* prefs, const EnumPreference<LibrarySortBy>& by,
                 const EnumPreference<SortDirection>& order, LibrarySortBy fallback)
{
    RowSort sort;
    const LibrarySortBy value = prefs ? prefs->get(by) : fallback;
    sort.sortBy = librarySortByItemsApiValue(value);
    sort.keepsListOrder = value == LibrarySortBy::playlistOrder;
    if (prefs)
        sort.sortOrder = sortDirectionServerValue(prefs->get(order));
    return sort;
}

} // namespace

std::optional<QStringList> favoriteTypeFilterItemTypes(FavoriteTypeFilter filter)
{
    switch (filter) {
    case FavoriteTypeFilter::all: return std::nullopt;
    case FavoriteTypeFilter::movie: return one("Movie");
    case FavoriteTypeFilter::series: return one("Series");
    case FavoriteTypeFilter::episode: return one("Episode");
    case FavoriteTypeFilter::person: return one("Person");
    case FavoriteTypeFilter::musicVideo: return one("MusicVideo");
    case FavoriteTypeFilter::musicAlbum: return one("MusicAlbum");
    case FavoriteTypeFilter::musicArtist: return one("MusicArtist");
    case FavoriteTypeFilter::audio: return one("Audio");
    case FavoriteTypeFilter::collection: return one("BoxSet");
    }
    return std::nullopt;
}

FavoriteTypeFilter favoriteTypeFilterFromRowId(const QString& rowId)
{
    static const QHash<QString, FavoriteTypeFilter> table = {
        {lit("favorites_movies"), FavoriteTypeFilter::movie},
        {lit("favorites_series"), FavoriteTypeFilter::series},
        {lit("favorites_episodes"), FavoriteTypeFilter::episode},
        {lit("favorites_people"), FavoriteTypeFilter::person},
        {lit("favorites_artists"), FavoriteTypeFilter::musicArtist},
        {lit("favorites_musicvideos"), FavoriteTypeFilter::musicVideo},
        {lit("favorites_albums"), FavoriteTypeFilter::musicAlbum},
        {lit("favorites_songs"), FavoriteTypeFilter::audio},
        {lit("favorites_collections"), FavoriteTypeFilter::collection}};
    return table.value(rowId, FavoriteTypeFilter::all);
}

QString favoriteTypeFilterText(FavoriteTypeFilter filter)
{
    static const char* names[] = {"all",        "movie",       "series",      "episode", "person",
                                  "musicVideo", "musicAlbum",  "musicArtist", "audio",   "collection"};
    return lit("FavoriteTypeFilter.") + lit(names[static_cast<int>(filter)]);
}

bool isMergedTypeRowId(const QString& id) { return id.startsWith(QLatin1String("mergedtype_")); }

std::optional<ParsedStableId> RowDataSource::parseStableId(const QString& id)
{
    static const QString prefix = lit("pluginDynamic:");
    if (!id.startsWith(prefix))
        return std::nullopt;
    QString rest = id;
    const qsizetype valueColon = rest.lastIndexOf(QLatin1Char(':'));
    if (valueColon < 0)
        return std::nullopt;
    ParsedStableId parsed;
    parsed.value = rest.mid(valueColon + 1);
    rest.truncate(valueColon);
    const qsizetype sectionColon = rest.lastIndexOf(QLatin1Char(':'));
    if (sectionColon < 0)
        return std::nullopt;
    rest.truncate(sectionColon);
    if (rest.size() <= prefix.size())
        return std::nullopt;
    rest = rest.mid(prefix.size());
    const qsizetype split = rest.indexOf(QLatin1Char(':'));
    if (split < 0)
        return std::nullopt;
    const QString sourceName = rest.left(split);
    parsed.serverPart = rest.mid(split + 1);
    parsed.source = HomeSectionPluginSource::collections;
    for (auto source : {HomeSectionPluginSource::collections, HomeSectionPluginSource::genres,
                        HomeSectionPluginSource::playlists, HomeSectionPluginSource::custom,
                        HomeSectionPluginSource::seerr})
        if (serializedName(source) == sourceName)
            parsed.source = source;
    return parsed;
}

std::pair<QString, QString> RowDataSource::resolveAudioSort(const QString& option, const QString& context)
{
    if (option == QLatin1String("release_year") &&
        (context == QLatin1String("MusicAlbum") || context == QLatin1String("Favorites")))
        return {lit("ProductionYear,SortName"), lit("Descending")};
    if (option == QLatin1String("date_added"))
        return {lit("DateCreated"), lit("Descending")};
    return {lit("SortName"), lit("Ascending")};
}

std::pair<QString, QString> RowDataSource::resolveAudioSort(const QString& context) const
{
    const UserPreferences* prefs = preferences();
    return resolveAudioSort(prefs ? prefs->get(UserPreferences::audioSortOption()) : lit("name"), context);
}

void RowDataSource::setScoredRecommendations(const QString& rowId, std::vector<AggregatedItem> items)
{
    auto& cache = recommendations();
    std::lock_guard guard(cache.lock);
    cache.rows.insert(rowId, std::move(items));
}

void clearRecommendationSearchCache(); // row_data_source_recommendations.cpp

std::optional<std::vector<AggregatedItem>> RowDataSource::scoredRecommendations(const QString& rowId)
{
    auto& cache = recommendations();
    std::lock_guard guard(cache.lock);
    auto it = cache.rows.constFind(rowId);
    if (it == cache.rows.constEnd())
        return std::nullopt;
    return *it;
}

void RowDataSource::clearRecommendationCache()
{
    auto& cache = recommendations();
    {
        std::lock_guard guard(cache.lock);
        cache.rows.clear();
    }
    clearRecommendationSearchCache();
}

QCoro::Task<RowDataSource::Page> RowDataSource::loadMore(int startIndex, HomeRow row, QString serverId)
{
    const auto held = static_cast<std::int64_t>(row.items.size());
    Page unchanged{row.items, row.totalCount};
    if (held >= row.totalCount || held >= kPagingCap)
        co_return unchanged;

    UserPreferences* prefs = preferences();
    RowItemsQuery q;
    q.startIndex = startIndex;
    std::optional<Json> page;
    bool filterPlaylists = false;
    bool audioPlaylistsOnly = false;

    switch (row.rowType) {
    case HomeRowType::resume:
        page = co_await getResumeItemsWithFallback(std::nullopt, lit("Video"), std::nullopt, startIndex);
        break;
    case HomeRowType::resumeAudio:
        page = co_await getResumeItemsWithFallback(std::nullopt, lit("Audio"), std::nullopt, startIndex);
        break;
    case HomeRowType::nextUp:
        page = co_await getNextUpWithFallback(startIndex);
        break;
    case HomeRowType::favorites: {
        const RowSort sort = sortFrom(prefs, UserPreferences::favoritesRowSortBy(),
                                      UserPreferences::favoritesRowSortOrder(), LibrarySortBy::name);
        q.isFavorite = true;
        q.includeItemTypes = favoriteTypeFilterItemTypes(favoriteTypeFilterFromRowId(row.id));
        q.sortBy = prefs ? sort.sortBy : lit("SortName");
        q.sortOrder = sort.sortOrder;
        page = co_await getItemsWithFallback(q);
        break;
    }
    case HomeRowType::collections: {
        const RowSort sort = sortFrom(prefs, UserPreferences::collectionsRowSortBy(),
                                      UserPreferences::collectionsRowSortOrder(), LibrarySortBy::playlistOrder);
        const auto parsed = parseStableId(row.id);
        const bool plugin = parsed && parsed->source == HomeSectionPluginSource::collections;
        if (plugin)
            q.parentId = parsed->value;
        else if (row.id != QLatin1String("collections"))
            q.parentId = row.id;
        if (row.id == QLatin1String("collections"))
            q.includeItemTypes = one("BoxSet");
        if (!(sort.keepsListOrder && q.parentId))
            q.sortBy = sort.sortBy;
        q.sortOrder = sort.sortOrder;
        q.recursive = !plugin;
        page = co_await getItemsWithFallback(q);
        break;
    }
    case HomeRowType::genres: {
        const RowSort sort = sortFrom(prefs, UserPreferences::genresRowSortBy(), UserPreferences::genresRowSortOrder(),
                                      LibrarySortBy::name);
        const QString sortBy = prefs ? sort.sortBy : lit("SortName");
        std::optional<QStringList> filter;
        if (prefs)
            filter = genresRowItemTypes(prefs->get(UserPreferences::genresRowItemFilter()));
        if (row.id == QLatin1String("genres")) {
            const QStringList types = normalizeBrowsableGenreItemTypes(filter);
            const int start = nextMultipleOf15(startIndex);
            Json answer;
            std::exception_ptr failure;
            try {
                answer = co_await genresWithRetry(start, sortBy, sort.sortOrder, types, lit("ItemCounts"));
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure)
                std::rethrow_exception(failure);
            page = co_await enrichGenreResponseForBrowse(std::move(answer), types);
            break;
        }
        const auto parsed = parseStableId(row.id);
        const QString genreId =
            parsed && parsed->source == HomeSectionPluginSource::genres ? parsed->value : row.id;
        q.genreIds = QStringList{genreId};
        q.sortBy = sortBy;
        q.sortOrder = sort.sortOrder;
        q.includeItemTypes = filter;
        q.excludeItemTypes = one("Episode");
        page = co_await getItemsWithFallback(q);
        break;
    }
    case HomeRowType::playlists: {
        const auto parsed = parseStableId(row.id);
        if (parsed && parsed->source == HomeSectionPluginSource::playlists) {
            const RowSort sort = sortFrom(prefs, UserPreferences::playlistsRowSortBy(),
                                          UserPreferences::playlistsRowSortOrder(), LibrarySortBy::playlistOrder);
            if (sort.keepsListOrder) {
                page = co_await client_->itemsApi().getPlaylistItems(parsed->value, startIndex, kPageSize);
            } else {
                q.parentId = parsed->value;
                q.recursive = false;
                q.sortBy = sort.sortBy;
                q.sortOrder = sort.sortOrder;
                page = co_await getItemsWithFallback(q);
            }
            break;
        }
        const auto [sortBy, sortOrder] = resolveAudioSort(lit("Playlist"));
        q.startIndex = nextMultipleOf15(startIndex);
        q.includeItemTypes = one("Playlist");
        q.sortBy = sortBy;
        q.sortOrder = sortOrder;
        q.fields = kPlaylistCardFields;
        page = co_await getItemsWithFallback(q);
        filterPlaylists = true;
        audioPlaylistsOnly = row.isAudio;
        break;
    }
    case HomeRowType::audioArtists:
    case HomeRowType::audioAlbums:
    case HomeRowType::audioPlaylists: {
        const RowSort sort = sortFrom(prefs, UserPreferences::audioRowsSortBy(), UserPreferences::audioRowsSortOrder(),
                                      LibrarySortBy::name);
        q.sortBy = prefs ? sort.sortBy : lit("SortName");
        q.sortOrder = sort.sortOrder;
        if (row.rowType == HomeRowType::audioArtists) {
            q.includeItemTypes = one("MusicArtist");
        } else if (row.rowType == HomeRowType::audioAlbums) {
            q.includeItemTypes = one("MusicAlbum");
        } else {
            q.includeItemTypes = one("Playlist");
            q.startIndex = nextMultipleOf15(startIndex);
            q.fields = kPlaylistCardFields;
            filterPlaylists = true;
            audioPlaylistsOnly = true;
        }
        page = co_await getItemsWithFallback(q);
        break;
    }
    case HomeRowType::latestMedia: {
        const QString& id = row.id;
        if (isMergedTypeRowId(id))
            co_return unchanged;
        if (id.startsWith(QLatin1String("latest_"))) {
            const int want = startIndex + kPageSize;
            Json answer = co_await getLatestItemsWithFallback(want, id.mid(7));
            auto items = normalizeLatestMediaItems(parseItems(std::move(answer), serverId),
                                                   static_cast<std::size_t>(want));
            const bool longer = items.size() > row.items.size();
            const auto size = static_cast<std::int64_t>(items.size());
            co_return Page{std::move(items), longer ? kPagingCap : size};
        }
        if (id.startsWith(QLatin1String("sinceYouWatched"))) {
            auto& cache = recommendations();
            std::lock_guard guard(cache.lock);
            auto it = cache.rows.constFind(id);
            if (it == cache.rows.constEnd())
                co_return unchanged;
            std::vector<AggregatedItem> items(it->begin(),
                                              it->begin() + std::min<std::size_t>(it->size(), startIndex + kPageSize));
            co_return Page{std::move(items), static_cast<std::int64_t>(it->size())};
        }
        const qsizetype underscore = id.indexOf(QLatin1Char('_'));
        if (underscore < 0)
            co_return unchanged;
        const QString word = id.left(underscore);
        const QString rest = id.mid(underscore + 1);
        if (word == QLatin1String("favorites")) {
            const auto [sortBy, sortOrder] = resolveAudioSort(lit("Favorites"));
            q.parentId = rest;
            q.isFavorite = true;
            q.sortBy = sortBy;
            q.sortOrder = sortOrder;
        } else if (word == QLatin1String("collections")) {
            q.parentId = rest;
            q.includeItemTypes = one("BoxSet");
            q.sortBy = lit("SortName");
            q.sortOrder = lit("Ascending");
        } else if (word == QLatin1String("lastPlayed")) {
            q.parentId = rest;
            q.sortBy = lit("DatePlayed");
            q.sortOrder = lit("Descending");
            q.filters = QStringList{lit("IsPlayed")};
        } else if (word == QLatin1String("albumartist")) {
            const auto [sortBy, sortOrder] = resolveAudioSort(lit("AlbumArtist"));
            const ArtistsQuery artists = artistRowQuery(rest, sortBy, sortOrder, startIndex);
            page = co_await client_->itemsApi().getAlbumArtists(artists);
            break;
        } else {
            QString type = word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
            if (type == QLatin1String("Musicartist"))
                type = lit("MusicArtist");
            else if (type == QLatin1String("Musicalbum"))
                type = lit("MusicAlbum");
            const auto [sortBy, sortOrder] = resolveAudioSort(type);
            q.parentId = rest;
            q.includeItemTypes = QStringList{type};
            q.sortBy = sortBy;
            q.sortOrder = sortOrder;
        }
        page = co_await getItemsWithFallback(q);
        break;
    }
    default:
        co_return unchanged;
    }

    std::optional<std::int64_t> pageTotal;
    if (const Json* total = jsonField(*page, "TotalRecordCount"); total && total->is_number_integer())
        pageTotal = total->get<std::int64_t>();
    auto fresh = parseItems(std::move(*page), serverId);
    if (filterPlaylists) {
        std::vector<AggregatedItem> playlists;
        for (auto& item : fresh)
            if (item.type() == QLatin1String("Playlist"))
                playlists.push_back(std::move(item));
        std::optional<QString> mediaType;
        if (audioPlaylistsOnly)
            mediaType = lit("Audio");
        fresh = co_await filterBrowsablePlaylists(client_, std::move(playlists), mediaType);
    }
    Page result;
    result.items = std::move(row.items);
    const auto freshCount = static_cast<std::int64_t>(fresh.size());
    std::move(fresh.begin(), fresh.end(), std::back_inserter(result.items));
    result.totalCount = pageTotal.value_or(held + freshCount);
    co_return result;
}

} // namespace orvane
