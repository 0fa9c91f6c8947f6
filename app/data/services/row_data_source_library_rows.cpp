// Rows that span a whole server (collections, favourites, albums, artists, genres, studios) and
// the rows of one library or one plug-in section (latest, collections, favourites, authors,
// books in progress, items by type, last played, a genre, a playlist, a collection).
#include "app/data/services/row_data_source.h"

#include "app/data/models/item_fields.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/data/utils/bounded_concurrency.h"
#include "app/data/utils/genre_browse_utils.h"
#include "app/data/utils/latest_media_row_normalizer.h"
#include "app/data/utils/task_helpers.h"
#include "app/preference/library_sort_preferences.h"
#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <algorithm>
#include <climits>
#include <random>

namespace orvane {

using namespace itemfields;

namespace {

std::optional<int> httpStatus(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return e.status().value_or(0);
    } catch (...) {
    }
    return std::nullopt;
}

bool retriesWithoutFields(std::exception_ptr error)
{
    const auto status = httpStatus(error);
    return status && (*status == 400 || *status >= 500);
}

std::int64_t totalOf(const Json& response)
{
    const Json* total = jsonField(response, "TotalRecordCount");
    if (!total)
        return 0;
    if (!total->is_number_integer())
        throw ResponseTypeError("TotalRecordCount is not a whole number");
    return total->get<std::int64_t>();
}

QString mergeSortKey(const AggregatedItem& item, const char* key)
{
    const Json* value = jsonField(item.rawData(), key);
    return value ? jsonValueText(*value) : QString();
}

double mergeNumber(const AggregatedItem& item, const char* key)
{
    const Json* value = jsonField(item.rawData(), key);
    if (!value)
        return 0;
    if (value->is_number())
        return value->get<double>();
    bool ok = false;
    const double parsed = jsonValueText(*value).toDouble(&ok);
    return ok ? parsed : 0;
}

// One item type as a list (built outside the co_await expressions: GCC 12 mishandles
// initializer lists there).
std::optional<QStringList> typesOf(const char* type)
{
    QStringList list;
    list.push_back(QString::fromLatin1(type));
    return list;
}

std::int64_t pagedTotal(std::size_t count, int pageSize, int cap)
{
    return count >= static_cast<std::size_t>(pageSize) ? cap : static_cast<std::int64_t>(count);
}

} // namespace

// ---- library-wide sorted rows ----

ItemComparator RowDataSource::mergeComparatorFor(const QString& sortBy, const QString& sortOrder)
{
    const bool descending = sortOrder.toLower() == QLatin1String("descending");
    const QString key = sortBy.section(QLatin1Char(','), 0, 0);
    ItemComparator ascending;
    if (key == QLatin1String("SortName")) {
        ascending = [](const AggregatedItem& a, const AggregatedItem& b) {
            auto text = [](const AggregatedItem& item) {
                const Json* sortName = jsonField(item.rawData(), "SortName");
                return (sortName ? jsonValueText(*sortName) : item.name()).toLower();
            };
            return text(a) < text(b);
        };
    } else if (key == QLatin1String("DateCreated") || key == QLatin1String("PremiereDate")) {
        const std::string field = key.toStdString();
        ascending = [field](const AggregatedItem& a, const AggregatedItem& b) {
            return mergeSortKey(a, field.c_str()) < mergeSortKey(b, field.c_str());
        };
    } else if (key == QLatin1String("CommunityRating") || key == QLatin1String("CriticRating") ||
               key == QLatin1String("ProductionYear") || key == QLatin1String("Runtime")) {
        const std::string field = key == QLatin1String("Runtime") ? "RunTimeTicks" : key.toStdString();
        ascending = [field](const AggregatedItem& a, const AggregatedItem& b) {
            return mergeNumber(a, field.c_str()) < mergeNumber(b, field.c_str());
        };
    } else {
        return {};
    }
    if (!descending)
        return ascending;
    return [ascending](const AggregatedItem& a, const AggregatedItem& b) { return ascending(b, a); };
}

