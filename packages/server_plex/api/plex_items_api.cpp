#include "server_plex/api/plex_items_api.h"

#include <algorithm>
#include <map>

#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {

const std::vector<std::pair<QString, int>>& typeNumbers()
{
    static const std::vector<std::pair<QString, int>> table{
        {QStringLiteral("Movie"), 1},       {QStringLiteral("Series"), 2},     {QStringLiteral("Season"), 3},
        {QStringLiteral("Episode"), 4},     {QStringLiteral("MusicArtist"), 8}, {QStringLiteral("MusicAlbum"), 9},
        {QStringLiteral("Audio"), 10},      {QStringLiteral("BoxSet"), 18},
    };
    return table;
}

std::optional<QString> sortField(const QString& name)
{
    static const std::map<QString, QString> table{
        {QStringLiteral("SortName"), QStringLiteral("titleSort")},
        {QStringLiteral("Name"), QStringLiteral("titleSort")},
        {QStringLiteral("DateCreated"), QStringLiteral("addedAt")},
        {QStringLiteral("PremiereDate"), QStringLiteral("originallyAvailableAt")},
        {QStringLiteral("ProductionYear"), QStringLiteral("year")},
        {QStringLiteral("CommunityRating"), QStringLiteral("audienceRating")},
        {QStringLiteral("CriticRating"), QStringLiteral("rating")},
        {QStringLiteral("DatePlayed"), QStringLiteral("lastViewedAt")},
        {QStringLiteral("Runtime"), QStringLiteral("duration")},
        {QStringLiteral("OfficialRating"), QStringLiteral("contentRating")},
        {QStringLiteral("Random"), QStringLiteral("random")},
    };
    const auto it = table.find(name);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::pair<QString, QString>> playedFilter(const QString& filter)
{
    if (filter == QLatin1String("IsPlayed"))
        return std::pair{QStringLiteral("unwatched"), QStringLiteral("0")};
    if (filter == QLatin1String("IsUnplayed"))
        return std::pair{QStringLiteral("unwatched"), QStringLiteral("1")};
    if (filter == QLatin1String("IsResumable"))
        return std::pair{QStringLiteral("inProgress"), QStringLiteral("1")};
    return std::nullopt;
}

// An ordered parameter map: a later value of a key replaces the earlier one in its place.
struct Params {
    QueryPairs pairs;
    void set(const QString& key, const QString& value)
    {
        for (auto& [k, v] : pairs)
            if (k == key) {
                v = value;
                return;
            }
        pairs.append({key, value});
    }
    // A list value: the key repeated once per element, replacing any earlier entries.
    void setList(const QString& key, const QStringList& values)
    {
        int at = -1;
        for (int i = 0; i < pairs.size(); ++i)
            if (pairs[i].first == key) {
                at = i;
                break;
            }
        pairs.removeIf([&](const auto& p) { return p.first == key; });
        if (at < 0 || at > pairs.size())
            at = pairs.size();
        for (const QString& v : values)
            pairs.insert(at++, {key, v});
    }
};

QString typeOf(const Json& item)
{
    return jsonText(item, "Type").value_or(QString());
}

} // namespace

PlexItemsApi::PlexItemsApi(HttpClient& http, std::function<bool()> canDelete)
    : http_(http)
    , canDelete_(std::move(canDelete))
{
}

// ---- shared routines ----

std::vector<Json> PlexItemsApi::items(const Json& list)
{
    std::vector<Json> out;
    if (!list.is_array())
        return out;
    for (const Json& e : list)
        if (e.is_object())
            out.push_back(plexItemToJellyfin(e));
    return out;
}

std::vector<Json> PlexItemsApi::ofTypes(std::vector<Json> list, const OptList& types)
{
    if (!types || types->isEmpty())
        return list;
    std::erase_if(list, [&](const Json& item) { return !types->contains(typeOf(item)); });
    return list;
}

