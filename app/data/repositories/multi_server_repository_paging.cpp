// The merged rows' latest rows across servers and their paging: every server's next page of a
// row, with the per-server offsets and totals.
#include "app/data/repositories/multi_server_repository.h"

#include "app/data/utils/genre_browse_utils.h"
#include "app/data/utils/latest_media_row_normalizer.h"
#include "app/data/utils/playlist_utils.h"
#include "app/data/utils/task_helpers.h"
#include "app/preference/library_sort_preferences.h"
#include "app/preference/user_preferences.h"
#include "orvane_net/server_date.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

QString lit(const char* text) { return QString::fromLatin1(text); }

std::optional<std::int64_t> totalOf(const Json& answer)
{
    if (answer.is_object() && answer.contains("TotalRecordCount") && answer["TotalRecordCount"].is_number_integer())
        return answer["TotalRecordCount"].get<std::int64_t>();
    return std::nullopt;
}

struct Sort {
    QString sortBy = lit("SortName");
    QString sortOrder = lit("Ascending");
    bool keepsListOrder = false;
};

Sort sortOf(const UserPreferences* prefs, const EnumPreference<LibrarySortBy>& by,
            const EnumPreference<SortDirection>& order)
{
    Sort sort;
    if (!prefs)
        return sort;
    const LibrarySortBy value = prefs->get(by);
    sort.sortBy = librarySortByItemsApiValue(value);
    sort.sortOrder = sortDirectionServerValue(prefs->get(order));
    sort.keepsListOrder = value == LibrarySortBy::playlistOrder;
    return sort;
}

int nextMultipleOf15(std::int64_t start) { return int(((std::max<std::int64_t>(start, 0) + 14) / 15) * 15); }

} // namespace

QString genericDescriptorForCollectionType(const RowTitles& titles, const QString& collectionType)
{
    const QString type = collectionType.toLower();
    if (type == QLatin1String("movies"))
        return titles.text(lit("movies"), lit("Movies"));
    if (type == QLatin1String("tvshows") || type == QLatin1String("shows"))
        return titles.text(lit("tvShows"), lit("TV Shows"));
    if (type == QLatin1String("music"))
        return titles.text(lit("music"), lit("Music"));
    if (type == QLatin1String("books"))
        return titles.text(lit("books"), lit("Books"));
    if (type == QLatin1String("audiobooks"))
        return titles.text(lit("audiobooks"), lit("Audiobooks"));
    if (type == QLatin1String("musicvideos"))
        return titles.text(lit("musicVideos"), lit("Music Videos"));
    if (type == QLatin1String("homevideos") || type == QLatin1String("photos"))
        return titles.text(lit("homeVideos"), lit("Home Videos"));
    return titles.text(lit("library"), lit("Library"));
}

ImageApi* MultiServerRepository::getImageApiForServer(const QString& serverId) const
{
    auto client = sources_.clientForServerOrActive ? sources_.clientForServerOrActive(serverId) : nullptr;
    return client ? &client->imageApi() : nullptr;
}