QCoro::Task<HomeRow> RowDataSource::loadSortedItemsRow(QString rowKey, std::optional<QStringList> itemTypes,
                                                       HomeRowType type, QString serverId, QString sortBy,
                                                       QString sortOrder, QString rowTitle,
                                                       std::optional<bool> isFavorite)
{
    auto query = [this, itemTypes, sortBy, sortOrder, isFavorite](std::optional<QString> parent) {
        RowItemsQuery q;
        q.parentId = parent;
        q.includeItemTypes = itemTypes;
        q.sortBy = sortBy;
        q.sortOrder = sortOrder;
        q.isFavorite = isFavorite;
        return getItemsWithFallback(q);
    };
    auto responses = co_await searchLibraries(co_await visibleLibraryIds(itemTypes.value_or(QStringList())), query);
    std::vector<AggregatedItem> kept;
    QSet<QString> seen;
    std::int64_t duplicates = 0;
    std::int64_t total = 0;
    for (Json& response : responses) {
        total += totalOf(response);
        for (auto& item : parseItems(std::move(response), serverId)) {
            if (seen.contains(item.id())) {
                ++duplicates;
                continue;
            }
            seen.insert(item.id());
            kept.push_back(std::move(item));
        }
    }
    if (responses.size() > 1)
        if (auto merge = mergeComparatorFor(sortBy, sortOrder))
            std::stable_sort(kept.begin(), kept.end(), merge);
    total -= duplicates;
    if (total == 0)
        total = static_cast<std::int64_t>(kept.size());
    HomeRow row;
    row.id = rowKey;
    row.title = rowTitle;
    row.rowType = type;
    row.totalCount = total;
    if (kept.size() > static_cast<std::size_t>(kPageSize))
        kept.resize(kPageSize, kept.front());
    row.items = std::move(kept);
    co_return row;
}

QCoro::Task<HomeRow> RowDataSource::loadCollections(QString serverId, QString sortBy, QString sortOrder)
{
    co_return co_await loadSortedItemsRow(QString::fromLatin1("collections"), typesOf("BoxSet"),
                                          HomeRowType::collections, serverId, sortBy, sortOrder,
                                          title("collections", "Collections"), std::nullopt);
}

QCoro::Task<HomeRow> RowDataSource::loadFavorites(QString serverId, std::optional<QStringList> itemTypes,
                                                  QString rowKey, QString sortBy, QString sortOrder, QString rowTitle)
{
    co_return co_await loadSortedItemsRow(rowKey, itemTypes, HomeRowType::favorites, serverId, sortBy, sortOrder,
                                          rowTitle, true);
}

QCoro::Task<HomeRow> RowDataSource::loadAudioAlbums(QString serverId, QString sortBy, QString sortOrder)
{
    HomeRow row = co_await loadSortedItemsRow(QString::fromLatin1("audioAlbums"), typesOf("MusicAlbum"),
                                              HomeRowType::audioAlbums, serverId, sortBy, sortOrder,
                                              title("albums", "Albums"), std::nullopt);
    row.isAudio = true;
    co_return row;
}

QCoro::Task<HomeRow> RowDataSource::loadAudioArtists(QString serverId, QString sortBy, QString sortOrder)
{
    HomeRow row = co_await loadSortedItemsRow(QString::fromLatin1("audioArtists"),
                                              typesOf("MusicArtist"), HomeRowType::audioArtists,
                                              serverId, sortBy, sortOrder, title("artists", "Artists"), std::nullopt);
    row.isAudio = true;
    co_return row;
}

// ---- genres ----