std::optional<QString> PlexItemsApi::anyOf(const QStringList& values)
{
    if (values.isEmpty())
        return std::nullopt;
    return values.join(QLatin1Char(','));
}

QueryPairs PlexItemsApi::paging(OptInt startIndex, OptInt limit)
{
    if (!limit)
        return {};
    return {{QStringLiteral("X-Plex-Container-Start"), QString::number(startIndex.value_or(0))},
            {QStringLiteral("X-Plex-Container-Size"), QString::number(*limit)}};
}

std::optional<QString> PlexItemsApi::keyOf(const OptText& id, const QString& prefix)
{
    if (!id || !id->startsWith(prefix))
        return std::nullopt;
    return id->mid(prefix.size());
}

std::optional<int> PlexItemsApi::typeNumber(const QString& itemType)
{
    for (const auto& [name, number] : typeNumbers())
        if (name == itemType)
            return number;
    return std::nullopt;
}

Json PlexItemsApi::page(const std::vector<Json>& list, OptInt startIndex, int limit)
{
    const int length = int(list.size());
    const int start = std::clamp(startIndex.value_or(0), 0, length);
    const int end = std::clamp(start + std::max(limit, 0), start, length);
    return plexItemsResult(std::vector<Json>(list.begin() + start, list.begin() + end), start, length);
}

Json PlexItemsApi::emptyResult()
{
    return plexItemsResult(Json::array(), 0, 0);
}

QCoro::Task<Json> PlexItemsApi::plexItem(QString ratingKey)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(ratingKey));
    const auto entry = first(c, "Metadata");
    if (!entry)
        throw StateError(s(QStringLiteral("No Plex item ") + ratingKey));
    co_return *entry;
}

QCoro::Task<QString> PlexItemsApi::itemsUri(QStringList ratingKeys)
{
    if (!machineId_) {
        const Json c = co_await plexContainer(http_, QStringLiteral("/identity"));
        const auto id = jsonText(c, "machineIdentifier");
        if (!id)
            throw StateError("The Plex server did not say its machine identifier");
        machineId_ = *id;
    }
    co_return QStringLiteral("server://") + *machineId_ + QStringLiteral("/com.plexapp.plugins.library/library/metadata/")
        + ratingKeys.join(QLatin1Char(','));
}

QCoro::Task<std::vector<Json>> PlexItemsApi::continueWatching(OptText libraryId, bool resumable)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/hubs/continueWatching/items"));
    const auto library = keyOf(libraryId, QStringLiteral("section-"));
    std::vector<Json> out;
    for (const Json& e : maps(c, "Metadata", false)) {
        if (has(e, "viewOffset") != resumable)
            continue;
        if (library && textForm(e, "librarySectionID") != *library)
            continue;
        out.push_back(plexItemToJellyfin(e));
    }
    co_return out;
}

// ---- queries ----

