// The merged rows of every signed-in server: session choice, the per-server time limit, the
// two ways of gathering, the merge order and the merged library list.
#include "app/data/repositories/multi_server_repository.h"

#include "app/data/repositories/search_repository.h"
#include "app/data/utils/next_up_enrichment.h"
#include "app/data/utils/task_helpers.h"
#include "orvane_net/server_date.h"
#include "server_core/api/media_server_client.h"
#include "server_core/network/http_types.h"

#include <nlohmann/json.hpp>

#include <QDebug>

#include <algorithm>

namespace orvane {

namespace {

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

std::vector<AggregatedItem> joined(std::vector<std::vector<AggregatedItem>> lists)
{
    std::vector<AggregatedItem> out;
    for (auto& list : lists)
        for (auto& item : list)
            out.push_back(std::move(item));
    return out;
}

std::vector<AggregatedItem> firstN(std::vector<AggregatedItem> items, std::size_t n)
{
    if (items.size() > n)
        items.erase(items.begin() + std::ptrdiff_t(n), items.end());
    return items;
}

// The value an item is sorted by under the date and number fields; none for other fields.
enum class SortKind { date, number, name };

SortKind sortKindOf(const QString& field)
{
    if (field == QLatin1String("DateCreated") || field == QLatin1String("PremiereDate"))
        return SortKind::date;
    if (field == QLatin1String("CommunityRating") || field == QLatin1String("CriticRating") ||
        field == QLatin1String("Runtime") || field == QLatin1String("RunTimeTicks") ||
        field == QLatin1String("ProductionYear"))
        return SortKind::number;
    return SortKind::name;
}

std::optional<double> numberOf(const AggregatedItem& item, const QString& field)
{
    try {
        if (field == QLatin1String("CommunityRating"))
            return item.communityRating();
        if (field == QLatin1String("CriticRating")) {
            auto v = item.criticRating();
            return v ? std::optional<double>(double(*v)) : std::nullopt;
        }
        if (field == QLatin1String("ProductionYear")) {
            auto v = item.productionYear();
            return v ? std::optional<double>(double(*v)) : std::nullopt;
        }
        auto v = item.runTimeTicks();
        return v ? std::optional<double>(double(*v)) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QDateTime> dateOf(const AggregatedItem& item, const QString& field)
{
    const Json& raw = item.rawData();
    if (!raw.is_object())
        return std::nullopt;
    auto it = raw.find(field.toStdString());
    if (it == raw.end())
        return std::nullopt;
    return parseServerDate(*it);
}

// One server's items, its total stored under `totalKey` (the answer's, else the number parsed).
// Everything it uses is its own copy: the work may end after the row gave up on it.
QCoro::Task<std::vector<AggregatedItem>> countedItems(std::shared_ptr<MediaServerClient> client, QString serverId,
                                                      ItemsQuery query, QString totalKey,
                                                      std::shared_ptr<MultiServerRepository::Counts> totals)
{
    Json answer = co_await client->itemsApi().getItems(query);
    std::optional<std::int64_t> total;
    if (answer.is_object() && answer.contains("TotalRecordCount") && answer["TotalRecordCount"].is_number_integer())
        total = answer["TotalRecordCount"].get<std::int64_t>();
    auto items = RowDataSource::parseItems(std::move(answer), serverId);
    totals->insert(totalKey, total ? *total : std::int64_t(items.size()));
    co_return items;
}

} // namespace

MultiServerRepository::MultiServerRepository(MultiServerSources sources, Clock& clock, RowTitles titles, Logger devLog)
    : sources_(std::move(sources)), clock_(clock), titles_(std::move(titles)), devLog_(std::move(devLog))
{
}

MultiServerRepository::~MultiServerRepository() = default;

void MultiServerRepository::warn(const QString& text) const
{
    if (devLog_)
        devLog_(text);
    else
        qDebug().noquote() << text;
}

QCoro::Task<std::optional<ServerUserSession>> MultiServerRepository::sessionFor(Server server)
{
    const std::vector<PrivateUser> users = sources_.users(server.id);
    if (users.empty())
        co_return std::nullopt;
    const PrivateUser* chosen = nullptr;
    QString token;
    const auto currentServer = sources_.currentServerId ? sources_.currentServerId() : std::nullopt;
    const auto currentUser = sources_.currentUserId ? sources_.currentUserId() : std::nullopt;
    if (currentServer && *currentServer == server.id && currentUser) {
        for (const auto& user : users) {
            if (user.id == *currentUser) {
                if (!user.accessToken.isEmpty()) {
                    chosen = &user;
                    token = user.accessToken;
                }
                break;
            }
        }
    }
    if (!chosen) {
        // The credential store keeps one token per server without saying whose it is, so a
        // user signs in with their own stored token; the server's token is used only for the
        // one user a server has, where it cannot belong to anybody else.
        std::optional<QString> serverToken;
        if (sources_.credentialToken)
            serverToken = co_await sources_.credentialToken(server.id);
        for (const auto& user : users) {
            QString candidate = user.accessToken;
            if (candidate.isEmpty() && users.size() == 1 && serverToken)
                candidate = *serverToken;
            if (!candidate.isEmpty()) {
                chosen = &user;
                token = candidate;
                break;
            }
        }
    }
    if (!chosen)
        co_return std::nullopt;
    auto client = sources_.clientFor(server);
    if (!client)
        throw StateError("no client for the server");
    client->setAccessToken(token);
    client->setUserId(chosen->id);
    co_return ServerUserSession{std::move(server), std::move(client)};
}

QCoro::Task<std::vector<ServerUserSession>> MultiServerRepository::getLoggedInServers()
{
    if (cached_ && clock_.now() < cacheExpiry_)
        co_return std::vector<ServerUserSession>(*cached_);
    std::vector<ServerUserSession> sessions;
    for (const Server& server : sources_.servers()) {
        try {
            auto session = co_await sessionFor(server);
            if (session)
                sessions.push_back(std::move(*session));
        } catch (...) {
            warn(QStringLiteral("MultiServer: Error checking server ") + server.name + QStringLiteral(": ") +
                 errorText(std::current_exception()));
        }
    }
    cached_ = sessions;
    cacheExpiry_ = clock_.now() + kSessionCacheTime;
    co_return sessions;
}

QCoro::Task<std::vector<AggregatedItem>> MultiServerRepository::withTimeout(
    QCoro::Task<std::vector<AggregatedItem>> fetch, QString label)
{
    try {
        auto limited = withTimeLimit(std::move(fetch), clock_, kServerTimeLimit);
        std::vector<AggregatedItem> items = co_await std::move(limited);
        co_return items;
    } catch (const TimeLimitError&) {
        warn(QStringLiteral("MultiServer: Timeout ") + label);
        throw;
    }
}

std::vector<std::unique_ptr<SharedRequest<std::vector<AggregatedItem>>>> MultiServerRepository::startPerServer(
    const std::vector<ServerUserSession>& sessions, const PerServerFetch& fetch, const QString& label)
{
    using Pending = SharedRequest<std::vector<AggregatedItem>>;
    std::vector<std::unique_ptr<Pending>> pending;
    for (const auto& session : sessions) {
        QString perServer = label + QStringLiteral(" from ") + session.server.name;
        pending.push_back(std::make_unique<Pending>(withTimeout(fetch(session), perServer)));
    }
    return pending;
}

QCoro::Task<std::vector<std::vector<AggregatedItem>>> MultiServerRepository::gatherPerServer(
    std::vector<ServerUserSession> sessions, PerServerFetch fetch, QString label)
{
    auto pending = startPerServer(sessions, fetch, label);
    std::vector<std::vector<AggregatedItem>> out;
    std::size_t failed = 0;
    for (auto& request : pending) {
        try {
            auto waiting = request->wait();
            std::vector<AggregatedItem> items = co_await std::move(waiting);
            out.push_back(std::move(items));
        } catch (...) {
            ++failed;
            out.emplace_back();
        }
    }
    if (!sessions.empty() && failed == sessions.size())
        throw StateError((QStringLiteral("MultiServer: all servers failed to load ") + label).toStdString());
    co_return out;
}

QCoro::Task<std::vector<std::vector<AggregatedItem>>> MultiServerRepository::gatherStrict(
    std::vector<ServerUserSession> sessions, PerServerFetch fetch, QString label)
{
    auto pending = startPerServer(sessions, fetch, label);
    std::vector<std::vector<AggregatedItem>> out;
    std::exception_ptr firstError;
    for (auto& request : pending) {
        try {
            auto waiting = request->wait();
            std::vector<AggregatedItem> items = co_await std::move(waiting);
            out.push_back(std::move(items));
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return out;
}

std::vector<AggregatedItem> MultiServerRepository::sortAggregatedItems(std::vector<AggregatedItem> items,
                                                                       const QString& sortBy, const QString& sortOrder)
{
    if (sortBy == QLatin1String("Random")) {
        std::shuffle(items.begin(), items.end(), random_);
        return items;
    }
    const SortKind kind = sortKindOf(sortBy);
    if (kind == SortKind::name) {
        std::stable_sort(items.begin(), items.end(), [](const AggregatedItem& a, const AggregatedItem& b) {
            return a.name().toLower() < b.name().toLower();
        });
    } else if (kind == SortKind::number) {
        std::stable_sort(items.begin(), items.end(), [&](const AggregatedItem& a, const AggregatedItem& b) {
            auto x = numberOf(a, sortBy);
            auto y = numberOf(b, sortBy);
            if (x && y)
                return *x < *y;
            return x.has_value() && !y.has_value();
        });
    } else {
        std::stable_sort(items.begin(), items.end(), [&](const AggregatedItem& a, const AggregatedItem& b) {
            auto x = dateOf(a, sortBy);
            auto y = dateOf(b, sortBy);
            if (x && y)
                return *x < *y;
            return x.has_value() && !y.has_value();
        });
    }
    if (sortOrder.toLower() == QLatin1String("descending"))
        std::reverse(items.begin(), items.end());
    return items;
}

MultiServerRepository::PerServerFetch MultiServerRepository::resumeFetch(QString mediaType)
{
    return [mediaType](const ServerUserSession& session) -> QCoro::Task<std::vector<AggregatedItem>> {
        auto client = session.client;
        const QString serverId = session.server.id;
        ResumeQuery q;
        q.mediaTypes = mediaType;
        q.fields = RowDataSource::kCardFields;
        q.enableImageTypes = RowDataSource::kCardImageTypes;
        q.imageTypeLimit = 1;
        Json answer = co_await client->itemsApi().getResumeItems(kPerServerLimit, q);
        co_return RowDataSource::parseItems(std::move(answer), serverId);
    };
}

HomeRow MultiServerRepository::lastPlayedRow(std::vector<std::vector<AggregatedItem>> lists, const QString& id,
                                             const QString& title, HomeRowType type) const
{
    auto items = joined(std::move(lists));
    std::stable_sort(items.begin(), items.end(), RowDataSource::byLastPlayed);
    HomeRow row = HomeRow::empty(id, title, type);
    row.items = firstN(std::move(items), kRowLimit);
    return row;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedResume()
{
    auto sessions = co_await getLoggedInServers();
    auto lists = co_await gatherPerServer(sessions, resumeFetch(QStringLiteral("Video")), QStringLiteral("resume"));
    co_return lastPlayedRow(std::move(lists), QStringLiteral("resume"),
                            titles_.text(QStringLiteral("continueWatching"), QStringLiteral("Continue Watching")),
                            HomeRowType::resume);
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedNextUp()
{
    auto sessions = co_await getLoggedInServers();
    UserPreferences* preferences = sources_.preferences ? sources_.preferences() : nullptr;
    Clock* clock = &clock_;
    PerServerFetch fetch = [preferences, clock](const ServerUserSession& session)
        -> QCoro::Task<std::vector<AggregatedItem>> {
        auto client = session.client;
        const QString serverId = session.server.id;
        auto seriesLastPlayed =
            std::make_shared<SharedRequest<std::optional<SeriesLastPlayed>>>(fetchSeriesLastPlayed(client));
        NextUpQuery q;
        q.fields = RowDataSource::kCardFields;
        q.enableImageTypes = RowDataSource::kCardImageTypes;
        q.imageTypeLimit = 1;
        q.enableResumable = false;
        q.nextUpDateCutoff = nextUpDateCutoff(preferences, *clock);
        Json answer = co_await client->itemsApi().getNextUp(kPerServerLimit, q);
        auto items = RowDataSource::parseItems(std::move(answer), serverId);
        auto enriched = enrichNextUpItemsWithSeriesLastPlayed(std::move(items), client, seriesLastPlayed);
        std::vector<AggregatedItem> out = co_await std::move(enriched);
        co_return out;
    };
    auto lists = co_await gatherPerServer(sessions, fetch, QStringLiteral("next up"));
    co_return lastPlayedRow(std::move(lists), QStringLiteral("nextUp"),
                            titles_.text(QStringLiteral("nextUp"), QStringLiteral("Next Up")), HomeRowType::nextUp);
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedResumeAudio()
{
    auto sessions = co_await getLoggedInServers();
    auto lists = co_await gatherStrict(sessions, resumeFetch(QStringLiteral("Audio")), QStringLiteral("resume audio"));
    co_return lastPlayedRow(std::move(lists), QStringLiteral("resumeAudio"),
                            titles_.text(QStringLiteral("continueListening"), QStringLiteral("Continue Listening")),
                            HomeRowType::resumeAudio);
}

std::int64_t MultiServerRepository::totalFor(const QString& rowKey, const std::vector<ServerUserSession>& sessions) const
{
    std::int64_t sum = 0;
    for (const auto& session : sessions)
        sum += totals_->value(rowKey + QLatin1Char('_') + session.server.id, 0);
    return sum;
}

QCoro::Task<HomeRow> MultiServerRepository::sortedItemsRow(QString rowKey, std::optional<QStringList> itemTypes,
                                                           QString label, HomeRowType type, QString sortBy,
                                                           QString sortOrder, QString title,
                                                           std::optional<bool> isFavorite, bool isAudio)
{
    auto sessions = co_await getLoggedInServers();
    auto totals = totals_;
    PerServerFetch fetch = [=](const ServerUserSession& session) {
        ItemsQuery q;
        q.includeItemTypes = itemTypes;
        q.sortBy = sortBy;
        q.sortOrder = sortOrder;
        q.recursive = true;
        q.limit = kPerServerLimit;
        q.isFavorite = isFavorite;
        q.fields = RowDataSource::kCardFields;
        q.enableImageTypes = RowDataSource::kCardImageTypes;
        q.imageTypeLimit = 1;
        return countedItems(session.client, session.server.id, q, rowKey + QLatin1Char('_') + session.server.id, totals);
    };
    auto lists = co_await gatherStrict(sessions, fetch, label);
    auto items = sortAggregatedItems(joined(std::move(lists)), sortBy, sortOrder);
    HomeRow row = HomeRow::empty(rowKey, title, type);
    row.items = firstN(std::move(items), kRowLimit);
    row.totalCount = totalFor(rowKey, sessions);
    row.isAudio = isAudio;
    co_return row;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedCollections(QString sortBy, QString sortOrder)
{
    auto row = sortedItemsRow(QStringLiteral("collections"), QStringList{QStringLiteral("BoxSet")},
                              QStringLiteral("collections"), HomeRowType::collections, sortBy, sortOrder,
                              titles_.text(QStringLiteral("collections"), QStringLiteral("Collections")), std::nullopt, false);
    HomeRow out = co_await std::move(row);
    co_return out;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedFavorites(std::optional<QStringList> itemTypes, QString rowKey,
                                                                   QString sortBy, QString sortOrder, QString title)
{
    auto row = sortedItemsRow(rowKey, itemTypes, QStringLiteral("favorites"), HomeRowType::favorites, sortBy, sortOrder,
                              title, true, false);
    HomeRow out = co_await std::move(row);
    co_return out;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedAudioAlbums(QString sortBy, QString sortOrder)
{
    auto row = sortedItemsRow(QStringLiteral("audioAlbums"), QStringList{QStringLiteral("MusicAlbum")},
                              QStringLiteral("audioAlbums"), HomeRowType::audioAlbums, sortBy, sortOrder,
                              titles_.text(QStringLiteral("albums"), QStringLiteral("Albums")), std::nullopt, true);
    HomeRow out = co_await std::move(row);
    co_return out;
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedAudioArtists(QString sortBy, QString sortOrder)
{
    auto row = sortedItemsRow(QStringLiteral("audioArtists"), QStringList{QStringLiteral("MusicArtist")},
                              QStringLiteral("audioArtists"), HomeRowType::audioArtists, sortBy, sortOrder,
                              titles_.text(QStringLiteral("artists"), QStringLiteral("Artists")), std::nullopt, true);
    HomeRow out = co_await std::move(row);
    co_return out;
}

QCoro::Task<std::vector<AggregatedLibrary>> MultiServerRepository::loadLibraries()
{
    auto sessions = co_await getLoggedInServers();
    const bool decorated = sessions.size() > 1;
    using Pending = SharedRequest<Json>;
    std::vector<std::unique_ptr<Pending>> pending;
    for (const auto& session : sessions) {
        auto client = session.client;
        auto load = [](std::shared_ptr<MediaServerClient> c) -> QCoro::Task<Json> {
            Json views = co_await loadVisibleUserViews(*c);
            co_return views;
        };
        auto limited = withTimeLimit(load(client), clock_, kServerTimeLimit);
        pending.push_back(std::make_unique<Pending>(std::move(limited)));
    }
    std::vector<AggregatedLibrary> out;
    std::exception_ptr firstError;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        try {
            auto waiting = pending[i]->wait();
            Json views = co_await std::move(waiting);
            for (auto library : parseUserViews(views)) {
                library.serverId = sessions[i].server.id;
                if (decorated)
                    library.name = library.name + QStringLiteral(" (") + sessions[i].server.name + QLatin1Char(')');
                out.push_back(std::move(library));
            }
        } catch (const TimeLimitError&) {
            warn(QStringLiteral("MultiServer: Timeout libraries from ") + sessions[i].server.name);
            if (!firstError)
                firstError = std::current_exception();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return out;
}

QCoro::Task<std::vector<AggregatedLibrary>> MultiServerRepository::getAggregatedLibraries()
{
    auto pending = librariesInFlight_;
    if (!pending || pending->isDone()) {
        pending = std::make_shared<SharedRequest<std::vector<AggregatedLibrary>>>(loadLibraries());
        librariesInFlight_ = pending;
    }
    std::optional<std::vector<AggregatedLibrary>> result;
    std::exception_ptr error;
    try {
        auto waiting = pending->wait();
        result = co_await std::move(waiting);
    } catch (...) {
        error = std::current_exception();
    }
    if (librariesInFlight_ == pending)
        librariesInFlight_.reset();
    if (error)
        std::rethrow_exception(error);
    co_return std::vector<AggregatedLibrary>(*result);
}

QCoro::Task<HomeRow> MultiServerRepository::getAggregatedLibraryTiles(HomeRowType rowType)
{
    auto libraries = co_await getAggregatedLibraries();
    const bool small = rowType == HomeRowType::libraryTilesSmall;
    HomeRow row = HomeRow::empty(small ? QStringLiteral("libraryTilesSmall") : QStringLiteral("libraryTiles"),
                                 titles_.text(QStringLiteral("myMedia"), QStringLiteral("My Media")), rowType);
    for (const auto& library : libraries) {
        Json raw = {{"Id", library.id.toStdString()},
                    {"Name", library.name.toStdString()},
                    {"CollectionType", library.collectionType.toStdString()},
                    {"Type", "CollectionFolder"}};
        if (library.primaryImageAspectRatio)
            raw["PrimaryImageAspectRatio"] = *library.primaryImageAspectRatio;
        if (library.imageTags)
            raw["ImageTags"] = *library.imageTags;
        if (library.backdropImageTags) {
            Json tags = Json::array();
            for (const auto& tag : *library.backdropImageTags)
                tags.push_back(tag.toStdString());
            raw["BackdropImageTags"] = tags;
        }
        row.items.emplace_back(library.id, library.serverId, std::move(raw));
    }
    co_return row;
}

QCoro::Task<std::vector<std::vector<AggregatedItem>>> MultiServerRepository::searchEachServer(
    std::function<QCoro::Task<std::vector<AggregatedItem>>(SearchRepository&)> query, QString label)
{
    auto sessions = co_await getLoggedInServers();
    PerServerFetch fetch = [query](const ServerUserSession& session) -> QCoro::Task<std::vector<AggregatedItem>> {
        auto client = session.client;
        const QString serverId = session.server.id;
        SearchRepository repository(client);
        std::vector<AggregatedItem> found = co_await query(repository);
        std::vector<AggregatedItem> out;
        for (const auto& item : found)
            out.emplace_back(item.id(), serverId, item.rawData());
        co_return out;
    };
    auto lists = co_await gatherPerServer(sessions, fetch, label);
    co_return lists;
}

void MultiServerRepository::clearOffsets()
{
    offsets_->clear();
    totals_->clear();
}

} // namespace orvane
