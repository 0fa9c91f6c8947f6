// PlexItemsApi: playlists, collections, deletion, media segments, lyrics and subtitles.
#include <stdexcept>

#include "orvane_net/language_codes.h"
#include "server_plex/api/plex_items_api.h"
#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {
const QString kPendingCollection = QStringLiteral("new-collection:");
} // namespace

QCoro::Task<void> PlexItemsApi::send(QByteArray method, QString path, QueryPairs query)
{
    HttpRequestOptions o;
    o.method = std::move(method);
    o.path = std::move(path);
    o.query = std::move(query);
    co_await http_.fetch(std::move(o));
}

QCoro::Task<Json> PlexItemsApi::create(QString path, QueryPairs query)
{
    HttpRequestOptions o;
    o.method = "POST";
    o.path = std::move(path);
    o.query = std::move(query);
    const HttpResponse r = co_await http_.fetch(std::move(o));
    const Json* container = r.data.is_object() ? jsonField(r.data, "MediaContainer") : nullptr;
    std::vector<Json> created = container ? items(raw(*container, "Metadata")) : std::vector<Json>{};
    if (created.empty())
        throw StateError("The Plex server created nothing");
    co_return created.front();
}

QCoro::Task<Json> PlexItemsApi::getPlaylists()
{
    const QueryPairs params = {{QStringLiteral("smart"), QStringLiteral("0")}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/playlists"), params);
    co_return plexItemsResult(items(raw(c, "Metadata")));
}

QCoro::Task<Json> PlexItemsApi::getPlaylistItems(QString playlistId, OptInt startIndex, OptInt limit)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/playlists/") + pathSegment(playlistId) + QStringLiteral("/items"),
                                          paging(startIndex, limit));
    std::optional<std::int64_t> total;
    if (const Json* size = jsonField(c, "totalSize"); size && size->is_number())
        total = size->get<std::int64_t>();
    co_return plexItemsResult(items(raw(c, "Metadata")), startIndex.value_or(0), total);
}

QCoro::Task<Json> PlexItemsApi::createPlaylist(QStringList itemIds, QString name)
{
    QString type = QStringLiteral("video");
    if (!itemIds.isEmpty()) {
        const Json raw = co_await plexItem(itemIds.front());
        const QString plexType = jsonText(raw, "type").value_or(QString());
        if (plexType == QLatin1String("artist") || plexType == QLatin1String("album") || plexType == QLatin1String("track"))
            type = QStringLiteral("audio");
        else if (plexType == QLatin1String("photo"))
            type = QStringLiteral("photo");
    }
    QueryPairs query{{QStringLiteral("type"), type}, {QStringLiteral("title"), name}, {QStringLiteral("smart"), QStringLiteral("0")}};
    if (!itemIds.isEmpty())
        query.append({QStringLiteral("uri"), co_await itemsUri(itemIds)});
    co_return co_await create(QStringLiteral("/playlists"), query);
}

QCoro::Task<void> PlexItemsApi::renamePlaylist(QString playlistId, QString newName)
{
    const QueryPairs params = {{QStringLiteral("title"), newName}};
    co_await send("PUT", QStringLiteral("/playlists/") + pathSegment(playlistId), params);
}

QCoro::Task<void> PlexItemsApi::addToPlaylist(QString playlistId, QStringList itemIds)
{
    const QString uri = co_await itemsUri(itemIds);
    const QueryPairs params = {{QStringLiteral("uri"), uri}};
    co_await send("PUT", QStringLiteral("/playlists/") + pathSegment(playlistId) + QStringLiteral("/items"), params);
}

QCoro::Task<void> PlexItemsApi::removeFromPlaylist(QString playlistId, QStringList entryIds)
{
    for (const QString& entry : entryIds)
        co_await send("DELETE", QStringLiteral("/playlists/") + pathSegment(playlistId) + QStringLiteral("/items/") + pathSegment(entry));
}

QCoro::Task<void> PlexItemsApi::movePlaylistItem(QString playlistId, QString entryId, int newIndex)
{
    const Json all = co_await getPlaylistItems(playlistId);
    QStringList others;
    for (const Json& e : all["Items"])
        if (const Json* id = jsonField(e, "PlaylistItemId"); id && textForm(id) != entryId)
            others << textForm(id);
    if (newIndex > others.size() || newIndex < 0)
        throw std::out_of_range("Playlist position out of range");
    QueryPairs query;
    if (newIndex > 0)
        query.append({QStringLiteral("after"), others[newIndex - 1]});
    co_await send("PUT", QStringLiteral("/playlists/") + pathSegment(playlistId) + QStringLiteral("/items/") + pathSegment(entryId) + QStringLiteral("/move"),
                  query);
}

QCoro::Task<void> PlexItemsApi::deletePlaylist(QString playlistId)
{
    co_await send("DELETE", QStringLiteral("/playlists/") + pathSegment(playlistId));
}

QCoro::Task<Json> PlexItemsApi::createCollection(QString name)
{
    co_return Json{{"Id", s(kPendingCollection + name)}};
}

