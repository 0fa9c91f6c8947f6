#include "server_core/client/media_browser_items_api.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

QString b(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString seg(const QString& v) { return pathSegment(v); }

class Query {
public:
    QueryPairs pairs;
    void text(const char* key, const OptText& v)
    {
        if (v)
            pairs.append({QString::fromLatin1(key), *v});
    }
    void num(const char* key, const OptInt& v)
    {
        if (v)
            pairs.append({QString::fromLatin1(key), QString::number(*v)});
    }
    void flag(const char* key, const OptBool& v)
    {
        if (v)
            pairs.append({QString::fromLatin1(key), b(*v)});
    }
    void list(const char* key, const OptList& v, const char* sep = ",", bool onlyNonEmpty = false)
    {
        if (!v || (onlyNonEmpty && v->isEmpty()))
            return;
        pairs.append({QString::fromLatin1(key), v->join(QString::fromLatin1(sep))});
    }
};

std::vector<Json> objectsOf(const Json& array)
{
    std::vector<Json> out;
    for (const auto& e : array)
        if (e.is_object())
            out.push_back(e);
    return out;
}

bool isRetryableCollectionStatus(const HttpClientException& e)
{
    const auto s = e.status();
    return s && (*s == 400 || *s == 404 || *s == 405 || *s == 415 || *s == 422);
}

} // namespace

Json requireJsonObject(const Json& body, const char* what)
{
    if (!body.is_object())
        throw ResponseTypeError(std::string("The server's answer to ") + what + " is not a JSON object");
    return body;
}

MediaBrowserItemsApi::MediaBrowserItemsApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId)
    : flavour_(flavour)
    , http_(http)
    , requireUserId_(std::move(requireUserId))
{
}

OptText MediaBrowserItemsApi::embyKnownFields(const OptText& fields)
{
    if (!fields)
        return std::nullopt;
    if (!fields->contains(QLatin1String("ItemCounts")))
        return fields;
    QStringList kept;
    for (const QString& piece : fields->split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty() && t != QLatin1String("ItemCounts"))
            kept << t;
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char(','));
}

OptText MediaBrowserItemsApi::fieldsValue(const OptText& fields) const
{
    return flavour_.isEmby() ? embyKnownFields(fields) : fields;
}

std::vector<Json> MediaBrowserItemsApi::parseItemListResponse(const Json& body)
{
    if (body.is_array()) {
        std::vector<Json> out;
        for (const auto& e : body) {
            if (!e.is_object())
                throw ResponseTypeError("An item of the list is not a JSON object");
            out.push_back(e);
        }
        return out;
    }
    if (body.is_object()) {
        if (!body.contains("Items") || body["Items"].is_null())
            return {};
        if (!body["Items"].is_array())
            throw ResponseTypeError("\"Items\" is not a list");
        return objectsOf(body["Items"]);
    }
    return {};
}

QString MediaBrowserItemsApi::utcDateText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QCoro::Task<Json> MediaBrowserItemsApi::getObject(QString path, QueryPairs query)
{
    const HttpResponse r = co_await http_.get(path, std::move(query));
    co_return requireJsonObject(r.data, "the request");
}