QCoro::Task<Json> PlexItemsApi::getItems(ItemsQuery p)
{
    const QString sectionPrefix = QStringLiteral("section-");
    const QString personPrefix = QStringLiteral("person-");
    const QString genrePrefix = QStringLiteral("genre-");

    // 1. Queries Plex cannot express.
    auto notEmpty = [](const OptList& l) { return l && !l->isEmpty(); };
    bool unsupported = notEmpty(p.seriesStatus) || notEmpty(p.videoTypes) || p.nameStartsWith || p.nameLessThan
        || p.maxOfficialRating || p.hasParentalRating || p.hasSubtitles || p.hasTrailer || p.hasSpecialFeature
        || p.hasThemeSong || p.hasThemeVideo || p.is3D || (p.is4K == true && p.isHd == false)
        || (p.artistIds && p.artistIds->size() > 1);
    if (p.personIds)
        for (const QString& id : *p.personIds)
            unsupported = unsupported || !id.startsWith(personPrefix);
    if (p.genreIds)
        for (const QString& id : *p.genreIds)
            unsupported = unsupported || !id.startsWith(genrePrefix);
    if (p.filters)
        for (const QString& f : *p.filters)
            unsupported = unsupported || !playedFilter(f);
    if (unsupported)
        co_return emptyResult();

    // 2. Items by id.
    if (notEmpty(p.ids)) {
        QStringList keys;
        for (const QString& id : *p.ids)
            keys << pathSegment(id);
        const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + keys.join(QLatin1Char(',')));
        co_return plexItemsResult(items(raw(c, "Metadata")));
    }

    // 3. Items of one person.
    if (p.personIds && p.personIds->size() == 1 && !p.parentId) {
        const QString key = *keyOf(p.personIds->front(), personPrefix);
        const Json c = co_await plexContainer(http_, QStringLiteral("/library/people/") + pathSegment(key) + QStringLiteral("/media"));
        std::vector<Json> list = ofTypes(items(raw(c, "Metadata")), p.includeItemTypes);
        auto yearOf = [](const Json& item) {
            const Json* y = jsonField(item, "ProductionYear");
            return y && y->is_number() ? y->get<double>() : 0.0;
        };
        std::stable_sort(list.begin(), list.end(), [&](const Json& a, const Json& b) { return yearOf(a) > yearOf(b); });
        co_return plexItemsResult(list);
    }

    // 4. Scope.
    OptText scope = p.artistIds && p.artistIds->size() == 1 ? OptText(p.artistIds->front()) : p.parentId;

    // 5. Search.
    if (!scope && p.searchTerm && !p.searchTerm->isEmpty()) {
        QueryPairs query{{QStringLiteral("query"), *p.searchTerm}, {QStringLiteral("includeCollections"), QStringLiteral("1")}};
        if (p.limit)
            query.append({QStringLiteral("limit"), QString::number(*p.limit)});
        const Json c = co_await plexContainer(http_, QStringLiteral("/hubs/search"), query);
        Json kept = Json::array();
        for (const Json& hub : maps(c, "Hub", false))
            for (const Json& e : maps(hub, "Metadata", false))
                if (!e.contains("reason"))
                    kept.push_back(e);
        co_return plexItemsResult(ofTypes(items(kept), p.includeItemTypes));
    }

    // 6. Type numbers.
    QList<int> numbers;
    if (!notEmpty(p.includeItemTypes)) {
        if (p.isFavorite == true)
            for (const auto& [name, number] : typeNumbers())
                numbers << number;
    } else {
        for (const QString& t : *p.includeItemTypes)
            if (const auto n = typeNumber(t))
                numbers << *n;
    }

    // 7. Path.
    const auto libraryKey = keyOf(scope, sectionPrefix);
    QString path;
    if (p.includeItemTypes && p.includeItemTypes->size() == 1 && p.includeItemTypes->front() == QLatin1String("Playlist")) {
        path = QStringLiteral("/playlists");
    } else if (!scope) {
        if (numbers.isEmpty())
            co_return emptyResult();
        path = QStringLiteral("/library/all");
    } else if (!libraryKey) {
        const bool leaves = p.recursive == true && (numbers.contains(4) || numbers.contains(10));
        path = QStringLiteral("/library/metadata/") + pathSegment(*scope) + (leaves ? QStringLiteral("/allLeaves") : QStringLiteral("/children"));
    } else {
        path = QStringLiteral("/library/sections/") + pathSegment(*libraryKey) + QStringLiteral("/all");
    }

    // 8. Sort.
    QStringList fields;
    for (const QString& part : p.sortBy.value_or(QString()).split(QLatin1Char(','))) {
        const auto field = sortField(part.trimmed());
        if (!field)
            break;
        fields << *field + (p.sortOrder == QStringLiteral("Descending") ? QStringLiteral(":desc") : QString());
    }

    // 9. Parameters.
    Params q;
    if (!numbers.isEmpty() && path.endsWith(QLatin1String("/all"))) {
        QStringList texts;
        for (int n : numbers)
            texts << QString::number(n);
        q.set(QStringLiteral("type"), texts.join(QLatin1Char(',')));
    }
    if (path == QLatin1String("/playlists") && libraryKey)
        q.set(QStringLiteral("sectionID"), *libraryKey);
    if (!fields.isEmpty())
        q.set(QStringLiteral("sort"), fields.join(QLatin1Char(',')));
    if (p.searchTerm && !p.searchTerm->isEmpty())
        q.set(QStringLiteral("title"), *p.searchTerm);
    if (p.filters)
        for (const QString& f : *p.filters) {
            const auto param = playedFilter(f);
            q.set(param->first, param->second);
        }
    QStringList genre;
    if (const auto names = anyOf(p.genres.value_or(QStringList())))
        genre << *names;
    QStringList genreKeys;
    for (const QString& id : p.genreIds.value_or(QStringList()))
        genreKeys << id.mid(genrePrefix.size());
    if (const auto keys = anyOf(genreKeys))
        genre << *keys;
    if (!genre.isEmpty())
        q.setList(QStringLiteral("genre"), genre);
    auto listParam = [&](const QString& key, const QStringList& values) {
        if (const auto v = anyOf(values))
            q.set(key, *v);
    };
    QStringList years;
    for (int y : p.years.value_or(std::vector<int>{}))
        years << QString::number(y);
    listParam(QStringLiteral("year"), years);
    listParam(QStringLiteral("contentRating"), p.officialRatings.value_or(QStringList()));
    listParam(QStringLiteral("label"), p.tags.value_or(QStringList()));
    listParam(QStringLiteral("studio"), p.studios.value_or(QStringList()));
    QStringList actors;
    for (const QString& id : p.personIds.value_or(QStringList()))
        actors << id.mid(personPrefix.size());
    listParam(QStringLiteral("actor"), actors);
    listParam(QStringLiteral("audioLanguage"), p.audioLanguages.value_or(QStringList()));
    listParam(QStringLiteral("subtitleLanguage"), p.subtitleLanguages.value_or(QStringList()));
    if (p.is4K == true)
        q.set(QStringLiteral("resolution"), QStringLiteral("4k"));
    else if (p.isHd)
        q.set(QStringLiteral("resolution"), *p.isHd ? QStringLiteral("720,1080,4k") : QStringLiteral("sd,480,576"));
    if (p.isFavorite == true)
        q.set(QStringLiteral("userRating"), QStringLiteral("10"));
    for (const auto& [k, v] : paging(p.startIndex, p.limit))
        q.set(k, v);

    // 10. Read.
    const Json c = co_await plexContainer(http_, path, q.pairs);
    const std::vector<Json> list = ofTypes(items(raw(c, "Metadata")), p.includeItemTypes);
    std::optional<std::int64_t> total;
    if (const Json* size = jsonField(c, "totalSize"); size && size->is_number())
        total = size->get<std::int64_t>();
    co_return plexItemsResult(list, p.startIndex.value_or(0), total);
}