QCoro::Task<Json> RowDataSource::genresWithRetry(int startIndex, QString sortBy, QString sortOrder,
                                                 QStringList itemTypes, std::optional<QString> fields)
{
    GenresQuery q;
    q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    q.recursive = true;
    q.startIndex = startIndex > 0 ? std::optional<int>(startIndex) : std::nullopt;
    q.limit = kPageSize;
    q.fields = fields;
    q.includeItemTypes = itemTypes;
    std::exception_ptr failure;
    try {
        co_return co_await client_->itemsApi().getGenres(q);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!retriesWithoutFields(failure))
        std::rethrow_exception(failure);
    q.fields.reset();
    co_return co_await client_->itemsApi().getGenres(q);
}

QCoro::Task<std::optional<Json>> RowDataSource::enrichSingleGenreForBrowse(Json genre, QStringList itemTypes)
{
    try {
        const QString id = jsonTextForm(genre, "Id").value_or(QString());
        if (id.isEmpty())
            co_return std::nullopt;
        RowItemsQuery q;
        q.limit = 10;
        q.genreIds = QStringList{id};
        q.includeItemTypes = itemTypes;
        q.excludeItemTypes = QStringList{QString::fromLatin1("Episode")};
        q.sortBy = QString::fromLatin1("Random");
        q.sortOrder = QString::fromLatin1("Ascending");
        const Json answer = co_await getItemsWithFallback(q);
        co_return genreWithRepresentative(genre, answer, itemTypes);
    } catch (...) {
    }
    co_return std::nullopt;
}

std::optional<Json> RowDataSource::genreWithRepresentative(const Json& genre, const Json& answer,
                                                           const QStringList& itemTypes)
{
    std::vector<Json> items = jsonMaps(answer, "Items");
    if (items.empty())
        return std::nullopt;
    static thread_local std::mt19937 random{std::random_device{}()};
    std::shuffle(items.begin(), items.end(), random);
    const Json* count = jsonField(answer, "TotalRecordCount");
    const std::int64_t total = count && count->is_number() ? static_cast<std::int64_t>(count->get<double>())
                                                          : browsableGenreCount(genre, itemTypes);
    if (total < 1)
        return std::nullopt;
    return mergeGenreWithRepresentativeItem(genre, total, items[0], items.size() >= 2 ? &items[1] : nullptr);
}

QCoro::Task<Json> RowDataSource::enrichGenreResponseForBrowse(Json response, QStringList itemTypes)
{
    std::vector<Json> candidates;
    for (const Json& genre : jsonMaps(response, "Items"))
        if (mayHaveBrowsableItems(genre, itemTypes))
            candidates.push_back(genre);
    Json out = response;
    if (candidates.empty()) {
        out["Items"] = Json::array();
        out["TotalRecordCount"] = 0;
        co_return out;
    }
    std::function<QCoro::Task<std::optional<Json>>(const Json&)> enrich = [this, itemTypes](const Json& genre) {
        return enrichSingleGenreForBrowse(genre, itemTypes);
    };
    auto enriched = co_await mapBounded<Json, std::optional<Json>>(std::move(candidates), 6, enrich);
    Json items = Json::array();
    for (auto& genre : enriched)
        if (genre)
            items.push_back(std::move(*genre));
    out["TotalRecordCount"] = items.size();
    out["Items"] = std::move(items);
    co_return out;
}

QCoro::Task<HomeRow> RowDataSource::loadGenres(QString serverId, std::optional<QStringList> itemTypes, QString sortBy,
                                               QString sortOrder)
{
    const QStringList types = normalizeBrowsableGenreItemTypes(itemTypes);
    Json answer = co_await genresWithRetry(0, sortBy, sortOrder, types, kCountFields);
    Json enriched = co_await enrichGenreResponseForBrowse(std::move(answer), types);
    HomeRow row = buildRow(QString::fromLatin1("genres"), std::move(enriched), HomeRowType::genres, serverId,
                           title("genres", "Genres"));
    row.totalCount = pagedTotal(row.items.size(), kPageSize, kPagingCap);
    co_return row;
}

// ---- studios ----