QCoro::Task<Json> MediaBrowserItemsApi::getItems(ItemsQuery p)
{
    const bool serverWide = p.serverWide.value_or(false);
    const auto nonEmpty = [](const OptList& list) { return list && !list->empty(); };
    // Jellyfin's per-user route ignores the language filters; its "/Items" with "userId"
    // applies them.
    const bool userIdInQuery = !serverWide && !flavour_.isEmby()
        && (nonEmpty(p.audioLanguages) || nonEmpty(p.subtitleLanguages));
    const QString path = serverWide || userIdInQuery
        ? QStringLiteral("/Items")
        : QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Items");
    Query q;
    if (userIdInQuery)
        q.pairs.append({QStringLiteral("userId"), requireUserId_()});
    q.text("ParentId", p.parentId);
    q.list("Ids", p.ids);
    q.list("IncludeItemTypes", p.includeItemTypes);
    q.list("ExcludeItemTypes", p.excludeItemTypes);
    q.text("SortBy", p.sortBy);
    q.text("SortOrder", p.sortOrder);
    q.num("StartIndex", p.startIndex);
    q.num("Limit", p.limit);
    q.flag("Recursive", p.recursive);
    q.text("SearchTerm", p.searchTerm);
    q.text("Fields", fieldsValue(p.fields));
    q.list("PersonIds", p.personIds);
    q.list("ArtistIds", p.artistIds);
    q.list("Filters", p.filters);
    q.list("SeriesStatus", p.seriesStatus);
    q.text("NameStartsWith", p.nameStartsWith);
    q.text("NameLessThan", p.nameLessThan);
    q.list("GenreIds", p.genreIds);
    q.list("Genres", p.genres, "|", true);
    q.list("OfficialRatings", p.officialRatings, "|", true);
    if (p.years && !p.years->empty()) {
        QStringList ys;
        for (int y : *p.years)
            ys << QString::number(y);
        q.pairs.append({QStringLiteral("Years"), ys.join(QLatin1Char(','))});
    }
    q.list("VideoTypes", p.videoTypes, ",", true);
    q.list("AudioLanguages", p.audioLanguages, ",", true);
    q.list("SubtitleLanguages", p.subtitleLanguages, ",", true);
    q.flag("HasSubtitles", p.hasSubtitles);
    q.flag("HasTrailer", p.hasTrailer);
    q.flag("HasSpecialFeature", p.hasSpecialFeature);
    q.flag("HasThemeSong", p.hasThemeSong);
    q.flag("HasThemeVideo", p.hasThemeVideo);
    q.flag(flavour_.pick("IsHd", "IsHD"), p.isHd);
    q.flag("Is4K", p.is4K);
    q.flag("Is3D", p.is3D);
    q.flag("EnableUserData", p.enableUserData);
    q.flag("IsFavorite", p.isFavorite);
    q.flag("CollapseBoxSetItems", p.collapseBoxSetItems);
    q.flag("EnableTotalRecordCount", p.enableTotalRecordCount);
    q.text("EnableImageTypes", p.enableImageTypes);
    q.num("ImageTypeLimit", p.imageTypeLimit);
    q.list("Tags", p.tags, "|", true);
    q.list("Studios", p.studios, "|", true);
    q.text("MaxOfficialRating", p.maxOfficialRating);
    q.flag("HasParentalRating", p.hasParentalRating);
    co_return co_await getObject(path, q.pairs);
}

QCoro::Task<Json> MediaBrowserItemsApi::getItem(QString itemId, OptText fields, OptText mediaSourceId)
{
    const QString path = QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Items/") + seg(itemId);
    Query q;
    if (flavour_.isEmby()) {
        q.text("mediaSourceId", mediaSourceId);
        q.text("Fields", embyKnownFields(fields));
    } else {
        q.text("Fields", fields.value_or(QStringLiteral(
                             "Chapters,MediaSources,MediaStreams,People,Overview,Genres,UserData,RecursiveItemCount,"
                             "ChildCount,ParentLogoItemId,ParentLogoImageTag,DateCreated")));
        q.text("mediaSourceId", mediaSourceId);
    }
    co_return co_await getObject(path, q.pairs);
}

QCoro::Task<Json> MediaBrowserItemsApi::getNextUp(int limit, NextUpQuery p)
{
    Query q;
    q.text("UserId", requireUserId_());
    q.text("SeriesId", p.seriesId);
    q.num("StartIndex", p.startIndex);
    q.num("Limit", limit);
    q.text("Fields", fieldsValue(p.fields));
    q.flag("EnableResumable", p.enableResumable);
    if (!flavour_.isEmby() && p.nextUpDateCutoff)
        q.text("NextUpDateCutoff", utcDateText(*p.nextUpDateCutoff));
    q.text("EnableImageTypes", p.enableImageTypes);
    q.num("ImageTypeLimit", p.imageTypeLimit);
    if (flavour_.isEmby() && !p.seriesId)
        q.flag("LegacyNextUp", true);
    co_return co_await getObject(QStringLiteral("/Shows/NextUp"), q.pairs);
}