QCoro::Task<Json> PlexItemsApi::getItem(QString itemId, OptText, OptText)
{
    if (const auto library = keyOf(itemId, QStringLiteral("section-"))) {
        const Json c = co_await plexContainer(http_, QStringLiteral("/library/sections"));
        for (const Json& d : maps(c, "Directory", false))
            if (textForm(d, "key") == *library)
                co_return plexSectionToView(d);
        throw StateError(s(QStringLiteral("No Plex library ") + *library));
    }
    if (const auto person = keyOf(itemId, QStringLiteral("person-"))) {
        const Json c = co_await plexContainer(http_, QStringLiteral("/library/people/") + pathSegment(*person));
        if (const auto d = first(c, "Directory"))
            co_return plexPersonToJellyfin(*d);
        throw StateError(s(QStringLiteral("No Plex person ") + *person));
    }
    if (const auto part = plexPartOf(itemId)) {
        const Json raw = co_await plexItem(part->ratingKey);
        co_return plexPartItem(raw, part->mediaIndex, part->partIndex);
    }
    const QueryPairs params = {{QStringLiteral("includeGuids"), QStringLiteral("1")},
                               {QStringLiteral("includeChapters"), QStringLiteral("1")}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId), params);
    std::vector<Json> list = items(raw(c, "Metadata"));
    if (list.empty())
        throw StateError(s(QStringLiteral("No Plex item ") + itemId));
    Json item = list.front();
    if (canDelete_ && canDelete_())
        item["CanDelete"] = true;
    co_return item;
}

