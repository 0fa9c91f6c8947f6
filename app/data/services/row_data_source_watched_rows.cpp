// The personal rows built from what the user has watched: "Volver a ver" (finished movies,
// fully watched series and collections offered again) and the five "Porque viste" rows of
// titles like one the user watched.
#include "app/data/services/row_data_source.h"

#include "app/data/utils/blocked_ratings.h"
#include "app/data/utils/task_helpers.h"
#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <random>

namespace orvane {

namespace {

QString lit(const char* text) { return QString::fromLatin1(text); }

const QString kRewatchTitle = QStringLiteral("Volver a ver");
const QString kBecauseYouWatched = QStringLiteral("Porque viste");

HomeRow watchedRow(const QString& id, const QString& title, std::vector<AggregatedItem> items, std::int64_t total)
{
    HomeRow row = HomeRow::empty(id, title, HomeRowType::latestMedia);
    if (items.size() > std::size_t(RowDataSource::kPageSize))
        items.erase(items.begin() + RowDataSource::kPageSize, items.end());
    row.items = std::move(items);
    row.totalCount = total;
    return row;
}

bool playedFlag(const Json& raw)
{
    return raw.is_object() && raw.contains("UserData") && raw["UserData"].is_object() &&
           raw["UserData"].contains("Played") && raw["UserData"]["Played"].is_boolean() &&
           raw["UserData"]["Played"].get<bool>();
}

std::int64_t unplayedCount(const Json& raw)
{
    for (const Json* map : {&raw, raw.contains("UserData") ? &raw["UserData"] : nullptr}) {
        if (map && map->is_object() && map->contains("UnplayedItemCount") && (*map)["UnplayedItemCount"].is_number())
            return (*map)["UnplayedItemCount"].get<std::int64_t>();
    }
    return 0;
}

} // namespace


QString RowDataSource::lastPlayedOf(const AggregatedItem& item)
{
    const Json& raw = item.rawData();
    if (!raw.is_object() || !raw.contains("UserData") || !raw["UserData"].is_object())
        return {};
    const Json& data = raw["UserData"];
    if (!data.contains("LastPlayedDate") || !data["LastPlayedDate"].is_string())
        return {};
    return QString::fromStdString(data["LastPlayedDate"].get<std::string>());
}

bool RowDataSource::byLastPlayed(const AggregatedItem& a, const AggregatedItem& b)
{
    return lastPlayedOf(a) > lastPlayedOf(b);
}

std::vector<AggregatedItem> RowDataSource::filterServerRecommendations(std::vector<AggregatedItem> items,
                                                                       const AggregatedItem& seed) const
{
    UserPreferences* prefs = preferences();
    const bool includeWatched = prefs && prefs->get(UserPreferences::sinceYouWatchedIncludeWatched());
    const bool cap = prefs ? prefs->effectiveRecommendationsApplyParentalRatingCap() : true;
    std::optional<QString> seedRating;
    try {
        seedRating = seed.officialRating();
    } catch (...) {
    }
    std::vector<AggregatedItem> out;
    for (auto& item : items) {
        bool played = false;
        std::optional<QString> rating;
        try {
            played = item.isPlayed();
            rating = item.officialRating();
        } catch (...) {
        }
        if (!includeWatched && played)
            continue;
        if (cap && exceedsRatingCap(rating, seedRating))
            continue;
        out.push_back(std::move(item));
    }
    return out;
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::fetchByIds(QStringList ids, QString fields, QString serverId)
{
    ItemsQuery q;
    q.ids = ids;
    q.fields = fields;
    Json answer = co_await client_->itemsApi().getItems(q);
    co_return parseItems(std::move(answer), serverId);
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::sinceYouWatchedSources(QString serverId)
{
    UserPreferences* prefs = preferences();
    const auto sourceItem = prefs ? prefs->get(UserPreferences::sinceYouWatchedSourceItem())
                                  : SinceYouWatchedSourceItem::recentlyWatched;
    const auto sourceType = prefs ? prefs->get(UserPreferences::sinceYouWatchedSourceType())
                                  : SinceYouWatchedSourceType::movies;
    const bool recent = sourceItem == SinceYouWatchedSourceItem::recentlyWatched;
    const QString shows = recent ? lit("Episode") : lit("Series");
    QStringList types = sourceType == SinceYouWatchedSourceType::movies  ? QStringList{lit("Movie")}
                        : sourceType == SinceYouWatchedSourceType::shows ? QStringList{shows}
                                                                         : QStringList{lit("Movie"), shows};
    const QString fields = kCardFields + (recent ? lit(",Tags,People,SeriesId") : lit(",Tags,People"));
    std::function<QCoro::Task<Json>(std::optional<QString>)> query = [=, this](std::optional<QString> parent) {
        RowItemsQuery q;
        q.limit = 30;
        q.parentId = parent;
        q.includeItemTypes = types;
        q.filters = QStringList{lit("IsPlayed")};
        q.fields = fields;
        if (recent) {
            q.sortBy = lit("DatePlayed");
            q.sortOrder = lit("Descending");
        } else if (sourceItem == SinceYouWatchedSourceItem::favorites) {
            q.isFavorite = true;
        } else {
            q.sortBy = lit("Random");
        }
        return getItemsWithFallback(q);
    };
    std::vector<AggregatedItem> list;
    try {
        auto searching = searchVisibleLibraryItems(serverId, types, query, recent ? ItemComparator(byLastPlayed)
                                                                                 : ItemComparator());
        list = co_await std::move(searching);
    } catch (...) {
        co_return std::vector<AggregatedItem>{};
    }
    if (!recent)
        co_return list;

    // Episodes stand for their series, at the place of their most recent episode.
    QStringList seriesIds;
    bool episodes = false;
    for (const auto& item : list) {
        if (item.type() != lit("Episode"))
            continue;
        episodes = true;
        const auto series = item.seriesId();
        if (series && !series->isEmpty() && !seriesIds.contains(*series))
            seriesIds << *series;
    }
    QHash<QString, AggregatedItem> fetched;
    if (!seriesIds.isEmpty()) {
        try {
            auto fetching = fetchByIds(seriesIds, kCardFields + lit(",Tags,People"), serverId);
            for (auto& series : co_await std::move(fetching))
                fetched.insert(series.id(), series);
        } catch (...) {
            co_return list; // unchanged, episodes included
        }
    }
    std::vector<AggregatedItem> out;
    QSet<QString> placed;
    for (const auto& item : list) {
        const auto type = item.type();
        if (type == lit("Movie")) {
            out.push_back(item);
        } else if (type == lit("Series")) {
            if (!placed.contains(item.id())) {
                placed.insert(item.id());
                out.push_back(item);
            }
        } else if (type == lit("Episode") && episodes) {
            const QString series = item.seriesId().value_or(QString());
            auto it = fetched.constFind(series);
            if (series.isEmpty() || it == fetched.constEnd() || placed.contains(series))
                continue;
            placed.insert(series);
            out.push_back(*it);
        }
    }
    co_return out;
}

QCoro::Task<HomeRow> RowDataSource::loadSinceYouWatchedRow(QString serverId, int rowNumber)
{
    const QString rowKey = lit("sinceYouWatched") + QString::number(rowNumber);
    UserPreferences* prefs = preferences();
    const auto source = prefs ? prefs->get(UserPreferences::sinceYouWatchedSource()) : SinceYouWatchedSource::local;
    const auto sourceType = prefs ? prefs->get(UserPreferences::sinceYouWatchedSourceType())
                                  : SinceYouWatchedSourceType::movies;
    const QStringList candidates = sourceType == SinceYouWatchedSourceType::movies  ? QStringList{lit("Movie")}
                                   : sourceType == SinceYouWatchedSourceType::shows ? QStringList{lit("Series")}
                                                                                    : QStringList{lit("Movie"), lit("Series")};
    auto collecting = sinceYouWatchedSources(serverId);
    const std::vector<AggregatedItem> sources = co_await std::move(collecting);
    if (rowNumber < 1 || std::size_t(rowNumber) > sources.size())
        co_return watchedRow(rowKey, kBecauseYouWatched, {}, 0);
    const AggregatedItem seed = sources[std::size_t(rowNumber - 1)];

    std::vector<AggregatedItem> found;
    bool decided = false;
    if (source == SinceYouWatchedSource::server) {
        try {
            Json answer = co_await client_->itemsApi().getSimilarItems(seed.id(), 100, lit("orvane"));
            found = filterServerRecommendations(parseItems(std::move(answer), serverId), seed);
        } catch (const std::exception& e) {
            devWarn(lit("[RowDataSource] Server recommendation failed: ") + QString::fromUtf8(e.what()));
            found.clear();
        }
        decided = true;
    } else if (source == SinceYouWatchedSource::local && context_.companionSimilarItems) {
        try {
            auto asking = context_.companionSimilarItems(seed.id(), 100);
            std::optional<Json> answer = co_await std::move(asking);
            if (answer) {
                found = filterServerRecommendations(parseItems(std::move(*answer), serverId), seed);
                decided = !found.empty();
            }
        } catch (const std::exception& e) {
            devWarn(lit("[RowDataSource] Kestrow server recommendation failed, falling back to local: ") +
                    QString::fromUtf8(e.what()));
        }
    }
    if (!decided) {
        auto recommending = getRecommendations(seed, source != SinceYouWatchedSource::online, 100, serverId, candidates);
        found = co_await std::move(recommending);
    }
    setScoredRecommendations(rowKey, found);
    const auto total = std::int64_t(found.size());
    co_return watchedRow(rowKey, kBecauseYouWatched + lit(" \"") + seed.name() + lit("\""), std::move(found), total);
}

QCoro::Task<HomeRow> RowDataSource::loadRewatchRow(QString serverId)
{
    UserPreferences* prefs = preferences();
    const bool movies = !prefs || prefs->get(UserPreferences::rewatchIncludeMovies());
    const bool shows = !prefs || prefs->get(UserPreferences::rewatchIncludeShows());
    const bool collections = !prefs || prefs->get(UserPreferences::rewatchIncludeCollections());
    const auto sortBy = prefs ? prefs->get(UserPreferences::rewatchSortBy()) : RewatchSortBy::recentlyWatched;

    std::vector<AggregatedItem> list;
    QHash<QString, QString> lastPlayed; // series and collections: their latest play
    auto played = [this](QStringList types, int limit, QString fields, bool sorted) {
        return [=, this](std::optional<QString> parent) {
            RowItemsQuery q;
            q.limit = limit;
            q.parentId = parent;
            q.includeItemTypes = types;
            q.fields = fields;
            if (sorted) {
                q.filters = QStringList{lit("IsPlayed")};
                q.sortBy = lit("DatePlayed");
                q.sortOrder = lit("Descending");
            }
            return getItemsWithFallback(q);
        };
    };
    if (movies) {
        try {
            auto searching = searchVisibleLibraryItems(serverId, {lit("Movie")},
                                                       played({lit("Movie")}, 50, kCardFields + lit(",UserData"), true),
                                                       byLastPlayed);
            for (auto& item : co_await std::move(searching))
                list.push_back(std::move(item));
        } catch (...) {
        }
    }
    if (shows) {
        try {
            auto searching = searchVisibleLibraryItems(serverId, {lit("Episode")},
                                                       played({lit("Episode")}, 100, lit("SeriesId,UserData"), true),
                                                       byLastPlayed);
            QStringList seriesIds;
            for (const auto& episode : co_await std::move(searching)) {
                const QString series = episode.seriesId().value_or(QString());
                if (series.isEmpty())
                    continue;
                if (!seriesIds.contains(series))
                    seriesIds << series;
                const QString when = lastPlayedOf(episode);
                if (!when.isEmpty() && when > lastPlayed.value(series))
                    lastPlayed.insert(series, when);
            }
            if (!seriesIds.isEmpty()) {
                auto fetching = fetchByIds(seriesIds, kCardFields + lit(",UserData"), serverId);
                const auto seriesList = co_await std::move(fetching);
                using Pending = SharedRequest<bool>;
                std::vector<std::unique_ptr<Pending>> tests;
                for (const auto& series : seriesList) {
                    auto client = client_;
                    const QString id = series.id();
                    const bool candidate = playedFlag(series.rawData()) && unplayedCount(series.rawData()) < 1;
                    auto test = [](std::shared_ptr<MediaServerClient> c, QString seriesId, bool candidate) -> QCoro::Task<bool> {
                        if (!candidate)
                            co_return false;
                        try {
                            ItemsQuery q;
                            q.parentId = seriesId;
                            q.includeItemTypes = QStringList{QStringLiteral("Episode")};
                            q.recursive = true;
                            q.filters = QStringList{QStringLiteral("IsUnplayed")};
                            q.limit = 1;
                            Json answer = co_await c->itemsApi().getItems(q);
                            std::int64_t left = 0;
                            if (answer.contains("TotalRecordCount") && answer["TotalRecordCount"].is_number())
                                left = answer["TotalRecordCount"].get<std::int64_t>();
                            else if (answer.contains("Items") && answer["Items"].is_array())
                                left = std::int64_t(answer["Items"].size());
                            co_return left == 0;
                        } catch (...) {
                            co_return true;
                        }
                    };
                    tests.push_back(std::make_unique<Pending>(test(client, id, candidate)));
                }
                for (std::size_t i = 0; i < seriesList.size(); ++i) {
                    auto waiting = tests[i]->wait();
                    if (co_await std::move(waiting))
                        list.push_back(seriesList[i]);
                }
            }
        } catch (...) {
        }
    }
    if (collections) {
        try {
            auto searching = searchVisibleLibraryItems(serverId, {lit("BoxSet")},
                                                       played({lit("BoxSet")}, 50, kCardFields, false));
            const auto boxes = co_await std::move(searching);
            using Pending = SharedRequest<std::optional<QString>>;
            std::vector<std::unique_ptr<Pending>> tests;
            for (const auto& box : boxes) {
                auto test = [](std::shared_ptr<MediaServerClient> c, QString id) -> QCoro::Task<std::optional<QString>> {
                    try {
                        ItemsQuery q;
                        q.parentId = id;
                        q.recursive = true;
                        q.fields = QStringLiteral("UserData");
                        Json answer = co_await c->itemsApi().getItems(q);
                        const auto children = RowDataSource::rawItems(answer);
                        if (children.empty())
                            co_return std::nullopt;
                        QString latest;
                        for (const auto& child : children) {
                            if (!playedFlag(child))
                                co_return std::nullopt;
                            const QString when = RowDataSource::lastPlayedOf(AggregatedItem::fromServer(child, QString()));
                            latest = std::max(latest, when);
                        }
                        co_return latest;
                    } catch (...) {
                        co_return std::nullopt;
                    }
                };
                tests.push_back(std::make_unique<Pending>(test(client_, box.id())));
            }
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                auto waiting = tests[i]->wait();
                std::optional<QString> when = co_await std::move(waiting);
                if (when) {
                    lastPlayed.insert(boxes[i].id(), *when);
                    list.push_back(boxes[i]);
                }
            }
        } catch (...) {
        }
    }

    auto textOf = [&](const AggregatedItem& item) {
        auto it = lastPlayed.constFind(item.id());
        return it != lastPlayed.constEnd() ? *it : lastPlayedOf(item);
    };
    if (sortBy == RewatchSortBy::random) {
        static thread_local std::mt19937 random{std::random_device{}()};
        std::shuffle(list.begin(), list.end(), random);
    } else {
        std::stable_sort(list.begin(), list.end(),
                         [&](const AggregatedItem& a, const AggregatedItem& b) { return textOf(a) > textOf(b); });
    }
    if (list.size() > std::size_t(kPageSize))
        list.erase(list.begin() + kPageSize, list.end());

    // A series is offered as its first episode.
    using Pending = SharedRequest<std::optional<AggregatedItem>>;
    std::vector<std::unique_ptr<Pending>> firsts;
    for (const auto& item : list) {
        auto first = [this](AggregatedItem item, QString serverId) -> QCoro::Task<std::optional<AggregatedItem>> {
            if (item.type() != QStringLiteral("Series"))
                co_return std::nullopt;
            try {
                RowItemsQuery q;
                q.parentId = item.id();
                q.includeItemTypes = QStringList{QStringLiteral("Episode")};
                q.sortBy = QStringLiteral("SortName,ProductionYear");
                q.sortOrder = QStringLiteral("Ascending");
                q.limit = 1;
                Json answer = co_await getItemsWithFallback(q);
                auto episodes = parseItems(std::move(answer), serverId);
                if (!episodes.empty())
                    co_return episodes.front();
            } catch (...) {
            }
            co_return std::nullopt;
        };
        firsts.push_back(std::make_unique<Pending>(first(item, serverId)));
    }
    std::vector<AggregatedItem> shown;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto waiting = firsts[i]->wait();
        std::optional<AggregatedItem> episode = co_await std::move(waiting);
        shown.push_back(episode ? *episode : list[i]);
    }
    co_return watchedRow(lit("rewatch"), kRewatchTitle, std::move(shown), 0);
}

} // namespace orvane