QCoro::Task<Json> MediaBrowserItemsApi::getResumeItems(int limit, ResumeQuery p)
{
    const QString path = flavour_.isEmby() ? QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Items/Resume")
                               : QStringLiteral("/UserItems/Resume");
    Query q;
    q.text("ParentId", p.parentId);
    q.list("IncludeItemTypes", p.includeItemTypes);
    q.text("MediaTypes", p.mediaTypes);
    q.num("StartIndex", p.startIndex);
    q.num("Limit", limit);
    q.text("Fields", fieldsValue(p.fields));
    q.text("EnableImageTypes", p.enableImageTypes);
    q.num("ImageTypeLimit", p.imageTypeLimit);
    co_return co_await getObject(path, q.pairs);
}

namespace {
Json latestResult(const Json& body, bool emby)
{
    if (body.is_array()) {
        Json out = Json::object();
        out["Items"] = body;
        out["TotalRecordCount"] = body.size();
        return out;
    }
    if (!emby && body.is_object())
        return body;
    throw ResponseTypeError("The latest-items answer is not a list");
}
} // namespace

QCoro::Task<Json> MediaBrowserItemsApi::getLatestItems(int limit, LatestQuery p)
{
    const QString user = requireUserId_();
    const QString path = (!flavour_.isEmby() && user.isEmpty()) ? QStringLiteral("/Items/Latest")
                                                    : QStringLiteral("/Users/") + seg(user) + QStringLiteral("/Items/Latest");
    Query q;
    q.text("ParentId", p.parentId);
    q.list("IncludeItemTypes", p.includeItemTypes);
    q.num("Limit", limit);
    q.text("Fields", fieldsValue(p.fields));
    q.text("EnableImageTypes", p.enableImageTypes);
    q.num("ImageTypeLimit", p.imageTypeLimit);
    const HttpResponse r = co_await http_.get(path, q.pairs);
    co_return latestResult(r.data, flavour_.isEmby());
}

QCoro::Task<Json> MediaBrowserItemsApi::getRecentlyReleasedItems(QString imageTypes, QString fields, OptList itemTypes,
                                                                 int limit, bool recursive, OptText parentId,
                                                                 OptInt imageTypeLimit)
{
    const QString path = QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Items");
    Query q;
    q.text("ParentId", parentId);
    if (recursive)
        q.flag("Recursive", true);
    q.list("IncludeItemTypes", itemTypes);
    q.num("Limit", limit);
    q.text("Fields", fieldsValue(fields));
    q.text("EnableImageTypes", imageTypes);
    q.num("ImageTypeLimit", imageTypeLimit);
    q.text("SortBy", QStringLiteral("PremiereDate"));
    q.text("SortOrder", QStringLiteral("Descending"));
    q.text("MaxPremiereDate", utcDateText(http_.clock().wallNow()));
    const HttpResponse r = co_await http_.get(path, q.pairs);
    if (flavour_.isEmby())
        co_return requireJsonObject(r.data, "recently released items");
    co_return latestResult(r.data, false);
}

QCoro::Task<Json> MediaBrowserItemsApi::getSeasons(QString seriesId, OptText fields)
{
    Query q;
    q.text("Fields", fieldsValue(fields));
    q.text("UserId", requireUserId_());
    co_return co_await getObject(QStringLiteral("/Shows/") + seg(seriesId) + QStringLiteral("/Seasons"), q.pairs);
}

QCoro::Task<Json> MediaBrowserItemsApi::getEpisodes(QString seriesId, OptText seasonId, OptText fields)
{
    Query q;
    q.text("SeasonId", seasonId);
    q.text("Fields", fieldsValue(fields));
    co_return co_await getObject(QStringLiteral("/Shows/") + seg(seriesId) + QStringLiteral("/Episodes"), q.pairs);
}

