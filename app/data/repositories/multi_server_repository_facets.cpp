// The merged playlist and studio rows of every signed-in server.
#include "app/data/repositories/multi_server_repository.h"

#include "app/data/utils/bounded_concurrency.h"
#include "app/data/utils/genre_browse_utils.h"
#include "app/data/utils/playlist_utils.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

QString lit(const char* text) { return QString::fromLatin1(text); }

std::vector<AggregatedItem> joinedLists(std::vector<std::vector<AggregatedItem>> lists)
{
    std::vector<AggregatedItem> out;
    for (auto& list : lists)
        std::move(list.begin(), list.end(), std::back_inserter(out));
    return out;
}

// Everything these use is their own copy: a server's work may end after its row gave up on it.
QCoro::Task<std::vector<AggregatedItem>> browsablePlaylists(std::shared_ptr<MediaServerClient> client, QString serverId,
                                                            ItemsQuery query, std::optional<QString> mediaType,
                                                            QString totalKey,
                                                            std::shared_ptr<MultiServerRepository::Counts> totals)
{
    Json answer = co_await client->itemsApi().getItems(query);
    std::optional<std::int64_t> total;
    if (answer.is_object() && answer.contains("TotalRecordCount") && answer["TotalRecordCount"].is_number_integer())
        total = answer["TotalRecordCount"].get<std::int64_t>();
    std::vector<AggregatedItem> playlists;
    for (auto& item : RowDataSource::parseItems(std::move(answer), serverId))
        if (item.type() == lit("Playlist"))
            playlists.push_back(std::move(item));
    auto filtering = filterBrowsablePlaylists(client, std::move(playlists), mediaType);
    std::vector<AggregatedItem> kept = co_await std::move(filtering);
    totals->insert(totalKey, total ? *total : std::int64_t(kept.size()));
    co_return kept;
}

QCoro::Task<Json> studioPage(std::shared_ptr<MediaServerClient> client, QString sortBy, QString sortOrder, int start,
                             int limit)
{
    StudiosQuery q;
    q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    q.startIndex = start;
    q.limit = limit;
    q.fields = RowDataSource::kCountFields;
    Json answer = co_await client->itemsApi().getStudios(client->userId(), q);
    co_return answer;
}

// Without a selection the first studios; with one, pages of 200 until every picked id is found.
QCoro::Task<std::vector<AggregatedItem>> studiosOf(std::shared_ptr<MediaServerClient> client, QString serverId,
                                                   QString sortBy, QString sortOrder, QSet<QString> selected)
{
    if (selected.isEmpty()) {
        auto first = studioPage(client, sortBy, sortOrder, 0, MultiServerRepository::kPerServerLimit);
        Json answer = co_await std::move(first);
        co_return RowDataSource::parseItems(std::move(answer), serverId);
    }
    std::vector<AggregatedItem> kept;
    for (int start = 0; !selected.isEmpty(); start += 200) {
        auto next = studioPage(client, sortBy, sortOrder, start, 200);
        Json answer = co_await std::move(next);
        const auto listed = RowDataSource::rawItems(answer).size(); // before blocked studios go
        if (listed == 0)
            break;
        for (auto& studio : RowDataSource::parseItems(std::move(answer), serverId))
            if (selected.remove(studio.id()))
                kept.push_back(std::move(studio));
        if (listed < 200)
            break;
    }
    co_return kept;
}