QCoro::Task<HomeRow> RowDataSource::loadStudios(QString serverId, QString selectedIds, QString sortBy,
                                                QString sortOrder, QString rowTitle)
{
    QSet<QString> pending;
    for (const QString& part : selectedIds.split(QLatin1Char(','))) {
        const QString id = part.trimmed();
        if (!id.isEmpty())
            pending.insert(id);
    }
    auto page = [this, sortBy, sortOrder](int start, int limit) -> QCoro::Task<Json> {
        StudiosQuery q;
        q.sortBy = sortBy;
        q.sortOrder = sortOrder;
        q.startIndex = start;
        q.limit = limit;
        q.fields = kCountFields;
        std::exception_ptr failure;
        try {
            co_return co_await client_->itemsApi().getStudios(client_->userId(), q);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!retriesWithoutFields(failure))
            std::rethrow_exception(failure);
        q.fields.reset();
        co_return co_await client_->itemsApi().getStudios(client_->userId(), q);
    };
    Json items = Json::array();
    if (pending.isEmpty()) {
        const Json answer = co_await page(0, kPageSize);
        if (const Json* list = jsonField(answer, "Items"))
            items = *list;
    } else {
        int start = 0;
        while (!pending.isEmpty()) {
            const Json answer = co_await page(start, 200);
            const Json* list = jsonField(answer, "Items");
            if (!list || !list->is_array() || list->empty())
                break;
            for (const Json& studio : *list) {
                const QString id = jsonTextForm(studio, "Id").value_or(QString());
                if (pending.remove(id))
                    items.push_back(studio);
            }
            start += 200;
            if (list->size() < 200)
                break;
        }
    }
    Json response = Json::object();
    response["Items"] = std::move(items);
    co_return buildRow(QString::fromLatin1("studios"), std::move(response), HomeRowType::studios, serverId, rowTitle);
}

// ---- one library ----

QCoro::Task<HomeRow> RowDataSource::loadLatestMedia(QString libraryId, QString libraryName, QString serverId,
                                                    std::optional<QString> collectionType)
{
    const bool tv = isTvCollectionType(collectionType);
    Json answer = co_await getLatestItemsWithFallback(tv ? 60 : kPageSize, libraryId);
    auto items = normalizeLatestMediaItems(parseItems(std::move(answer), serverId), kPageSize, collectionType);
    HomeRow row;
    row.id = QString::fromLatin1("latest_") + libraryId;
    row.title = title("latestLibraryName", "Recently Added %1", libraryName);
    row.rowType = HomeRowType::latestMedia;
    row.totalCount = pagedTotal(items.size(), kPageSize, kPagingCap);
    row.isAudio = collectionType == QLatin1String("music");
    row.items = std::move(items);
    co_return row;
}

QCoro::Task<Json> RowDataSource::entriesOfTypesWithoutTypeFilter(RowItemsQuery query, QStringList itemTypes)
{
    query.includeItemTypes.reset();
    query.excludeItemTypes = QStringList{QString::fromLatin1("Folder"), QString::fromLatin1("CollectionFolder"),
                                         QString::fromLatin1("UserView")};
    const Json answer = co_await getItemsWithFallback(query);
    Json kept = Json::array();
    for (const Json& entry : jsonMaps(answer, "Items"))
        if (itemTypes.contains(lenientText(entry, "Type").value_or(QString())))
            kept.push_back(entry);
    co_return kept;
}

ArtistsQuery RowDataSource::artistRowQuery(const QString& libraryId, const QString& sortBy, const QString& sortOrder,
                                           std::optional<int> startIndex) const
{
    ArtistsQuery q;
    q.parentId = libraryId;
    q.userId = client_->userId();
    q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    q.recursive = true;
    q.startIndex = startIndex;
    q.limit = kPageSize;
    q.fields = QString::fromLatin1("PrimaryImageAspectRatio,SortName");
    return q;
}

