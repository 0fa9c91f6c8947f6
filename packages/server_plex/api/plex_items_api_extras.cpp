// PlexItemsApi: library facets, query filters and extras.
#include <QCoroTask>
#include <QRandomGenerator>
#include <algorithm>
#include <random>

#include "server_plex/api/plex_items_api.h"
#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {

// Runs the tasks at the same time and waits for all; the first failure is rethrown once all
// have finished.
template <typename T>
QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr failure;
    for (auto& task : tasks) {
        try {
            results.push_back(co_await std::move(task));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            results.push_back(T{});
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return results;
}

QString typeNumbersText(const OptList& types)
{
    QStringList numbers;
    for (const QString& t : types.value_or(QStringList()))
        if (const auto n = PlexItemsApi::typeNumber(t))
            numbers << QString::number(*n);
    return numbers.join(QLatin1Char(','));
}

// A facet request whose failure only empties its own list.
QCoro::Task<Json> containerOrEmpty(HttpClient& http, QString path, QueryPairs query)
{
    try {
        co_return co_await plexContainer(http, path, query);
    } catch (const std::exception&) {
        co_return Json::object();
    }
}

} // namespace

QCoro::Task<Json> PlexItemsApi::libraryTags(QString tagPath, QString prefix, QString entryType, OptList includeItemTypes,
                                            OptInt limit, OptText parentId, OptText sortBy, OptText sortOrder,
                                            OptInt startIndex)
{
    QStringList libraries;
    if (!parentId) {
        const Json c = co_await plexContainer(http_, QStringLiteral("/library/sections"));
        for (const Json& d : maps(c, "Directory", false))
            libraries << textForm(d, "key");
    } else if (const auto key = keyOf(parentId, QStringLiteral("section-"))) {
        libraries << *key;
    }
    const QString types = typeNumbersText(includeItemTypes);
    std::vector<QCoro::Task<Json>> requests;
    for (const QString& key : libraries) {
        QueryPairs query;
        if (!types.isEmpty())
            query.append({QStringLiteral("type"), types});
        requests.push_back(plexContainer(http_, QStringLiteral("/library/sections/") + pathSegment(key) + QLatin1Char('/') + tagPath, query));
    }
    const std::vector<Json> answers = co_await whenAll(std::move(requests));

    std::vector<Json> merged;
    std::map<QString, std::size_t> placeOf;
    for (const Json& answer : answers)
        for (const Json& d : maps(answer, "Directory", false)) {
            const auto title = jsonText(d, "title");
            if (!title)
                continue;
            const QString id = prefix + textForm(d, "key");
            Json entry{{"Id", s(id)}, {"Name", s(*title)}, {"Type", s(entryType)}};
            if (const auto it = placeOf.find(id); it != placeOf.end()) {
                merged[it->second] = std::move(entry);
            } else {
                placeOf[id] = merged.size();
                merged.push_back(std::move(entry));
            }
        }
    const bool descending = sortOrder == QStringLiteral("Descending");
    std::stable_sort(merged.begin(), merged.end(), [&](const Json& a, const Json& b) {
        const QString na = q(a["Name"].get<std::string>()).toLower();
        const QString nb = q(b["Name"].get<std::string>()).toLower();
        return descending ? nb < na : na < nb;
    });
    if (sortBy == QStringLiteral("Random")) {
        std::mt19937 rng(QRandomGenerator::global()->generate());
        std::shuffle(merged.begin(), merged.end(), rng);
    }
    const int total = int(merged.size());
    const int start = std::clamp(startIndex.value_or(0), 0, total);
    const int end = limit ? std::clamp(start + *limit, start, total) : total;
    co_return plexItemsResult(std::vector<Json>(merged.begin() + start, merged.begin() + end), startIndex.value_or(0), total);
}

QCoro::Task<Json> PlexItemsApi::getGenres(GenresQuery query)
{
    co_return co_await libraryTags(QStringLiteral("genre"), QStringLiteral("genre-"), QStringLiteral("Genre"),
                                   query.includeItemTypes, query.limit, query.parentId, query.sortBy, query.sortOrder,
                                   query.startIndex);
}

QCoro::Task<Json> PlexItemsApi::getStudios(OptText, StudiosQuery query)
{
    co_return co_await libraryTags(QStringLiteral("studio"), QStringLiteral("studio-"), QStringLiteral("Studio"),
                                   query.includeItemTypes, query.limit, std::nullopt, query.sortBy, query.sortOrder,
                                   query.startIndex);
}