QCoro::Task<std::vector<HomeRow>> MultiServerRepository::getAggregatedLatestMediaRows()
{
    const auto sessions = co_await getLoggedInServers();
    const bool named = sessions.size() > 1;
    UserPreferences* prefs = sources_.preferences ? sources_.preferences() : nullptr;
    const bool merging = prefs && prefs->get(UserPreferences::mergeRecentRowsByType());
    static const QSet<QString> skipped{lit("playlists"), lit("boxsets"), lit("livetv"),
                                       lit("books"),     lit("photos"), lit("homevideos")};
    std::vector<HomeRow> rows;
    std::vector<QString> bucketOrder;
    QHash<QString, std::vector<AggregatedItem>> buckets;

    for (const auto& session : sessions) {
        auto client = session.client;
        std::vector<AggregatedLibrary> libraries;
        try {
            auto loading = withTimeLimit(loadUserViews(*client, true), clock_, kServerTimeLimit);
            libraries = co_await std::move(loading);
        } catch (const std::exception& e) {
            if (dynamic_cast<const TimeLimitError*>(&e))
                warn(lit("MultiServer: Timeout views from ") + session.server.name);
            warn(lit("MultiServer: Failed to load views from ") + session.server.name + lit(": ") +
                 QString::fromUtf8(e.what()));
            continue;
        }
        QSet<QString> excluded;
        try {
            auto configuration = co_await client->usersApi().getUserConfiguration();
            excluded = QSet<QString>(configuration.latestItemsExcludes.begin(), configuration.latestItemsExcludes.end());
        } catch (...) {
        }
        for (const auto& library : libraries) {
            const QString type = library.collectionType.toLower();
            if (skipped.contains(type) || excluded.contains(library.id))
                continue;
            const QString label = lit("latest ") + library.name + lit(" from ") + session.server.name;
            std::vector<AggregatedItem> items;
            try {
                LatestQuery q;
                q.parentId = library.id;
                q.fields = RowDataSource::kCardFields;
                q.enableImageTypes = RowDataSource::kCardImageTypes;
                q.imageTypeLimit = 1;
                const int limit = (type == QLatin1String("tvshows") || type == QLatin1String("shows")) ? 60 : 15;
                const QString serverId = session.server.id;
                auto fetch = [](std::shared_ptr<MediaServerClient> c, int limit, LatestQuery q,
                                QString serverId) -> QCoro::Task<std::vector<AggregatedItem>> {
                    Json answer = co_await c->itemsApi().getLatestItems(limit, q);
                    co_return RowDataSource::parseItems(std::move(answer), serverId);
                };
                auto limited = withTimeout(fetch(client, limit, q, serverId), label);
                items = co_await std::move(limited);
            } catch (const std::exception& e) {
                warn(lit("MultiServer: Failed to load latest for ") + library.name + lit(": ") + QString::fromUtf8(e.what()));
                continue;
            }
            if (items.empty())
                continue;
            if (merging) {
                if (!buckets.contains(type))
                    bucketOrder.push_back(type);
                auto& bucket = buckets[type];
                for (auto& item : items)
                    bucket.push_back(std::move(item));
                continue;
            }
            auto normalised = normalizeLatestMediaItems(std::move(items), kRowLimit, library.collectionType);
            if (normalised.empty())
                continue;
            const QString id = lit("latest_") + session.server.id + QLatin1Char('_') + library.id;
            const QString name = named ? library.name + lit(" (") + session.server.name + QLatin1Char(')') : library.name;
            HomeRow row = HomeRow::empty(id, titles_.text(lit("latestLibraryName"), lit("Recently Added %1"), name),
                                         HomeRowType::latestMedia);
            row.totalCount = normalised.size() >= std::size_t(kRowLimit) ? 100 : std::int64_t(normalised.size());
            row.isAudio = type == QLatin1String("music");
            row.items = std::move(normalised);
            totals_->insert(id + QLatin1Char('_') + session.server.id, row.totalCount);
            rows.push_back(std::move(row));
        }
    }
    if (!merging)
        co_return rows;

    std::vector<HomeRow> merged;
    for (const auto& type : bucketOrder) {
        std::vector<AggregatedItem> unique;
        QSet<QString> seen;
        for (auto& item : buckets[type])
            if (!seen.contains(item.id())) {
                seen.insert(item.id());
                unique.push_back(std::move(item));
            }
        std::stable_sort(unique.begin(), unique.end(), [](const AggregatedItem& a, const AggregatedItem& b) {
            const auto x = parseServerDate(a.rawData().is_object() && a.rawData().contains("DateCreated")
                                               ? a.rawData()["DateCreated"] : Json());
            const auto y = parseServerDate(b.rawData().is_object() && b.rawData().contains("DateCreated")
                                               ? b.rawData()["DateCreated"] : Json());
            if (x && y)
                return *x > *y;
            return x.has_value() && !y.has_value();
        });
        auto normalised = normalizeLatestMediaItems(std::move(unique), kRowLimit, type);
        if (normalised.empty())
            continue;
        const QString id = lit("mergedtype_latest_") + type;
        HomeRow row = HomeRow::empty(id, titles_.text(lit("latestLibraryName"), lit("Recently Added %1"),
                                                      genericDescriptorForCollectionType(titles_, type)),
                                     HomeRowType::latestMedia);
        row.totalCount = std::int64_t(normalised.size());
        row.isAudio = type == QLatin1String("music");
        row.items = std::move(normalised);
        totals_->insert(id, row.totalCount);
        merged.push_back(std::move(row));
    }
    co_return merged;
}