QCoro::Task<Json> RowDataSource::bookFallback(RowItemsQuery query, Json first, QStringList itemTypes)
{
    const Json* items = jsonField(first, "Items");
    const bool empty = !items || (items->is_array() && items->empty());
    if (!empty || !(itemTypes.contains(QString::fromLatin1("Book")) || itemTypes.contains(QString::fromLatin1("AudioBook"))))
        co_return first;
    Json kept = co_await entriesOfTypesWithoutTypeFilter(query, itemTypes);
    if (kept.empty())
        co_return first;
    first["TotalRecordCount"] = kept.size();
    first["Items"] = std::move(kept);
    co_return first;
}

QCoro::Task<HomeRow> RowDataSource::loadLibraryCollections(QString libraryId, QString serverId)
{
    RowItemsQuery q;
    q.parentId = libraryId;
    q.includeItemTypes = QStringList{QString::fromLatin1("BoxSet")};
    q.sortBy = QString::fromLatin1("SortName");
    q.sortOrder = QString::fromLatin1("Ascending");
    co_return buildRow(QString::fromLatin1("collections_") + libraryId, co_await getItemsWithFallback(q),
                       HomeRowType::latestMedia, serverId, title("collections", "Collections"));
}

QCoro::Task<HomeRow> RowDataSource::loadLibraryFavorites(QString libraryId, QString serverId, QStringList itemTypes,
                                                         QString sortBy, QString sortOrder)
{
    RowItemsQuery q;
    q.parentId = libraryId;
    q.isFavorite = true;
    q.includeItemTypes = itemTypes;
    q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    Json answer = co_await bookFallback(q, co_await getItemsWithFallback(q), itemTypes);
    co_return buildRow(QString::fromLatin1("favorites_") + libraryId, std::move(answer), HomeRowType::latestMedia, serverId,
                       title("favorites", "Favorites"));
}

QCoro::Task<HomeRow> RowDataSource::loadLibraryItemsByType(QString libraryId, QString serverId, QStringList itemTypes,
                                                           QString sortBy, QString rowTitle, QString sortOrder)
{
    if (itemTypes.isEmpty())
        throw std::invalid_argument("loadLibraryItemsByType needs an item type");
    const QString rowId = itemTypes.front().toLower() + QLatin1Char('_') + libraryId;
    if (itemTypes.size() == 1 && itemTypes.front() == QLatin1String("AlbumArtist")) {
        const ArtistsQuery q = artistRowQuery(libraryId, sortBy, sortOrder);
        co_return buildRow(rowId, co_await client_->itemsApi().getAlbumArtists(q), HomeRowType::latestMedia, serverId,
                           rowTitle);
    }
    RowItemsQuery q;
    q.parentId = libraryId;
    q.includeItemTypes = itemTypes;
    q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    Json answer = co_await bookFallback(q, co_await getItemsWithFallback(q), itemTypes);
    co_return buildRow(rowId, std::move(answer), HomeRowType::latestMedia, serverId, rowTitle);
}

QCoro::Task<HomeRow> RowDataSource::loadLibraryLastPlayed(QString libraryId, QString serverId, QStringList itemTypes)
{
    RowItemsQuery q;
    q.parentId = libraryId;
    q.includeItemTypes = itemTypes;
    q.filters = QStringList{QString::fromLatin1("IsPlayed")};
    q.sortBy = QString::fromLatin1("DatePlayed");
    q.sortOrder = QString::fromLatin1("Descending");
    Json answer = co_await bookFallback(q, co_await getItemsWithFallback(q), itemTypes);
    co_return buildRow(QString::fromLatin1("lastPlayed_") + libraryId, std::move(answer), HomeRowType::latestMedia,
                       serverId, title("lastPlayed", "Last Played"));
}