QCoro::Task<Json> PlexItemsApi::getPersons(QString, int limit, QString searchTerm, OptText)
{
    const QueryPairs params = {{QStringLiteral("query"), searchTerm}, {QStringLiteral("limit"), QString::number(limit)}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/hubs/search"), params);
    std::vector<Json> persons;
    QStringList seen;
    for (const Json& hub : maps(c, "Hub", false)) {
        const QString type = jsonText(hub, "type").value_or(QString());
        if (type != QLatin1String("actor") && type != QLatin1String("director") && type != QLatin1String("writer"))
            continue;
        for (const Json& d : maps(hub, "Directory", false)) {
            const QString tag = textForm(d, "tag");
            if (seen.contains(tag))
                continue;
            seen << tag;
            persons.push_back(plexPersonToJellyfin(d));
        }
    }
    co_return plexItemsResult(persons);
}

QCoro::Task<Json> PlexItemsApi::getArtists(ArtistsQuery a)
{
    ItemsQuery q;
    q.isFavorite = a.isFavorite;
    q.limit = a.limit;
    q.nameLessThan = a.nameLessThan;
    q.nameStartsWith = a.nameStartsWith;
    q.parentId = a.parentId;
    q.sortBy = a.sortBy;
    q.sortOrder = a.sortOrder;
    q.startIndex = a.startIndex;
    q.includeItemTypes = QStringList{QStringLiteral("MusicArtist")};
    co_return co_await getItems(std::move(q));
}

QCoro::Task<Json> PlexItemsApi::getAlbumArtists(ArtistsQuery query)
{
    co_return co_await getArtists(std::move(query));
}

QCoro::Task<QueryFilterValues> PlexItemsApi::getQueryFilters(OptList itemTypes, OptText parentId)
{
    const auto library = keyOf(parentId, QStringLiteral("section-"));
    if (!library)
        co_return QueryFilterValues::empty();
    QueryPairs query;
    if (itemTypes && !itemTypes->isEmpty())
        if (const auto n = typeNumber(itemTypes->front()))
            query.append({QStringLiteral("type"), QString::number(*n)});
    static const QStringList fields{QStringLiteral("genre"), QStringLiteral("year"), QStringLiteral("contentRating"),
                                    QStringLiteral("label"), QStringLiteral("audioLanguage"), QStringLiteral("subtitleLanguage")};
    std::vector<QCoro::Task<Json>> requests;
    for (const QString& field : fields)
        requests.push_back(containerOrEmpty(http_, QStringLiteral("/library/sections/") + pathSegment(*library) + QLatin1Char('/') + field, query));
    const std::vector<Json> answers = co_await whenAll(std::move(requests));

    QueryFilterValues values;
    auto titles = [](const Json& answer) {
        QStringList out;
        for (const Json& d : maps(answer, "Directory", false))
            if (const auto t = jsonText(d, "title"))
                out << *t;
        return out;
    };
    auto named = [](const Json& answer) {
        std::vector<NamedFilterValue> out;
        for (const Json& d : maps(answer, "Directory", false)) {
            const auto key = jsonText(d, "key");
            if (!key)
                continue;
            out.push_back({has(d, "title") ? textForm(d, "title") : *key, *key});
        }
        return out;
    };
    values.genres = titles(answers[0]);
    for (const Json& d : maps(answers[1], "Directory", false)) {
        bool ok = false;
        const int year = textForm(d, "key").toInt(&ok);
        if (ok)
            values.years.push_back(year);
    }
    values.officialRatings = titles(answers[2]);
    values.tags = titles(answers[3]);
    values.audioLanguages = named(answers[4]);
    values.subtitleLanguages = named(answers[5]);
    co_return values;
}

QCoro::Task<std::vector<Json>> PlexItemsApi::extras(QString itemId)
{
    const QueryPairs params = {{QStringLiteral("includeExtras"), QStringLiteral("1")}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId), params);
    const auto entry = first(c, "Metadata");
    if (!entry)
        co_return std::vector<Json>{};
    std::vector<Json> list;
    if (const Json* extrasObject = jsonObject(*entry, "Extras"))
        list = items(raw(*extrasObject, "Metadata"));
    if (const auto primary = jsonText(*entry, "primaryExtraKey")) {
        const bool present = std::any_of(list.begin(), list.end(), [&](const Json& e) {
            return QStringLiteral("/library/metadata/") + textForm(e, "Id") == *primary;
        });
        if (!present) {
            const Json pc = co_await plexContainer(http_, *primary);
            std::vector<Json> front = items(raw(pc, "Metadata"));
            list.insert(list.begin(), front.begin(), front.end());
        }
    }
    co_return list;
}

QCoro::Task<std::vector<Json>> PlexItemsApi::getSpecialFeatures(QString itemId)
{
    co_return co_await extras(itemId);
}

QCoro::Task<std::vector<Json>> PlexItemsApi::getLocalTrailers(QString itemId)
{
    std::vector<Json> list = co_await extras(itemId);
    std::erase_if(list, [](const Json& e) { return jsonText(e, "ExtraType") != QStringLiteral("Trailer"); });
    co_return list;
}

QCoro::Task<std::vector<Json>> PlexItemsApi::getIntros(QString itemId)
{
    const QStringList keys{itemId};
    const QString uri = co_await itemsUri(keys);
    HttpRequestOptions o;
    o.method = "POST";
    o.path = QStringLiteral("/playQueues");
    o.query = {{QStringLiteral("type"), QStringLiteral("video")}, {QStringLiteral("uri"), uri},
               {QStringLiteral("extrasPrefixCount"), QStringLiteral("2")}};
    const HttpResponse r = co_await http_.fetch(std::move(o));
    const Json c = plexContainerOf(r.data);
    std::vector<Json> out;
    for (Json& e : items(raw(c, "Metadata"))) {
        if (textForm(e, "Id") == itemId)
            break;
        out.push_back(std::move(e));
    }
    co_return out;
}

QCoro::Task<Json> PlexItemsApi::getThemeMedia(QString itemId)
{
    const Json raw = co_await plexItem(itemId);
    const Json* theme = jsonField(raw, "theme");
    if (!theme)
        theme = jsonField(raw, "grandparentTheme");
    if (!theme)
        theme = jsonField(raw, "parentTheme");
    Json list = Json::array();
    if (theme && theme->is_string())
        list.push_back(Json{{"Id", *theme}, {"Type", "Audio"}});
    co_return Json{{"ThemeSongsResult", plexItemsResult(std::move(list))}};
}

QCoro::Task<std::vector<Json>> PlexItemsApi::getAdditionalParts(QString itemId)
{
    const PlexSourceRef source = plexSourceOf(itemId);
    const Json raw = co_await plexItem(source.ratingKey);
    co_return plexAdditionalParts(raw, source.mediaIndex);
}

} // namespace orvane