QCoro::Task<std::vector<AggregatedItem>> MultiServerRepository::nextPage(ServerUserSession session, HomeRow row)
{
    // Late pages land in the shared counts even when the repository is gone by then.
    auto totals = totals_;
    auto offsets = offsets_;
    auto client = session.client;
    const QString serverId = session.server.id;
    const QString key = row.id + QLatin1Char('_') + serverId;
    std::int64_t have = 0;
    for (const auto& item : row.items)
        if (item.serverId() == serverId)
            ++have;
    std::int64_t start = offsets->contains(key) ? std::max(have, offsets->value(key)) : have;
    UserPreferences* prefs = sources_.preferences ? sources_.preferences() : nullptr;

    // The row's query at the start index, 15 cards with one image per kind.
    auto cardPage = [&](ItemsQuery q) -> QCoro::Task<Json> {
        q.recursive = true;
        q.limit = kRowLimit;
        q.startIndex = int(start);
        q.fields = RowDataSource::kCardFields;
        q.enableImageTypes = RowDataSource::kCardImageTypes;
        q.imageTypeLimit = 1;
        Json answer = co_await client->itemsApi().getItems(q);
        co_return answer;
    };
    auto itemsPage = [&](ItemsQuery q) -> QCoro::Task<std::vector<AggregatedItem>> {
        auto paging = cardPage(q);
        Json answer = co_await std::move(paging);
        const auto total = totalOf(answer);
        auto items = RowDataSource::parseItems(std::move(answer), serverId);
        totals->insert(key, total ? *total : std::int64_t(items.size()));
        offsets->insert(key, start + kRowLimit);
        co_return items;
    };

    switch (row.rowType) {
    case HomeRowType::latestMedia: {
        const QStringList parts = row.id.split(QLatin1Char('_'));
        if (!row.id.startsWith(lit("latest_")) || parts.size() < 3 || parts[1] != serverId)
            co_return std::vector<AggregatedItem>{};
        LatestQuery q;
        q.parentId = parts[2];
        q.fields = RowDataSource::kCardFields;
        q.enableImageTypes = RowDataSource::kCardImageTypes;
        q.imageTypeLimit = 1;
        Json answer = co_await client->itemsApi().getLatestItems(int(start) + kRowLimit, q);
        const auto total = totalOf(answer);
        auto items = normalizeLatestMediaItems(RowDataSource::parseItems(std::move(answer), serverId),
                                               std::size_t(start + kRowLimit));
        totals->insert(key, std::int64_t(items.size()) > have ? total.value_or(100) : std::int64_t(items.size()));
        offsets->insert(key, start + kRowLimit);
        co_return items;
    }
    case HomeRowType::favorites: {
        const Sort sort = sortOf(prefs, UserPreferences::favoritesRowSortBy(), UserPreferences::favoritesRowSortOrder());
        ItemsQuery q;
        q.isFavorite = true;
        q.includeItemTypes = favoriteTypeFilterItemTypes(favoriteTypeFilterFromRowId(row.id));
        q.sortBy = sort.sortBy;
        q.sortOrder = sort.sortOrder;
        auto page = itemsPage(q);
        co_return co_await std::move(page);
    }
    case HomeRowType::collections: {
        const Sort sort = sortOf(prefs, UserPreferences::collectionsRowSortBy(), UserPreferences::collectionsRowSortOrder());
        ItemsQuery q;
        q.includeItemTypes = QStringList{lit("BoxSet")};
        q.sortBy = sort.sortBy;
        q.sortOrder = sort.sortOrder;
        auto page = itemsPage(q);
        co_return co_await std::move(page);
    }
    case HomeRowType::audioArtists:
    case HomeRowType::audioAlbums: {
        const Sort sort = sortOf(prefs, UserPreferences::audioRowsSortBy(), UserPreferences::audioRowsSortOrder());
        ItemsQuery q;
        q.includeItemTypes =
            QStringList{row.rowType == HomeRowType::audioArtists ? lit("MusicArtist") : lit("MusicAlbum")};
        q.sortBy = sort.sortBy;
        q.sortOrder = sort.sortOrder;
        auto page = itemsPage(q);
        co_return co_await std::move(page);
    }
    case HomeRowType::genres: {
        const Sort sort = sortOf(prefs, UserPreferences::genresRowSortBy(), UserPreferences::genresRowSortOrder());
        std::optional<QStringList> filter;
        if (prefs)
            filter = genresRowItemTypes(prefs->get(UserPreferences::genresRowItemFilter()));
        if (row.id == QLatin1String("genres")) {
            start = nextMultipleOf15(start);
            offsets->insert(key, start + kRowLimit);
            auto building = browsableGenresForSession(client, serverId, normalizeBrowsableGenreItemTypes(filter),
                                                      sort.sortBy, sort.sortOrder, int(start), kRowLimit,
                                                      lit("ItemCounts"), key, totals);
            co_return co_await std::move(building);
        }
        ItemsQuery q;
        q.genreIds = QStringList{row.id};
        q.sortBy = sort.sortBy;
        q.sortOrder = sort.sortOrder;
        q.includeItemTypes = filter;
        q.excludeItemTypes = QStringList{lit("Episode")};
        auto page = itemsPage(q);
        co_return co_await std::move(page);
    }
    case HomeRowType::playlists:
    case HomeRowType::audioPlaylists: {
        const bool audio = row.rowType == HomeRowType::audioPlaylists;
        const Sort sort = audio ? sortOf(prefs, UserPreferences::audioRowsSortBy(), UserPreferences::audioRowsSortOrder())
                                : sortOf(prefs, UserPreferences::playlistsRowSortBy(),
                                         UserPreferences::playlistsRowSortOrder());
        start = nextMultipleOf15(start);
        ItemsQuery q;
        q.includeItemTypes = QStringList{lit("Playlist")};
        q.sortBy = sort.sortBy;
        q.sortOrder = sort.sortOrder;
        auto paging = cardPage(q);
        Json answer = co_await std::move(paging);
        const auto total = totalOf(answer);
        auto parsed = RowDataSource::parseItems(std::move(answer), serverId);
        auto filtering = filterBrowsablePlaylists(client, std::move(parsed),
                                                  audio ? std::optional<QString>(lit("Audio")) : std::nullopt);
        std::vector<AggregatedItem> kept = co_await std::move(filtering);
        totals->insert(key, total ? *total : std::int64_t(kept.size()));
        offsets->insert(key, start + kRowLimit);
        co_return kept;
    }
    default:
        co_return std::vector<AggregatedItem>{};
    }
}