QCoro::Task<HomeRow> RowDataSource::loadBookAuthors(QString libraryId, QString serverId)
{
    Json answer = Json::object();
    try {
        const ArtistsQuery q =
            artistRowQuery(libraryId, QString::fromLatin1("SortName"), QString::fromLatin1("Ascending"));
        answer = co_await client_->itemsApi().getArtists(q);
    } catch (...) {
        answer = Json::object();
    }
    HomeRow row = HomeRow::empty(QString::fromLatin1("bookAuthors_") + libraryId, title("authors", "Authors"),
                                 HomeRowType::audioArtists);
    try {
        row = buildRow(row.id, std::move(answer), row.rowType, serverId, row.title);
    } catch (...) {
    }
    co_return row;
}

QCoro::Task<HomeRow> RowDataSource::loadBookResume(QString libraryId, QString serverId, QStringList itemTypes,
                                                   QString rowTitle)
{
    const QString rowId = QString::fromLatin1("bookResume_") + libraryId;
    auto attempt = [&](Json answer) -> std::optional<HomeRow> {
        try {
            HomeRow row = buildRow(rowId, std::move(answer), HomeRowType::resume, serverId, rowTitle);
            if (!row.items.empty())
                return row;
        } catch (...) {
        }
        return std::nullopt;
    };
    try {
        if (auto row = attempt(co_await getResumeItemsWithFallback(itemTypes, std::nullopt, libraryId)))
            co_return *row;
    } catch (...) {
    }
    RowItemsQuery q;
    q.parentId = libraryId;
    q.includeItemTypes = itemTypes;
    q.filters = QStringList{QString::fromLatin1("IsResumable")};
    q.sortBy = QString::fromLatin1("DatePlayed");
    q.sortOrder = QString::fromLatin1("Descending");
    try {
        if (auto row = attempt(co_await getItemsWithFallback(q)))
            co_return *row;
    } catch (...) {
    }
    try {
        Json response = Json::object();
        response["Items"] = co_await entriesOfTypesWithoutTypeFilter(q, itemTypes);
        if (auto row = attempt(std::move(response)))
            co_return *row;
    } catch (...) {
    }
    co_return HomeRow::empty(rowId, rowTitle, HomeRowType::resume);
}

QCoro::Task<HomeRow> RowDataSource::loadGenreRow(QString serverId, QString genreId, std::optional<QStringList> itemTypes,
                                                 QString rowId, QString sortBy, QString sortOrder, QString rowTitle)
{
    RowItemsQuery q;
    q.genreIds = QStringList{genreId};
    q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    q.includeItemTypes = itemTypes;
    q.excludeItemTypes = QStringList{QString::fromLatin1("Episode")};
    q.startIndex = 0;
    co_return buildRow(rowId, co_await getItemsWithFallback(q), HomeRowType::genres, serverId, rowTitle);
}

// ---- plug-in sections ----