QCoro::Task<Json> PlexItemsApi::getNextUp(int limit, NextUpQuery query)
{
    if (query.seriesId) {
        const QueryPairs params = {{QStringLiteral("includeOnDeck"), QStringLiteral("1")}};
        const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(*query.seriesId),
                                              params);
        Json list = Json::array();
        if (const auto entry = first(c, "Metadata"))
            if (const Json* deck = jsonObject(*entry, "OnDeck"))
                if (const Json* metadata = jsonObject(*deck, "Metadata"))
                    list.push_back(plexItemToJellyfin(*metadata));
        co_return plexItemsResult(std::move(list));
    }
    co_return page(co_await continueWatching(std::nullopt, false), query.startIndex, limit);
}

QCoro::Task<Json> PlexItemsApi::getResumeItems(int limit, ResumeQuery query)
{
    const std::vector<Json> list = ofTypes(co_await continueWatching(query.parentId, true), query.includeItemTypes);
    co_return page(list, query.startIndex, limit);
}

QCoro::Task<Json> PlexItemsApi::getLatestItems(int limit, LatestQuery query)
{
    Json result = Json::object();
    const auto library = keyOf(query.parentId, QStringLiteral("section-"));
    if (!library) {
        result["Items"] = Json::array();
        co_return result;
    }
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/sections/") + pathSegment(*library) + QStringLiteral("/recentlyAdded"),
                                          paging(0, limit));
    Json list = Json::array();
    for (Json& item : items(raw(c, "Metadata")))
        list.push_back(std::move(item));
    result["Items"] = std::move(list);
    co_return result;
}

QCoro::Task<Json> PlexItemsApi::getRecentlyReleasedItems(QString, QString, OptList itemTypes, int limit, bool recursive,
                                                         OptText parentId, OptInt)
{
    ItemsQuery q;
    q.parentId = parentId;
    q.includeItemTypes = itemTypes;
    q.limit = limit;
    q.recursive = recursive;
    q.sortBy = QStringLiteral("PremiereDate");
    q.sortOrder = QStringLiteral("Descending");
    co_return co_await getItems(std::move(q));
}

QCoro::Task<Json> PlexItemsApi::getSeasons(QString seriesId, OptText)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(seriesId) + QStringLiteral("/children"));
    co_return plexItemsResult(ofTypes(items(raw(c, "Metadata")), QStringList{QStringLiteral("Season")}));
}

QCoro::Task<Json> PlexItemsApi::getEpisodes(QString seriesId, OptText seasonId, OptText)
{
    const QString path = seasonId ? QStringLiteral("/library/metadata/") + pathSegment(*seasonId) + QStringLiteral("/children")
                                  : QStringLiteral("/library/metadata/") + pathSegment(seriesId) + QStringLiteral("/allLeaves");
    const Json c = co_await plexContainer(http_, path);
    co_return plexItemsResult(items(raw(c, "Metadata")));
}

QCoro::Task<Json> PlexItemsApi::getSimilarItems(QString itemId, int limit, OptText)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId) + QStringLiteral("/similar"),
                                          paging(0, limit));
    co_return plexItemsResult(items(raw(c, "Metadata")));
}

QCoro::Task<std::vector<Json>> PlexItemsApi::getAncestors(QString)
{
    co_return std::vector<Json>{};
}

} // namespace orvane