QCoro::Task<void> PlexItemsApi::addToCollection(QString collectionId, QStringList itemIds)
{
    if (!collectionId.startsWith(kPendingCollection)) {
        const QString uri = co_await itemsUri(itemIds);
        const QueryPairs params = {{QStringLiteral("uri"), uri}};
        co_await send("PUT", QStringLiteral("/library/collections/") + pathSegment(collectionId) + QStringLiteral("/items"),
                      params);
        co_return;
    }
    if (itemIds.isEmpty())
        throw std::invalid_argument("A new collection needs at least one item");
    const Json raw = co_await plexItem(itemIds.front());
    const Json item = plexItemToJellyfin(raw);
    const auto number = typeNumber(jsonText(item, "Type").value_or(QString()));
    QueryPairs query;
    query.append({QStringLiteral("type"), number ? QString::number(*number) : QString()});
    query.append({QStringLiteral("title"), collectionId.mid(kPendingCollection.size())});
    query.append({QStringLiteral("smart"), QStringLiteral("0")});
    query.append({QStringLiteral("sectionId"), textForm(raw, "librarySectionID")});
    query.append({QStringLiteral("uri"), co_await itemsUri(itemIds)});
    co_await create(QStringLiteral("/library/collections"), query);
}

QCoro::Task<void> PlexItemsApi::removeFromCollection(QString collectionId, QStringList itemIds)
{
    for (const QString& item : itemIds)
        co_await send("DELETE", QStringLiteral("/library/collections/") + pathSegment(collectionId) + QStringLiteral("/items/") + pathSegment(item));
}

QCoro::Task<void> PlexItemsApi::deleteItem(QString itemId)
{
    const Json raw = co_await plexItem(itemId);
    const QString type = jsonText(raw, "type").value_or(QString());
    if (type == QLatin1String("playlist"))
        co_await deletePlaylist(itemId);
    else if (type == QLatin1String("collection"))
        co_await send("DELETE", QStringLiteral("/library/collections/") + pathSegment(itemId));
    else
        co_await send("DELETE", QStringLiteral("/library/metadata/") + pathSegment(itemId));
}

QCoro::Task<std::vector<Json>> PlexItemsApi::getMediaSegments(QString itemId)
{
    std::vector<Json> segments;
    if (plexPartOf(itemId))
        co_return segments;
    const QueryPairs params = {{QStringLiteral("includeMarkers"), QStringLiteral("1")}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId), params);
    const auto entry = first(c, "Metadata");
    if (!entry)
        co_return segments;
    for (const Json& marker : maps(*entry, "Marker", false)) {
        const QString type = jsonText(marker, "type").value_or(QString());
        const char* mapped = type == QLatin1String("intro") ? "Intro"
            : type == QLatin1String("credits")              ? "Outro"
            : type == QLatin1String("commercial")           ? "Commercial"
                                                            : nullptr;
        const auto start = jsonInt(marker, "startTimeOffset");
        const auto end = jsonInt(marker, "endTimeOffset");
        if (!mapped || !start || !end)
            continue;
        Json segment = Json::object();
        segment["Id"] = s(itemId + QLatin1Char('-') + type + QLatin1Char('-') + QString::number(*start));
        segment["ItemId"] = s(itemId);
        segment["Type"] = mapped;
        segment["StartTicks"] = *start * 10000;
        segment["EndTicks"] = *end * 10000;
        segments.push_back(std::move(segment));
    }
    co_return segments;
}

QCoro::Task<Json> PlexItemsApi::getLyrics(QString itemId)
{
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId));
    std::optional<Json> lyricsStream;
    for (const Json& m : maps(c, "Metadata", false)) {
        for (const Json& media : maps(m, "Media", false))
            for (const Json& part : maps(media, "Part", false))
                for (const Json& st : maps(part, "Stream", false))
                    if (!lyricsStream && numberEquals(st, "streamType", 4))
                        lyricsStream = st;
    }
    Json lines = Json::array();
    if (lyricsStream) {
        const Json lc = co_await plexContainer(http_, textForm(*lyricsStream, "key"));
        if (const auto lyrics = first(lc, "Lyrics")) {
            const bool timed = jsonFlag(*lyrics, "timed");
            for (const Json& line : maps(*lyrics, "Line", false)) {
                Json l = Json::object();
                if (timed)
                    l["Start"] = jsonIntRule(line, "startOffset").value_or(0) * 10000;
                QString text;
                for (const Json& span : maps(line, "Span", false))
                    text += jsonText(span, "text").value_or(QString());
                l["Text"] = s(text);
                lines.push_back(std::move(l));
            }
        }
    }
    co_return Json{{"Lyrics", std::move(lines)}};
}

QCoro::Task<std::vector<Json>> PlexItemsApi::searchRemoteSubtitles(QString itemId, QString language)
{
    const QString twoLetter = iso3ToTwoLetter(language);
    const QueryPairs params = {{QStringLiteral("language"), twoLetter.isEmpty() ? language : twoLetter}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId) + QStringLiteral("/subtitles"),
                                          params);
    std::vector<Json> out;
    for (const Json& st : maps(c, "Stream", false)) {
        Json e = Json::object();
        e["Id"] = s(textForm(st, "id"));
        auto copy = [&](const char* from, const char* to) {
            if (has(st, from))
                e[to] = raw(st, from);
        };
        copy("title", "Name");
        copy("languageCode", "ThreeLetterISOLanguageName");
        copy("providerTitle", "ProviderName");
        copy("format", "Format");
        e["HearingImpaired"] = jsonFlag(st, "hearingImpaired");
        out.push_back(std::move(e));
    }
    co_return out;
}

QCoro::Task<void> PlexItemsApi::downloadRemoteSubtitle(QString itemId, QString subtitleId)
{
    const QueryPairs params = {{QStringLiteral("key"), QStringLiteral("/library/streams/") + subtitleId}};
    co_await send("PUT", QStringLiteral("/library/metadata/") + pathSegment(itemId) + QStringLiteral("/subtitles"), params);
}

} // namespace orvane