QCoro::Task<HomeRow> RowDataSource::loadDynamicSection(std::optional<QString> additionalData, bool forceRefresh,
                                                       HomeSectionPluginSource source, QString stableId,
                                                       std::optional<QString> pluginSection, QString serverId,
                                                       QString rowTitle)
{
    Q_UNUSED(forceRefresh);
    Q_UNUSED(pluginSection);
    const QString id = additionalData.value_or(QString()).trimmed();
    UserPreferences* prefs = preferences();
    HomeRowType emptyType = HomeRowType::pluginDynamic;
    if (source == HomeSectionPluginSource::collections)
        emptyType = HomeRowType::collections;
    else if (source == HomeSectionPluginSource::genres)
        emptyType = HomeRowType::genres;
    else if (source == HomeSectionPluginSource::playlists)
        emptyType = HomeRowType::playlists;
    const HomeRow empty = HomeRow::empty(stableId, rowTitle, emptyType);
    // Custom lists and Seerr sections come from services this data source does not reach.
    if (emptyType == HomeRowType::pluginDynamic || id.isEmpty())
        co_return empty;
    try {
        if (source == HomeSectionPluginSource::genres) {
            QString sortBy = QString::fromLatin1("SortName");
            QString sortOrder = QString::fromLatin1("Ascending");
            std::optional<QStringList> types;
            if (prefs) {
                sortBy = librarySortByItemsApiValue(prefs->get(UserPreferences::genresRowSortBy()));
                sortOrder = sortDirectionServerValue(prefs->get(UserPreferences::genresRowSortOrder()));
                types = genresRowItemTypes(prefs->get(UserPreferences::genresRowItemFilter()));
            }
            co_return co_await loadGenreRow(serverId, id, types, stableId, sortBy, sortOrder, rowTitle);
        }
        const bool collections = source == HomeSectionPluginSource::collections;
        LibrarySortBy sort = LibrarySortBy::playlistOrder;
        QString sortOrder = QString::fromLatin1("Ascending");
        bool showEpisodes = false;
        if (prefs) {
            sort = prefs->get(collections ? UserPreferences::collectionsRowSortBy() : UserPreferences::playlistsRowSortBy());
            sortOrder = sortDirectionServerValue(
                prefs->get(collections ? UserPreferences::collectionsRowSortOrder() : UserPreferences::playlistsRowSortOrder()));
            showEpisodes = prefs->get(collections ? UserPreferences::collectionsRowShowEpisodes()
                                                  : UserPreferences::playlistsRowShowEpisodes());
        }
        const bool keepsListOrder = sort == LibrarySortBy::playlistOrder;
        const QString sortBy = keepsListOrder ? QString::fromLatin1("SortName") : librarySortByItemsApiValue(sort);
        if (collections)
            co_return co_await loadCollectionRow(serverId, id, stableId, showEpisodes, sortBy, sortOrder, rowTitle,
                                                 keepsListOrder);
        co_return co_await loadPlaylistRow(serverId, id, stableId, showEpisodes, sortBy, sortOrder, rowTitle,
                                           keepsListOrder);
    } catch (...) {
    }
    co_return empty;
}

// ---- series in playlist and collection rows ----

std::vector<AggregatedItem> RowDataSource::collapseEpisodesToSeries(const std::vector<AggregatedItem>& items,
                                                                    const QString& serverId)
{
    std::vector<AggregatedItem> out;
    QSet<QString> seen;
    for (const auto& item : items) {
        const auto type = lenientText(item.rawData(), "Type");
        if (type == QLatin1String("Series")) {
            if (!seen.contains(item.id())) {
                seen.insert(item.id());
                out.push_back(item);
            }
            continue;
        }
        const QString seriesId = item.seriesId().value_or(QString());
        if (type == QLatin1String("Episode") && !seriesId.isEmpty()) {
            if (seen.contains(seriesId))
                continue;
            seen.insert(seriesId);
            const Json& raw = item.rawData();
            Json card = Json::object();
            card["Id"] = seriesId.toStdString();
            card["Name"] = lenientText(raw, "SeriesName").value_or(QString()).toStdString();
            card["Type"] = "Series";
            Json tags = Json::object();
            if (auto primary = lenientText(raw, "SeriesPrimaryImageTag"))
                tags["Primary"] = primary->toStdString();
            card["ImageTags"] = std::move(tags);
            const Json* backdrops = jsonField(raw, "ParentBackdropImageTags");
            card["BackdropImageTags"] = backdrops && backdrops->is_array() ? *backdrops : Json::array();
            out.emplace_back(seriesId, serverId, std::move(card));
            continue;
        }
        out.push_back(item);
    }
    return out;
}

