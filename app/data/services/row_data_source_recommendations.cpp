// The recommendation engine of the row data source: titles like a seed, scored from the user's
// own libraries (shared genres, tags, people, studios, year, title likeness and rating) or
// fetched online from TMDB with the user's own API key.
#include "app/data/services/row_data_source.h"

#include "app/data/models/item_fields.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/data/utils/task_helpers.h"
#include "app/preference/user_preferences.h"
#include "orvane_net/loggable_url.h"
#include "server_core/api/media_server_client.h"
#include "server_core/network/http_client.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <mutex>

namespace orvane {

namespace {

struct SearchCache {
    std::mutex lock;
    std::deque<QString> order; // oldest first
    QHash<QString, std::vector<Json>> entries;
};

SearchCache& searchCache()
{
    static SearchCache cache;
    return cache;
}

QString textOf(const Json& map, const char* key)
{
    return itemfields::lenientText(map, key).value_or(QString());
}

QStringList textsOf(const Json& map, const char* key)
{
    QStringList out;
    if (!map.is_object())
        return out;
    auto it = map.find(key);
    if (it == map.end() || !it->is_array())
        return out;
    for (const auto& entry : *it) {
        if (entry.is_string())
            out.push_back(QString::fromStdString(entry.get<std::string>()));
        else if (entry.is_number())
            out.push_back(AggregatedItem::idText(entry));
    }
    return out;
}

QStringList studioNames(const Json& map)
{
    QStringList out;
    if (!map.is_object() || !map.contains("Studios") || !map["Studios"].is_array())
        return out;
    for (const auto& entry : map["Studios"]) {
        if (entry.is_object()) {
            const QString name = textOf(entry, "Name");
            if (entry.contains("Name") && !entry["Name"].is_null())
                out.push_back(name);
        } else if (entry.is_string()) {
            out.push_back(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return out;
}

struct People {
    QSet<QString> actors, directors, writers;
    QStringList actorIds, directorIds, writerIds;
};

People peopleOf(const Json& map)
{
    People p;
    if (!map.is_object() || !map.contains("People") || !map["People"].is_array())
        return p;
    for (const auto& person : map["People"]) {
        if (!person.is_object())
            continue;
        const QString type = textOf(person, "Type");
        const QString name = textOf(person, "Name");
        const QString id = person.contains("Id") ? AggregatedItem::idText(person["Id"]) : QString();
        if (type == QLatin1String("Actor")) {
            p.actors.insert(name);
            p.actorIds.push_back(id);
        } else if (type == QLatin1String("Director")) {
            p.directors.insert(name);
            p.directorIds.push_back(id);
        } else if (type == QLatin1String("Writer")) {
            p.writers.insert(name);
            p.writerIds.push_back(id);
        }
    }
    return p;
}

int sharedCount(const QSet<QString>& a, const QSet<QString>& b)
{
    int n = 0;
    for (const auto& x : a)
        if (b.contains(x))
            ++n;
    return n;
}

std::optional<double> numberOf(const Json& map, const char* key)
{
    if (!map.is_object() || !map.contains(key) || !map[key].is_number())
        return std::nullopt;
    return map[key].get<double>();
}

QStringList keyWords(const QString& title)
{
    static const QSet<QString> stop{QStringLiteral("the"),   QStringLiteral("and"),   QStringLiteral("with"),
                                    QStringLiteral("from"),  QStringLiteral("under"), QStringLiteral("over"),
                                    QStringLiteral("about"), QStringLiteral("chapter"), QStringLiteral("part"),
                                    QStringLiteral("movie"), QStringLiteral("film")};
    QString lower = title.toLower();
    for (QChar& c : lower) {
        const ushort u = c.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!word && !c.isSpace())
            c = QLatin1Char(' ');
    }
    QStringList out;
    for (const QString& w : lower.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (w.size() >= 4 && !stop.contains(w))
            out.push_back(w);
    return out;
}

bool isPlayedRaw(const Json& map)
{
    if (!map.is_object() || !map.contains("UserData") || !map["UserData"].is_object())
        return false;
    const Json& data = map["UserData"];
    return data.contains("Played") && data["Played"].is_boolean() && data["Played"].get<bool>();
}

std::optional<QString> ratingOf(const Json& map)
{
    return itemfields::lenientText(map, "OfficialRating");
}

} // namespace

void clearRecommendationSearchCache()
{
    auto& cache = searchCache();
    std::lock_guard guard(cache.lock);
    cache.order.clear();
    cache.entries.clear();
}

const QString RowDataSource::kCandidateFields =
    QStringLiteral("Genres,Tags,People,UserData,OfficialRating,ProductionYear,CommunityRating,Studios");

QStringList RowDataSource::SeedProfile::peopleIds() const
{
    QStringList out = directorIds + writerIds;
    out += actorIds.mid(0, 10);
    return out;
}

RowDataSource::SeedProfile RowDataSource::seedProfile(const Json& seed)
{
    SeedProfile p;
    p.id = seed.is_object() && seed.contains("Id") ? AggregatedItem::idText(seed["Id"]) : QString();
    p.genres = textsOf(seed, "Genres");
    p.tags = textsOf(seed, "Tags");
    People people = peopleOf(seed);
    p.actorNames = people.actors;
    p.directorNames = people.directors;
    p.writerNames = people.writers;
    p.actorIds = people.actorIds;
    p.directorIds = people.directorIds;
    p.writerIds = people.writerIds;
    p.studios = studioNames(seed);
    if (seed.is_object() && seed.contains("ProductionYear") && seed["ProductionYear"].is_number_integer())
        p.year = seed["ProductionYear"].get<std::int64_t>();
    p.rating = numberOf(seed, "CommunityRating");
    p.officialRating = ratingOf(seed);
    p.name = textOf(seed, "Name");
    return p;
}

bool RowDataSource::isSequelOrSimilarTitle(const QString& seedName, const QString& candidateName)
{
    const QStringList a = keyWords(seedName);
    const QStringList b = keyWords(candidateName);
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QSet<QString> sa(a.begin(), a.end());
    const QSet<QString> sb(b.begin(), b.end());
    if (sa.contains(sb) || sb.contains(sa))
        return true;
    if (sa.size() != 1 || sb.size() != 1)
        return false;
    const QString& x = a.first(); // the seed's
    const QString& y = b.first(); // the candidate's
    const QString& shorter = x.size() <= y.size() ? x : y;
    const QString& longer = x.size() <= y.size() ? y : x;
    return longer.startsWith(shorter) && longer.size() - shorter.size() <= 2;
}

double RowDataSource::scoreCandidate(const Json& candidate, const SeedProfile& seed)
{
    double score = 0;
    const QStringList genres = textsOf(candidate, "Genres");
    int genreHits = 0;
    for (const auto& g : seed.genres)
        if (genres.contains(g))
            ++genreHits;
    score += std::min(35, 7 * genreHits);
    const QStringList tags = textsOf(candidate, "Tags");
    int tagHits = 0;
    for (const auto& t : seed.tags)
        if (tags.contains(t))
            ++tagHits;
    score += std::min(20, 4 * tagHits);

    const People people = peopleOf(candidate);
    const int actors = sharedCount(seed.actorNames, people.actors);
    score += actors >= 3 ? 20 : actors == 2 ? 16 : actors == 1 ? 10 : 0;
    const int directors = sharedCount(seed.directorNames, people.directors);
    score += directors >= 3 ? 30 : directors == 2 ? 25 : directors == 1 ? 15 : 0;
    const int writers = sharedCount(seed.writerNames, people.writers);
    score += writers >= 3 ? 30 : writers == 2 ? 25 : writers == 1 ? 15 : 0;

    const QStringList studios = studioNames(candidate);
    int studioHits = 0;
    for (const auto& s : seed.studios)
        if (studios.contains(s))
            ++studioHits;
    score += studioHits >= 2 ? 20 : studioHits == 1 ? 12 : 0;

    if (seed.year && candidate.is_object() && candidate.contains("ProductionYear") &&
        candidate["ProductionYear"].is_number_integer()) {
        const auto d = std::llabs(candidate["ProductionYear"].get<std::int64_t>() - *seed.year);
        if (d < 15)
            score += (1.0 - double(d) / 15.0) * 10.0;
    }
    if (isSequelOrSimilarTitle(seed.name, textOf(candidate, "Name")))
        score += 25;
    if (auto r = numberOf(candidate, "CommunityRating")) {
        if (seed.rating)
            score += std::clamp(1.0 - std::abs(*r - *seed.rating) / 10.0, 0.0, 1.0) * 10.0;
        else
            score += *r;
    }
    return score;
}

void RowDataSource::cacheRecommendations(const QString& key, std::vector<Json> items)
{
    auto& cache = searchCache();
    std::lock_guard guard(cache.lock);
    auto it = std::find(cache.order.begin(), cache.order.end(), key);
    if (it != cache.order.end())
        cache.order.erase(it);
    cache.order.push_back(key);
    cache.entries.insert(key, std::move(items));
    while (cache.order.size() > std::size_t(kRecommendationCacheKeys)) {
        cache.entries.remove(cache.order.front());
        cache.order.pop_front();
    }
}

std::optional<std::vector<Json>> RowDataSource::cachedRecommendations(const QString& key)
{
    auto& cache = searchCache();
    std::lock_guard guard(cache.lock);
    auto it = cache.entries.constFind(key);
    if (it == cache.entries.constEnd())
        return std::nullopt;
    return *it;
}

QStringList RowDataSource::recommendationCacheKeys()
{
    auto& cache = searchCache();
    std::lock_guard guard(cache.lock);
    return QStringList(cache.order.begin(), cache.order.end());
}

std::optional<int> RowDataSource::extractYear(const QString& date)
{
    if (date.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(date, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(date, Qt::ISODate);
    if (time.isValid())
        return time.date().year();
    const QDate day = QDate::fromString(date, Qt::ISODate);
    if (day.isValid())
        return day.year();
    return std::nullopt;
}

std::vector<Json> RowDataSource::rawItems(const Json& response)
{
    std::vector<Json> out;
    if (!response.is_object() || !response.contains("Items") || !response["Items"].is_array())
        return out;
    for (const auto& entry : response["Items"])
        if (entry.is_object())
            out.push_back(entry);
    return out;
}

std::vector<AggregatedItem> RowDataSource::onlineItemsFromTmdb(const Json& results, bool seriesSeed, int limit)
{
    std::vector<AggregatedItem> out;
    if (!results.is_array())
        return out;
    for (const auto& r : results) {
        if (int(out.size()) >= limit)
            break;
        if (!r.is_object())
            continue;
        QString name = textOf(r, "title");
        if (name.isEmpty())
            name = textOf(r, "name");
        if (name.isEmpty())
            name = QStringLiteral("Unknown");
        QString type;
        if (r.contains("media_type") && r["media_type"].is_string())
            type = textOf(r, "media_type") == QLatin1String("tv") ? QStringLiteral("Series") : QStringLiteral("Movie");
        else
            type = seriesSeed ? QStringLiteral("Series") : QStringLiteral("Movie");
        Json raw = {{"Name", name.toStdString()},
                    {"Type", type.toStdString()},
                    {"Overview", textOf(r, "overview").toStdString()},
                    {"PosterPath", textOf(r, "poster_path").toStdString()},
                    {"BackdropPath", textOf(r, "backdrop_path").toStdString()}};
        QString date = textOf(r, "release_date");
        if (date.isEmpty())
            date = textOf(r, "first_air_date");
        bool ok = false;
        const int year = date.left(4).toInt(&ok);
        if (date.size() >= 4 && ok)
            raw["ProductionYear"] = year;
        raw["SeerrMediaType"] = type == QLatin1String("Series") ? "tv" : "movie";
        const QString id = r.contains("id") ? AggregatedItem::idText(r["id"]) : QString();
        out.emplace_back(id, QStringLiteral("seerr"), std::move(raw));
    }
    return out;
}

void RowDataSource::devWarn(const QString& text) const
{
    if (context_.devLog)
        context_.devLog(text);
    else
        qDebug().noquote() << text;
}

QCoro::Task<std::vector<Json>> RowDataSource::recommendationSearch(QString key, std::optional<QStringList> libraries,
                                                                   QStringList itemTypes, ItemsQuery filter,
                                                                   int perLibrary)
{
    if (auto hit = cachedRecommendations(key))
        co_return *hit;
    auto client = client_;
    std::function<QCoro::Task<Json>(std::optional<QString>)> query =
        [client, itemTypes, filter, perLibrary](std::optional<QString> parent) -> QCoro::Task<Json> {
        ItemsQuery q = filter;
        q.parentId = parent;
        q.includeItemTypes = itemTypes;
        q.recursive = true;
        q.limit = perLibrary;
        q.fields = RowDataSource::kCandidateFields;
        Json answer = co_await client->itemsApi().getItems(q);
        co_return answer;
    };
    std::vector<Json> answers = co_await searchLibraries(libraries, query);
    std::vector<Json> collected;
    for (const auto& answer : answers)
        for (auto& item : rawItems(answer))
            collected.push_back(std::move(item));
    cacheRecommendations(key, collected);
    co_return collected;
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::getRecommendations(AggregatedItem seed, bool local, int limit,
                                                                           QString serverId,
                                                                           std::optional<QStringList> candidateItemTypes,
                                                                           std::optional<bool> includeWatched)
{
    const bool seriesSeed = textOf(seed.rawData(), "Type") == QLatin1String("Series");
    const QStringList types = candidateItemTypes ? *candidateItemTypes
                                                 : QStringList{seriesSeed ? QStringLiteral("Series") : QStringLiteral("Movie")};
    bool watched = false;
    if (includeWatched)
        watched = *includeWatched;
    else if (auto* prefs = preferences())
        watched = prefs->get(UserPreferences::sinceYouWatchedIncludeWatched());
    if (local) {
        auto found = localRecommendations(seed, limit, serverId, types, watched);
        std::vector<AggregatedItem> out = co_await std::move(found);
        co_return out;
    }
    auto found = onlineRecommendations(seed, limit);
    std::vector<AggregatedItem> out = co_await std::move(found);
    co_return out;
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::localRecommendations(AggregatedItem seed, int limit,
                                                                             QString serverId, QStringList itemTypes,
                                                                             bool includeWatched)
{
    const SeedProfile profile = seedProfile(seed.rawData());
    std::optional<QStringList> libraries;
    try {
        libraries = co_await visibleLibraryIds(itemTypes);
    } catch (...) {
        libraries.reset();
    }
    const QString prefix = serverId + QLatin1Char(':') + (libraries ? libraries->join(QLatin1Char(',')) : QString());
    const QString types = itemTypes.join(QLatin1Char(','));

    std::vector<std::pair<QString, Json>> candidates; // in insertion order, keyed by id
    QHash<QString, std::size_t> position;
    auto put = [&](const Json& item) {
        const QString id = item.contains("Id") ? AggregatedItem::idText(item["Id"]) : QString();
        if (id.isEmpty())
            return;
        auto it = position.find(id);
        if (it != position.end()) {
            candidates[*it].second = item;
        } else {
            position.insert(id, candidates.size());
            candidates.emplace_back(id, item);
        }
    };

    struct Search {
        QString key;
        ItemsQuery filter;
    };
    std::vector<Search> searches;
    if (!profile.genres.isEmpty()) {
        ItemsQuery f;
        f.genres = profile.genres;
        searches.push_back({prefix + QStringLiteral(":genres:") + types + QLatin1Char(':') + profile.genres.join(QLatin1Char(',')), f});
    }
    if (!profile.tags.isEmpty()) {
        ItemsQuery f;
        f.tags = profile.tags;
        searches.push_back({prefix + QStringLiteral(":tags:") + types + QLatin1Char(':') + profile.tags.join(QLatin1Char(',')), f});
    }
    const QStringList peopleIds = profile.peopleIds();
    if (!peopleIds.isEmpty()) {
        ItemsQuery f;
        f.personIds = peopleIds;
        searches.push_back({prefix + QStringLiteral(":people:") + types + QLatin1Char(':') + peopleIds.join(QLatin1Char(',')), f});
    }
    using Pending = SharedRequest<std::vector<Json>>;
    std::vector<std::unique_ptr<Pending>> pending;
    for (const auto& s : searches)
        pending.push_back(std::make_unique<Pending>(recommendationSearch(s.key, libraries, itemTypes, s.filter, 40)));
    for (auto& p : pending) {
        try {
            auto waiting = p->wait();
            std::vector<Json> items = co_await std::move(waiting);
            for (const auto& item : items)
                put(item);
        } catch (...) {
            // a failed search adds no candidates
        }
    }

    const ParentalFilter parental = activeParentalFilter();
    UserPreferences* prefs = preferences();
    const bool cap = prefs ? prefs->effectiveRecommendationsApplyParentalRatingCap() : true;
    auto passes = [&](const Json& item, const QString& id) {
        if (id.isEmpty() || id == profile.id)
            return false;
        if (!includeWatched && isPlayedRaw(item))
            return false;
        const auto rating = ratingOf(item);
        if (parental.isBlockedRating(rating))
            return false;
        if (cap && exceedsRatingCap(rating, profile.officialRating))
            return false;
        return true;
    };
    std::vector<std::pair<double, Json>> scored;
    for (const auto& [id, item] : candidates)
        if (passes(item, id))
            scored.emplace_back(scoreCandidate(item, profile), item);

    const int wanted = std::clamp(limit, 0, 30);
    if (int(scored.size()) < wanted) {
        try {
            ItemsQuery f;
            if (!profile.genres.isEmpty())
                f.genres = profile.genres;
            f.sortBy = QStringLiteral("ProductionYear,SortName");
            f.sortOrder = QStringLiteral("Descending");
            const QString key = prefix + QStringLiteral(":fallback:") + types + QLatin1Char(':') +
                                profile.genres.join(QLatin1Char(','));
            auto search = recommendationSearch(key, libraries, itemTypes, f, 30);
            std::vector<Json> items = co_await std::move(search);
            for (const auto& item : items) {
                if (scored.size() >= 30)
                    break;
                const QString id = item.contains("Id") ? AggregatedItem::idText(item["Id"]) : QString();
                if (id.isEmpty() || position.contains(id) || !passes(item, id))
                    continue;
                put(item);
                scored.emplace_back(scoreCandidate(item, profile), item);
            }
        } catch (...) {
            // the scored list stays as it was
        }
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return textOf(a.second, "PremiereDate") > textOf(b.second, "PremiereDate");
    });
    std::vector<AggregatedItem> out;
    for (const auto& [score, item] : scored) {
        if (int(out.size()) >= limit)
            break;
        out.emplace_back(AggregatedItem::idText(item["Id"]), serverId, item);
    }
    co_return out;
}

QCoro::Task<std::vector<AggregatedItem>> RowDataSource::onlineRecommendations(AggregatedItem seed, int limit)
{
    const bool seriesSeed = textOf(seed.rawData(), "Type") == QLatin1String("Series");
    std::optional<QString> tmdbId;
    try {
        tmdbId = seed.tmdbId();
    } catch (...) {
    }
    if (!tmdbId || tmdbId->isEmpty()) {
        try {
            Json item = co_await client_->itemsApi().getItem(seed.id(), QStringLiteral("ProviderIds"));
            if (item.is_object() && item.contains("ProviderIds") && item["ProviderIds"].is_object()) {
                const Json& ids = item["ProviderIds"];
                if (ids.contains("Tmdb") && !ids["Tmdb"].is_null())
                    tmdbId = AggregatedItem::idText(ids["Tmdb"]);
            }
        } catch (const std::exception& e) {
            devWarn(QStringLiteral("[RowDataSource] Failed to resolve TMDB ID for online recommendations: ") +
                    QString::fromUtf8(e.what()));
        }
    }
    // Resolving an IMDb id and asking Seerr need the Seerr session, which this build wires later.
    bool ok = false;
    const qlonglong id = tmdbId ? tmdbId->toLongLong(&ok) : 0;
    if (!tmdbId || tmdbId->isEmpty() || !ok)
        co_return std::vector<AggregatedItem>{};

    UserPreferences* prefs = preferences();
    const QString apiKey = prefs ? prefs->get(UserPreferences::tmdbApiKey()) : QString();
    if (apiKey.isEmpty())
        co_return std::vector<AggregatedItem>{};
    HttpBaseOptions options;
    options.baseUrl = context_.tmdbApiBaseUrl;
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(10);
    HttpClient http(options);
    const QString path = (seriesSeed ? QStringLiteral("tv/") : QStringLiteral("movie/")) + QString::number(id) +
                         QStringLiteral("/recommendations");
    try {
        QueryPairs query{{QStringLiteral("api_key"), apiKey},
                         {QStringLiteral("language"), QStringLiteral("en-US")},
                         {QStringLiteral("page"), QStringLiteral("1")}};
        HttpResponse response = co_await http.get(path, query);
        if (response.status != 200 || response.data.is_null() || !response.data.is_object())
            co_return std::vector<AggregatedItem>{};
        const Json results = response.data.contains("results") ? response.data["results"] : Json::array();
        co_return onlineItemsFromTmdb(results, seriesSeed, limit);
    } catch (const std::exception& e) {
        // The failure text may carry the request address; the key never reaches the log.
        QString text = QString::fromUtf8(e.what());
        text.replace(apiKey, QStringLiteral("<redacted>"));
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(apiKey)), QStringLiteral("<redacted>"));
        devWarn(QStringLiteral("[RowDataSource] Direct TMDB recommendation query failed: ") + text + QStringLiteral(" (") +
                loggableUrl(context_.tmdbApiBaseUrl + path) + QLatin1Char(')'));
    }
    co_return std::vector<AggregatedItem>{};
}

} // namespace orvane