QCoro::Task<std::optional<Json>> genreOf(std::shared_ptr<MediaServerClient> client, Json genre, QStringList itemTypes)
{
    try {
        const QString id = genre.contains("Id") ? AggregatedItem::idText(genre["Id"]) : QString();
        if (id.isEmpty())
            co_return std::nullopt;
        ItemsQuery q;
        q.genreIds = QStringList{id};
        q.includeItemTypes = itemTypes;
        q.excludeItemTypes = QStringList{lit("Episode")};
        q.sortBy = lit("Random");
        q.sortOrder = lit("Ascending");
        q.recursive = true;
        q.limit = 10;
        q.fields = RowDataSource::kCardFields;
        q.enableImageTypes = RowDataSource::kCardImageTypes;
        q.imageTypeLimit = 1;
        Json answer = co_await client->itemsApi().getItems(q);
        co_return RowDataSource::genreWithRepresentative(genre, answer, itemTypes);
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::vector<AggregatedItem>> MultiServerRepository::browsableGenresForSession(
    std::shared_ptr<MediaServerClient> client, QString serverId, QStringList itemTypes, QString sortBy,
    QString sortOrder, int startIndex, int limit, QString fields, QString totalKey, std::shared_ptr<Counts> totals)
{
    GenresQuery q;
    q.sortBy = sortBy;
    q.sortOrder = sortOrder;
    q.recursive = true;
    if (startIndex > 0)
        q.startIndex = startIndex;
    q.limit = limit;
    q.fields = fields;
    q.includeItemTypes = itemTypes;
    Json answer = co_await client->itemsApi().getGenres(q);
    std::vector<Json> browsable;
    for (const auto& genre : RowDataSource::rawItems(answer))
        if (mayHaveBrowsableItems(genre, itemTypes))
            browsable.push_back(genre);
    std::vector<AggregatedItem> out;
    if (!browsable.empty()) {
        std::function<QCoro::Task<std::optional<Json>>(const Json&)> enrich = [client, itemTypes](const Json& genre) {
            return genreOf(client, genre, itemTypes);
        };
        auto enriching = mapBounded<Json, std::optional<Json>>(std::move(browsable), 6, enrich);
        auto enriched = co_await std::move(enriching);
        for (auto& genre : enriched)
            if (genre) {
                const QString id = genre->contains("Id") ? AggregatedItem::idText((*genre)["Id"]) : QString();
                out.emplace_back(id, serverId, std::move(*genre));
            }
    }
    std::optional<std::int64_t> total;
    if (answer.is_object() && answer.contains("TotalRecordCount") && answer["TotalRecordCount"].is_number_integer())
        total = answer["TotalRecordCount"].get<std::int64_t>();
    totals->insert(totalKey, total ? *total : std::int64_t(out.size()));
    co_return out;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedPlaylists(QString sortBy, QString sortOrder,
                                                                   std::optional<QString> mediaType)
{
    const bool audio = mediaType == lit("Audio");
    const QString key = audio ? lit("audioPlaylists") : lit("playlists");
    auto sessions = co_await getLoggedInServers();
    auto totals = totals_;
    PerServerFetch fetch = [=](const ServerUserSession& session) {
        ItemsQuery q;
        q.includeItemTypes = QStringList{lit("Playlist")};
        q.sortBy = sortBy;
        q.sortOrder = sortOrder;
        q.recursive = true;
        q.limit = kPlaylistPerServerLimit;
        q.fields = RowDataSource::kPlaylistCardFields;
        q.enableImageTypes = RowDataSource::kCardImageTypes;
        q.imageTypeLimit = 1;
        return browsablePlaylists(session.client, session.server.id, q, mediaType,
                                  key + QLatin1Char('_') + session.server.id, totals);
    };
    auto gathering = gatherStrict(sessions, fetch, key);
    auto items = joinedLists(co_await std::move(gathering));
    if (sortBy == QLatin1String("SortName")) {
        const bool ascending = sortOrder == QLatin1String("Ascending");
        std::stable_sort(items.begin(), items.end(), [ascending](const AggregatedItem& a, const AggregatedItem& b) {
            return ascending ? a.name() < b.name() : b.name() < a.name();
        });
    } else {
        items = sortAggregatedItems(std::move(items), sortBy, sortOrder);
    }
    HomeRow row = HomeRow::empty(key,
                                 audio ? titles_.text(lit("audioPlaylists"), lit("Audio Playlists"))
                                       : titles_.text(lit("playlists"), lit("Playlists")),
                                 audio ? HomeRowType::audioPlaylists : HomeRowType::playlists);
    if (items.size() > std::size_t(kRowLimit))
        items.erase(items.begin() + kRowLimit, items.end());
    row.items = std::move(items);
    row.totalCount = totalFor(key, sessions);
    row.isAudio = audio;
    co_return row;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedAudioPlaylists(QString sortBy, QString sortOrder)
{
    auto row = getAggregatedPlaylists(sortBy, sortOrder, lit("Audio"));
    HomeRow out = co_await std::move(row);
    co_return out;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedGenres(std::optional<QStringList> itemTypes, QString sortBy,
                                                                QString sortOrder)
{
    const QStringList types = normalizeBrowsableGenreItemTypes(itemTypes);
    auto sessions = co_await getLoggedInServers();
    auto totals = totals_;
    PerServerFetch fetch = [=](const ServerUserSession& session) {
        return browsableGenresForSession(session.client, session.server.id, types, sortBy, sortOrder, 0,
                                         kPerServerLimit, RowDataSource::kCountFields,
                                         lit("genres_") + session.server.id, totals);
    };
    auto gathering = gatherStrict(sessions, fetch, lit("genres"));
    auto items = sortAggregatedItems(joinedLists(co_await std::move(gathering)), sortBy, sortOrder);
    if (items.size() > std::size_t(kRowLimit))
        items.erase(items.begin() + kRowLimit, items.end());
    HomeRow row = HomeRow::empty(lit("genres"), titles_.text(lit("genres"), lit("Genres")), HomeRowType::genres);
    row.items = std::move(items);
    row.totalCount = totalFor(lit("genres"), sessions);
    co_return row;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedStudios(QString selectedIds, QString sortBy, QString sortOrder,
                                                                 QString title)
{
    QSet<QString> selected;
    for (const QString& part : selectedIds.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            selected.insert(part.trimmed());
    auto sessions = co_await getLoggedInServers();
    PerServerFetch fetch = [=](const ServerUserSession& session) {
        return studiosOf(session.client, session.server.id, sortBy, sortOrder, selected);
    };
    auto gathering = gatherStrict(sessions, fetch, lit("studios"));
    auto items = sortAggregatedItems(joinedLists(co_await std::move(gathering)), sortBy, sortOrder);
    if (selected.isEmpty() && items.size() > std::size_t(kRowLimit))
        items.erase(items.begin() + kRowLimit, items.end());
    HomeRow row = HomeRow::empty(lit("studios"), title, HomeRowType::studios);
    row.totalCount = std::int64_t(items.size());
    row.items = std::move(items);
    co_return row;
}

} // namespace orvane