std::vector<AggregatedItem> RowDataSource::capItems(std::vector<AggregatedItem> items)
{
    if (items.size() > 200)
        items.erase(items.begin() + 200, items.end());
    return items;
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::episodesForSeries(AggregatedItem item, QString serverId)
{
    if (lenientText(item.rawData(), "Type") != QLatin1String("Series"))
        co_return std::vector<AggregatedItem>{item};
    try {
        const Json answer = co_await client_->itemsApi().getEpisodes(item.id());
        std::vector<AggregatedItem> episodes;
        for (Json& entry : jsonMaps(answer, "Items"))
            episodes.push_back(AggregatedItem::fromServer(std::move(entry), serverId));
        auto season = [](const AggregatedItem& e) {
            const auto n = e.parentIndexNumber();
            return !n || *n == 0 ? std::int64_t(INT_MAX) : *n;
        };
        std::stable_sort(episodes.begin(), episodes.end(), [&](const auto& a, const auto& b) {
            if (season(a) != season(b))
                return season(a) < season(b);
            return a.indexNumber().value_or(0) < b.indexNumber().value_or(0);
        });
        if (episodes.empty())
            co_return std::vector<AggregatedItem>{item};
        episodes = withoutBlockedItems(std::move(episodes), ownRating(item));
        if (episodes.size() > 100)
            episodes.erase(episodes.begin() + 100, episodes.end());
        co_return episodes;
    } catch (...) {
    }
    co_return std::vector<AggregatedItem>{item};
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::expandSeriesItems(std::vector<AggregatedItem> items,
                                                                          QString serverId)
{
    std::vector<AggregatedItem> out;
    for (std::size_t start = 0; start < items.size() && out.size() < 200; start += 8) {
        std::vector<std::shared_ptr<SharedRequest<std::vector<AggregatedItem>>>> group;
        for (std::size_t i = start; i < std::min(items.size(), start + 8); ++i)
            group.push_back(std::make_shared<SharedRequest<std::vector<AggregatedItem>>>(
                episodesForSeries(items[i], serverId)));
        for (const auto& request : group) {
            auto episodes = co_await request->wait();
            std::move(episodes.begin(), episodes.end(), std::back_inserter(out));
        }
    }
    co_return capItems(std::move(out));
}

QCoro::Task<HomeRow> RowDataSource::loadPlaylistRow(QString serverId, QString playlistId, QString rowId,
                                                    bool showEpisodes, QString sortBy, QString sortOrder,
                                                    QString rowTitle, bool keepsListOrder)
{
    Json answer;
    if (keepsListOrder) {
        answer = co_await client_->itemsApi().getPlaylistItems(playlistId, std::nullopt, 500);
    } else {
        RowItemsQuery q;
        q.parentId = playlistId;
        q.recursive = false;
        q.limit = 500;
        q.sortBy = sortBy;
        q.sortOrder = sortOrder;
        answer = co_await getItemsWithFallback(q);
    }
    HomeRow row = buildRow(rowId, std::move(answer), HomeRowType::playlists, serverId, rowTitle);
    row.items = showEpisodes ? capItems(std::move(row.items)) : collapseEpisodesToSeries(row.items, serverId);
    row.totalCount = static_cast<std::int64_t>(row.items.size());
    co_return row;
}

QCoro::Task<HomeRow> RowDataSource::loadCollectionRow(QString serverId, QString collectionId, QString rowId,
                                                      bool showEpisodes, QString sortBy, QString sortOrder,
                                                      QString rowTitle, bool keepsListOrder)
{
    // The server companion's custom collection order is not available in this build, so the
    // collection's children come in the server's order (or the chosen sort).
    RowItemsQuery q;
    q.parentId = collectionId;
    q.recursive = false;
    q.startIndex = 0;
    q.limit = showEpisodes ? 100 : kPageSize;
    if (!keepsListOrder)
        q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    HomeRow row = buildRow(rowId, co_await getItemsWithFallback(q), HomeRowType::collections, serverId, rowTitle);
    if (showEpisodes) {
        row.items = co_await expandSeriesItems(std::move(row.items), serverId);
        row.totalCount = static_cast<std::int64_t>(row.items.size());
    }
    co_return row;
}

} // namespace orvane