QCoro::Task<MultiServerRepository::Page> MultiServerRepository::loadMore(HomeRow row)
{
    const auto held = std::int64_t(row.items.size());
    if (held >= row.totalCount || held >= RowDataSource::kPagingCap)
        co_return Page{row.items, row.totalCount};
    const auto sessions = co_await getLoggedInServers();
    const QString label = lit("loadMore ") + homeRowTypeText(row.rowType);
    PerServerFetch fetch = [this, row](const ServerUserSession& session) { return nextPage(session, row); };
    auto gathering = gatherStrict(sessions, fetch, label);
    auto pages = co_await std::move(gathering);
    std::vector<AggregatedItem> added;
    for (auto& page : pages)
        for (auto& item : page)
            added.push_back(std::move(item));
    if (added.empty())
        co_return Page{row.items, row.totalCount};

    std::vector<AggregatedItem> items;
    QSet<QString> seen;
    auto keep = [&](AggregatedItem item) {
        const QString key = item.serverId() + QLatin1Char('_') + item.id();
        if (seen.contains(key))
            return;
        seen.insert(key);
        items.push_back(std::move(item));
    };
    for (const auto& item : row.items)
        keep(item);
    for (auto& item : added)
        keep(std::move(item));

    UserPreferences* prefs = sources_.preferences ? sources_.preferences() : nullptr;
    switch (row.rowType) {
    case HomeRowType::latestMedia:
        break;
    case HomeRowType::playlists:
    case HomeRowType::audioPlaylists: {
        const Sort sort = row.rowType == HomeRowType::audioPlaylists
                              ? sortOf(prefs, UserPreferences::audioRowsSortBy(), UserPreferences::audioRowsSortOrder())
                              : sortOf(prefs, UserPreferences::playlistsRowSortBy(), UserPreferences::playlistsRowSortOrder());
        if (sort.sortBy == QLatin1String("SortName")) {
            const bool ascending = sort.sortOrder == QLatin1String("Ascending");
            std::stable_sort(items.begin(), items.end(), [ascending](const AggregatedItem& a, const AggregatedItem& b) {
                return ascending ? a.name() < b.name() : b.name() < a.name();
            });
        } else {
            items = sortAggregatedItems(std::move(items), sort.sortBy, sort.sortOrder);
        }
        break;
    }
    case HomeRowType::collections: {
        const Sort sort = sortOf(prefs, UserPreferences::collectionsRowSortBy(), UserPreferences::collectionsRowSortOrder());
        if (row.id != QLatin1String("collections") && sort.keepsListOrder)
            break;
        items = sortAggregatedItems(std::move(items), sort.sortBy, sort.sortOrder);
        break;
    }
    case HomeRowType::favorites: {
        const Sort sort = sortOf(prefs, UserPreferences::favoritesRowSortBy(), UserPreferences::favoritesRowSortOrder());
        items = sortAggregatedItems(std::move(items), sort.sortBy, sort.sortOrder);
        break;
    }
    case HomeRowType::genres: {
        const Sort sort = sortOf(prefs, UserPreferences::genresRowSortBy(), UserPreferences::genresRowSortOrder());
        items = sortAggregatedItems(std::move(items), sort.sortBy, sort.sortOrder);
        break;
    }
    case HomeRowType::audioArtists:
    case HomeRowType::audioAlbums: {
        const Sort sort = sortOf(prefs, UserPreferences::audioRowsSortBy(), UserPreferences::audioRowsSortOrder());
        items = sortAggregatedItems(std::move(items), sort.sortBy, sort.sortOrder);
        break;
    }
    default:
        items = sortAggregatedItems(std::move(items), lit("SortName"), lit("Ascending"));
        break;
    }
    co_return Page{std::move(items), totalFor(row.id, sessions)};
}

} // namespace orvane