QCoro::Task<Json> MediaBrowserItemsApi::getSimilarItems(QString itemId, int limit, OptText bypass)
{
    Query q;
    q.num("Limit", limit);
    q.text("bypass", bypass);
    co_return co_await getObject(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Similar"), q.pairs);
}

QCoro::Task<std::vector<Json>> MediaBrowserItemsApi::getSpecialFeatures(QString itemId)
{
    try {
        const HttpResponse r = co_await http_.get(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/SpecialFeatures"));
        if (!r.data.is_array())
            co_return std::vector<Json>{};
        std::vector<Json> out;
        for (const auto& e : r.data) {
            if (!e.is_object())
                throw ResponseTypeError("A special feature is not a JSON object");
            out.push_back(e);
        }
        co_return out;
    } catch (...) {
        if (!flavour_.isEmby())
            throw;
    }
    co_return std::vector<Json>{};
}

QCoro::Task<std::vector<Json>> MediaBrowserItemsApi::getIntros(QString itemId)
{
    const QString path = QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Items/") + seg(itemId)
        + QStringLiteral("/Intros");
    const HttpResponse r = co_await http_.get(path);
    co_return parseItemListResponse(r.data);
}

QCoro::Task<std::vector<Json>> MediaBrowserItemsApi::getLocalTrailers(QString itemId)
{
    const QString path = QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Items/") + seg(itemId)
        + QStringLiteral("/LocalTrailers");
    const HttpResponse r = co_await http_.get(path);
    co_return parseItemListResponse(r.data);
}

QCoro::Task<Json> MediaBrowserItemsApi::getThemeMedia(QString itemId)
{
    Query q;
    if (flavour_.isEmby())
        q.text("UserId", requireUserId_());
    q.flag("InheritFromParent", true);
    co_return co_await getObject(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/ThemeMedia"), q.pairs);
}

QCoro::Task<std::vector<Json>> MediaBrowserItemsApi::getAdditionalParts(QString itemId)
{
    Query q;
    q.text("UserId", requireUserId_());
    const HttpResponse r = co_await http_.get(QStringLiteral("/Videos/") + seg(itemId) + QStringLiteral("/AdditionalParts"), q.pairs);
    co_return parseItemListResponse(r.data);
}

QCoro::Task<std::vector<Json>> MediaBrowserItemsApi::getAncestors(QString itemId)
{
    try {
        const HttpResponse r = co_await http_.get(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Ancestors"));
        if (r.data.is_null())
            co_return std::vector<Json>{};
        if (!r.data.is_array())
            throw ResponseTypeError("The ancestors answer is not a list");
        co_return objectsOf(r.data);
    } catch (...) {
        if (!flavour_.isEmby())
            throw;
    }
    co_return std::vector<Json>{};
}

QCoro::Task<Json> MediaBrowserItemsApi::getGenres(GenresQuery p)
{
    Query q;
    q.text("ParentId", p.parentId);
    q.text("UserId", p.userId ? *p.userId : requireUserId_());
    q.text("SortBy", p.sortBy);
    q.text("SortOrder", p.sortOrder);
    q.num("StartIndex", p.startIndex);
    q.num("Limit", p.limit);
    q.flag("Recursive", p.recursive);
    q.text("Fields", fieldsValue(p.fields));
    q.list("IncludeItemTypes", p.includeItemTypes, ",", true);
    co_return co_await getObject(QStringLiteral("/Genres"), q.pairs);
}

QCoro::Task<Json> MediaBrowserItemsApi::getStudios(OptText userId, StudiosQuery p)
{
    // Jellyfin's "/Studios" takes no sort parameters: an asked order is applied here, over
    // the whole list, and the asked page is cut from the sorted list.
    const bool sortHere = !flavour_.isEmby() && p.sortBy && !p.sortBy->isEmpty();
    Query q;
    q.text("UserId", userId);
    if (!sortHere) {
        q.text("SortBy", p.sortBy);
        q.text("SortOrder", p.sortOrder);
        q.num("StartIndex", p.startIndex);
        q.num("Limit", p.limit);
    }
    q.flag("Recursive", true);
    q.text("Fields", fieldsValue(p.fields));
    q.list("IncludeItemTypes", p.includeItemTypes, ",", true);
    Json answer = co_await getObject(QStringLiteral("/Studios"), q.pairs);
    if (sortHere)
        sortStudioPage(answer, *p.sortBy, p.sortOrder.value_or(QString()), p.startIndex, p.limit);
    co_return answer;
}

void MediaBrowserItemsApi::sortStudioPage(Json& answer, const QString& sortBy, const QString& sortOrder,
                                          OptInt startIndex, OptInt limit)
{
    if (!answer.contains("Items") || !answer["Items"].is_array())
        return;
    Json& items = answer["Items"];
    // The first key decides; studios have little more than their names to sort by.
    const std::string key = sortBy.split(QLatin1Char(',')).first().trimmed().toStdString();
    const auto text = [&](const Json& item) {
        for (const std::string& field : {key, std::string("SortName"), std::string("Name")})
            if (item.is_object() && item.contains(field) && item[field].is_string())
                return QString::fromStdString(item[field].get<std::string>());
        return QString();
    };
    const bool descending = sortOrder.compare(QLatin1String("Descending"), Qt::CaseInsensitive) == 0;
    std::vector<Json> list(items.begin(), items.end());
    std::stable_sort(list.begin(), list.end(), [&](const Json& a, const Json& b) {
        const int c = QString::compare(text(a), text(b), Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    const auto total = static_cast<std::int64_t>(list.size());
    const std::int64_t from = std::clamp<std::int64_t>(startIndex.value_or(0), 0, total);
    const std::int64_t count = limit ? std::clamp<std::int64_t>(*limit, 0, total - from) : total - from;
    Json page = Json::array();
    for (std::int64_t i = from; i < from + count; ++i)
        page.push_back(std::move(list[static_cast<std::size_t>(i)]));
    items = std::move(page);
    answer["TotalRecordCount"] = total;
    answer["StartIndex"] = from;
}

QCoro::Task<Json> MediaBrowserItemsApi::getPersons(QString fields, int limit, QString searchTerm, OptText enableImageTypes)
{
    Query q;
    q.text("UserId", requireUserId_());
    q.text("SearchTerm", searchTerm);
    q.num("Limit", limit);
    q.text("Fields", fieldsValue(fields));
    q.text("EnableImageTypes", enableImageTypes);
    co_return co_await getObject(QStringLiteral("/Persons"), q.pairs);
}

namespace {
QueryPairs artistsQuery(const ArtistsQuery& p, const OptText& fields)
{
    Query q;
    q.text("ParentId", p.parentId);
    q.text("UserId", p.userId);
    q.text("SortBy", p.sortBy);
    q.text("SortOrder", p.sortOrder);
    q.num("StartIndex", p.startIndex);
    q.num("Limit", p.limit);
    q.flag("Recursive", p.recursive);
    q.text("Fields", fields);
    q.text("NameStartsWith", p.nameStartsWith);
    q.text("NameLessThan", p.nameLessThan);
    q.flag("IsFavorite", p.isFavorite);
    return q.pairs;
}
} // namespace

QCoro::Task<Json> MediaBrowserItemsApi::getArtists(ArtistsQuery p)
{
    co_return co_await getObject(QStringLiteral("/Artists"), artistsQuery(p, fieldsValue(p.fields)));
}

QCoro::Task<Json> MediaBrowserItemsApi::getAlbumArtists(ArtistsQuery p)
{
    co_return co_await getObject(QStringLiteral("/Artists/AlbumArtists"), artistsQuery(p, fieldsValue(p.fields)));
}

namespace {
QCoro::Task<QueryFilterValues> readFilterHalf(HttpClient& http, QString path, QueryPairs query, bool legacy)
{
    try {
        const HttpResponse r = co_await http.get(path, std::move(query));
        if (!r.data.is_object())
            co_return QueryFilterValues::empty();
        co_return legacy ? QueryFilterValues::fromLegacyJson(r.data) : QueryFilterValues::fromJson(r.data);
    } catch (...) {
    }
    co_return QueryFilterValues::empty();
}
} // namespace

QCoro::Task<QueryFilterValues> readQueryFilters(HttpClient& http, OptList itemTypes, OptText parentId, QString userId)
{
    Query q;
    q.text("UserId", userId);
    q.text("ParentId", parentId);
    q.list("IncludeItemTypes", itemTypes, ",", true);
    auto legacy = readFilterHalf(http, QStringLiteral("/Items/Filters"), q.pairs, true);
    auto modern = readFilterHalf(http, QStringLiteral("/Items/Filters2"), q.pairs, false);
    const QueryFilterValues a = co_await std::move(legacy);
    const QueryFilterValues b = co_await std::move(modern);
    co_return a.mergedWith(b);
}

QCoro::Task<QueryFilterValues> MediaBrowserItemsApi::getQueryFilters(OptList itemTypes, OptText parentId)
{
    const QString user = requireUserId_();
    co_return co_await readQueryFilters(http_, std::move(itemTypes), std::move(parentId), user);
}

QCoro::Task<Json> MediaBrowserItemsApi::getPlaylists()
{
    Query q;
    q.text("IncludeItemTypes", QStringLiteral("Playlist"));
    q.flag("Recursive", true);
    q.text("SortBy", QStringLiteral("SortName"));
    q.text("SortOrder", QStringLiteral("Ascending"));
    co_return co_await getObject(QStringLiteral("/Users/") + seg(requireUserId_()) + QStringLiteral("/Items"), q.pairs);
}

QCoro::Task<Json> MediaBrowserItemsApi::createPlaylist(QStringList itemIds, QString name)
{
    HttpResponse r;
    if (flavour_.isEmby()) {
        const QueryPairs query{{QStringLiteral("Name"), name}, {QStringLiteral("Ids"), itemIds.join(QLatin1Char(','))}};
        r = co_await http_.post(QStringLiteral("/Playlists"), query);
    } else {
        Json body = Json::object();
        body["Name"] = name.toStdString();
        Json ids = Json::array();
        for (const auto& id : itemIds)
            ids.push_back(id.toStdString());
        body["Ids"] = ids;
        body["IsPublic"] = false;
        r = co_await http_.post(QStringLiteral("/Playlists"), {}, body);
    }
    co_return requireJsonObject(r.data, "creating a playlist");
}

QCoro::Task<void> MediaBrowserItemsApi::renamePlaylist(QString playlistId, QString newName)
{
    if (flavour_.isEmby()) {
        Json item = co_await getItem(playlistId);
        item["Name"] = newName.toStdString();
        co_await http_.post(QStringLiteral("/Items/") + seg(playlistId), {}, item);
        co_return;
    }
    Json body = Json::object();
    body["Name"] = newName.toStdString();
    co_await http_.post(QStringLiteral("/Playlists/") + seg(playlistId), {}, body);
}

QCoro::Task<Json> MediaBrowserItemsApi::getPlaylistItems(QString playlistId, OptInt startIndex, OptInt limit)
{
    Query q;
    q.text("Fields", QStringLiteral("BasicSyncInfo,PrimaryImageAspectRatio,RunTimeTicks,Artists,AlbumArtist,IndexNumber,"
                                    "MediaType,PlaylistItemId,BackdropImageTags,ParentBackdropImageTags,"
                                    "ParentBackdropItemId,SeriesName,ParentIndexNumber,Genres,Chapters,Overview,"
                                    "UserData,MediaStreams,DateCreated,SortName"));
    q.text("EnableImageTypes", QStringLiteral("Primary,Backdrop,Logo,Thumb"));
    q.num("ImageTypeLimit", 1);
    q.num("StartIndex", startIndex);
    q.num("Limit", limit);
    co_return co_await getObject(QStringLiteral("/Playlists/") + seg(playlistId) + QStringLiteral("/Items"), q.pairs);
}

QCoro::Task<void> MediaBrowserItemsApi::addToPlaylist(QString playlistId, QStringList itemIds)
{
    const QueryPairs query{{QStringLiteral("Ids"), itemIds.join(QLatin1Char(','))}};
    co_await http_.post(QStringLiteral("/Playlists/") + seg(playlistId) + QStringLiteral("/Items"), query);
}

QCoro::Task<void> MediaBrowserItemsApi::removeFromPlaylist(QString playlistId, QStringList entryIds)
{
    const QueryPairs query{{QStringLiteral("EntryIds"), entryIds.join(QLatin1Char(','))}};
    co_await http_.del(QStringLiteral("/Playlists/") + seg(playlistId) + QStringLiteral("/Items"), query);
}

QCoro::Task<void> MediaBrowserItemsApi::movePlaylistItem(QString playlistId, QString entryId, int newIndex)
{
    co_await http_.post(QStringLiteral("/Playlists/") + seg(playlistId) + QStringLiteral("/Items/") + seg(entryId)
                        + QStringLiteral("/Move/") + QString::number(newIndex));
}

QCoro::Task<Json> MediaBrowserItemsApi::createCollection(QString name)
{
    const QueryPairs query{{QStringLiteral("name"), name}, {QStringLiteral("Name"), name}};
    HttpResponse r;
    bool retry = false;
    try {
        r = co_await http_.post(QStringLiteral("/Collections"), query);
    } catch (const HttpClientException& e) {
        if (!isRetryableCollectionStatus(e))
            throw;
        retry = true;
    }
    if (retry) {
        Json body = Json::object();
        body["Name"] = name.toStdString();
        r = co_await http_.post(QStringLiteral("/Collections"), query, body);
    }
    co_return r.data.is_object() ? r.data : Json::object();
}

QCoro::Task<void> MediaBrowserItemsApi::addToCollection(QString collectionId, QStringList itemIds)
{
    const QString path = QStringLiteral("/Collections/") + seg(collectionId) + QStringLiteral("/Items");
    const QString joined = itemIds.join(QLatin1Char(','));
    try {
        const QueryPairs query{{QStringLiteral("Ids"), joined}};
        co_await http_.post(path, query);
        co_return;
    } catch (const HttpClientException& e) {
        if (!isRetryableCollectionStatus(e))
            throw;
    }
    try {
        const QueryPairs query{{QStringLiteral("ids"), joined}};
        co_await http_.post(path, query);
        co_return;
    } catch (const HttpClientException& e) {
        if (!isRetryableCollectionStatus(e))
            throw;
    }
    Json body = Json::object();
    Json ids = Json::array();
    for (const auto& id : itemIds)
        ids.push_back(id.toStdString());
    body["Ids"] = ids;
    body["ids"] = joined.toStdString();
    co_await http_.post(path, {}, body);
}

QCoro::Task<void> MediaBrowserItemsApi::removeFromCollection(QString collectionId, QStringList itemIds)
{
    const QueryPairs query{{QStringLiteral("Ids"), itemIds.join(QLatin1Char(','))}};
    co_await http_.del(QStringLiteral("/Collections/") + seg(collectionId) + QStringLiteral("/Items"), query);
}

namespace {
std::optional<int> markerOf(const Json& chapter)
{
    static const char* names[] = {"chapter", "introstart", "introend", "creditsstart"};
    if (!chapter.contains("MarkerType") || chapter["MarkerType"].is_null())
        return std::nullopt;
    const Json& m = chapter["MarkerType"];
    if (m.is_number()) {
        const auto n = static_cast<long long>(m.get<double>());
        if (n >= 0 && n <= 3)
            return int(n);
        return std::nullopt;
    }
    const QString text = jsonValueText(m).trimmed().toLower();
    for (int i = 0; i < 4; ++i)
        if (text == QLatin1String(names[i]))
            return i;
    return std::nullopt;
}

std::optional<std::int64_t> ticksOf(const Json& map, const char* key)
{
    if (!map.contains(key) || map[key].is_null())
        return std::nullopt;
    if (!map[key].is_number())
        throw ResponseTypeError(std::string("\"") + key + "\" is not a number");
    return static_cast<std::int64_t>(map[key].get<double>());
}
} // namespace

QCoro::Task<std::vector<Json>> MediaBrowserItemsApi::getMediaSegments(QString itemId)
{
    if (!flavour_.isEmby()) {
        const HttpResponse r = co_await http_.get(QStringLiteral("/MediaSegments/") + seg(itemId));
        const Json body = requireJsonObject(r.data, "media segments");
        if (!body.contains("Items") || body["Items"].is_null())
            co_return std::vector<Json>{};
        if (!body["Items"].is_array())
            throw ResponseTypeError("\"Items\" is not a list");
        std::vector<Json> out;
        for (const auto& e : body["Items"]) {
            if (!e.is_object())
                throw ResponseTypeError("A segment is not a JSON object");
            out.push_back(e);
        }
        co_return out;
    }
    Json item;
    try {
        item = co_await getItem(itemId, QStringLiteral("Chapters"));
    } catch (...) {
        co_return std::vector<Json>{};
    }
    if (!item.contains("Chapters") || item["Chapters"].is_null())
        co_return std::vector<Json>{};
    if (!item["Chapters"].is_array())
        throw ResponseTypeError("\"Chapters\" is not a list");
    std::vector<std::int64_t> starts;
    std::optional<std::int64_t> introStart, introEnd, creditsStart;
    for (const auto& chapter : item["Chapters"]) {
        if (!chapter.is_object())
            continue;
        const auto start = ticksOf(chapter, "StartPositionTicks");
        if (!start)
            continue;
        starts.push_back(*start);
        const auto marker = markerOf(chapter);
        if (marker == 1 && !introStart)
            introStart = start;
        else if (marker == 2 && !introEnd)
            introEnd = start;
        else if (marker == 3 && !creditsStart)
            creditsStart = start;
    }
    if (introStart && !introEnd) {
        for (auto s : starts)
            if (s > *introStart && (!introEnd || s < *introEnd))
                introEnd = s;
    }
    std::vector<Json> out;
    const std::string id = itemId.toStdString();
    if (introStart && introEnd && *introStart < *introEnd)
        out.push_back(Json{{"Id", "emby-intro-" + id}, {"ItemId", id}, {"Type", "Intro"},
                           {"StartTicks", *introStart}, {"EndTicks", *introEnd}});
    const auto runTime = ticksOf(item, "RunTimeTicks");
    if (creditsStart && runTime && *creditsStart < *runTime)
        out.push_back(Json{{"Id", "emby-credits-" + id}, {"ItemId", id}, {"Type", "Outro"},
                           {"StartTicks", *creditsStart}, {"EndTicks", *runTime}});
    co_return out;
}

QCoro::Task<Json> MediaBrowserItemsApi::getLyrics(QString itemId)
{
    if (flavour_.isEmby())
        co_return Json{{"Lyrics", Json::array()}};
    const HttpResponse r = co_await http_.get(QStringLiteral("/Audio/") + seg(itemId) + QStringLiteral("/Lyrics"));
    co_return requireJsonObject(r.data, "lyrics");
}

QCoro::Task<std::vector<Json>> MediaBrowserItemsApi::searchRemoteSubtitles(QString itemId, QString language)
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/Items/") + seg(itemId)
                                              + QStringLiteral("/RemoteSearch/Subtitles/") + seg(language));
    if (r.data.is_null())
        co_return std::vector<Json>{};
    if (!r.data.is_array())
        throw ResponseTypeError("The subtitle search answer is not a list");
    co_return objectsOf(r.data);
}

QCoro::Task<void> MediaBrowserItemsApi::downloadRemoteSubtitle(QString itemId, QString subtitleId)
{
    co_await http_.post(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/RemoteSearch/Subtitles/")
                        + seg(subtitleId));
}

QCoro::Task<void> MediaBrowserItemsApi::deleteItem(QString itemId)
{
    co_await http_.del(QStringLiteral("/Items/") + seg(itemId));
}

} // namespace orvane
