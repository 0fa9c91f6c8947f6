#include "server_plex/api/plex_admin_items_api.h"

#include "server_plex/api/plex_apis.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

namespace {

struct ArtworkKind {
    QString list;
    QString pick;
};

std::optional<ArtworkKind> artworkOf(ServerImageType type)
{
    switch (type) {
    case ServerImageType::primary: return ArtworkKind{QStringLiteral("posters"), QStringLiteral("poster")};
    case ServerImageType::backdrop: return ArtworkKind{QStringLiteral("arts"), QStringLiteral("art")};
    case ServerImageType::logo: return ArtworkKind{QStringLiteral("clearLogos"), QStringLiteral("clearLogo")};
    default: return std::nullopt;
    }
}

ArtworkKind requireArtwork(ServerImageType type)
{
    const auto kind = artworkOf(type);
    if (!kind)
        throw UnsupportedOperationError(s(QStringLiteral("Plex doesn't keep ") + enumName(type) + QStringLiteral(" artwork")));
    return *kind;
}

[[noreturn]] void noEditor()
{
    throw UnsupportedOperationError("Plex metadata can't be edited here yet");
}

} // namespace

QCoro::Task<void> PlexAdminItemsApi::send(QByteArray method, QString path, QueryPairs query)
{
    HttpRequestOptions o;
    o.method = std::move(method);
    o.path = std::move(path);
    o.query = std::move(query);
    co_await http_.fetch(std::move(o));
}

QCoro::Task<Json> PlexAdminItemsApi::getRemoteImages(QString itemId, ServerImageType type, RemoteImagesQuery)
{
    const auto kind = artworkOf(type);
    if (!kind)
        co_return Json{{"Images", Json::array()}, {"TotalRecordCount", 0}};
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(itemId) + QLatin1Char('/') + kind->list);
    Json images = Json::array();
    for (const Json& e : maps(c, "Metadata", false)) {
        const auto key = jsonText(e, "ratingKey");
        if (!key)
            continue;
        Json image = Json::object();
        image["Url"] = s(*key);
        image["ThumbnailUrl"] = s(images_.image(jsonText(e, "thumb"),
                                                QStringLiteral("/library/metadata/") + pathSegment(itemId) + QStringLiteral("/thumb"), 300));
        if (has(e, "provider"))
            image["ProviderName"] = raw(e, "provider");
        image["Type"] = s(serverImageTypeName(type));
        images.push_back(std::move(image));
    }
    const auto count = images.size();
    co_return Json{{"Images", std::move(images)}, {"TotalRecordCount", count}};
}

QCoro::Task<void> PlexAdminItemsApi::downloadRemoteImage(QString itemId, ServerImageType type, QString url)
{
    const ArtworkKind kind = requireArtwork(type);
    const QueryPairs params = {{QStringLiteral("url"), url}};
    co_await send("PUT", QStringLiteral("/library/metadata/") + pathSegment(itemId) + QLatin1Char('/') + kind.pick, params);
}

QCoro::Task<void> PlexAdminItemsApi::uploadItemImage(QString itemId, QByteArray bytes, QString mimeType, ServerImageType type)
{
    const ArtworkKind kind = requireArtwork(type);
    HttpRequestOptions o;
    o.method = "POST";
    o.path = QStringLiteral("/library/metadata/") + pathSegment(itemId) + QLatin1Char('/') + kind.list;
    o.setHeader("Content-Type", mimeType.toUtf8());
    o.setHeader("content-length", QByteArray::number(bytes.size()));
    o.body = std::move(bytes);
    co_await http_.fetch(std::move(o));
}

QCoro::Task<void> PlexAdminItemsApi::deleteItemImage(QString, ServerImageType, std::optional<int>)
{
    throw UnsupportedOperationError("Plex can't delete artwork, only pick another");
    co_return;
}

QCoro::Task<void> PlexAdminItemsApi::refreshItem(QString itemId, RefreshOptions options)
{
    QueryPairs query;
    if (options.replaceAllMetadata.value_or(false) || options.metadataRefreshMode == MetadataRefreshMode::fullRefresh)
        query.append({QStringLiteral("force"), QStringLiteral("1")});
    co_await send("PUT", QStringLiteral("/library/metadata/") + pathSegment(itemId) + QStringLiteral("/refresh"), query);
}

QCoro::Task<std::vector<Json>> PlexAdminItemsApi::searchRemote(QString, Json searchQuery)
{
    const Json* infoValue = jsonObject(searchQuery, "SearchInfo");
    const Json info = infoValue ? *infoValue : Json::object();
    QueryPairs query{{QStringLiteral("manual"), QStringLiteral("1")}};
    if (has(info, "Name"))
        query.append({QStringLiteral("title"), textForm(info, "Name")});
    if (has(info, "Year"))
        query.append({QStringLiteral("year"), textForm(info, "Year")});
    const Json c = co_await plexContainer(
        http_, QStringLiteral("/library/metadata/") + pathSegment(textForm(searchQuery, "ItemId")) + QStringLiteral("/matches"), query);
    std::vector<Json> results;
    for (const Json& e : maps(c, "SearchResult", false)) {
        const auto guid = jsonText(e, "guid");
        if (!guid)
            continue;
        Json r = Json::object();
        auto copy = [&](const char* from, const char* to) {
            if (has(e, from))
                r[to] = raw(e, from);
        };
        copy("name", "Name");
        copy("year", "ProductionYear");
        copy("summary", "Overview");
        copy("thumb", "ImageUrl");
        r["SearchProviderName"] = "Plex";
        r["PlexGuid"] = s(*guid);
        results.push_back(std::move(r));
    }
    co_return results;
}

QCoro::Task<void> PlexAdminItemsApi::applyRemoteSearchResult(QString itemId, Json result, bool)
{
    QueryPairs query{{QStringLiteral("guid"), textForm(result, "PlexGuid")}};
    if (has(result, "Name"))
        query.append({QStringLiteral("name"), textForm(result, "Name")});
    if (has(result, "ProductionYear"))
        query.append({QStringLiteral("year"), textForm(result, "ProductionYear")});
    co_await send("PUT", QStringLiteral("/library/metadata/") + pathSegment(itemId) + QStringLiteral("/match"), query);
}

QCoro::Task<std::vector<Json>> PlexAdminItemsApi::getExternalIdInfos(QString)
{
    co_return std::vector<Json>{};
}

QCoro::Task<Json> PlexAdminItemsApi::getMetadataEditor(QString)
{
    noEditor();
    co_return Json{};
}

QCoro::Task<void> PlexAdminItemsApi::updateItem(QString, Json)
{
    noEditor();
    co_return;
}

QCoro::Task<void> PlexAdminItemsApi::updateContentType(QString, QString)
{
    noEditor();
    co_return;
}

} // namespace orvane
