#include "server_core/client/media_browser_admin_items_api.h"

#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

namespace {

QString itemPath(const QString& itemId)
{
    return QStringLiteral("/Items/") + pathSegment(itemId);
}

} // namespace

namespace {
const std::pair<const char*, const char*> kRemoteSearchKinds[] = {
    {"movie", "Movie"},   {"trailer", "Trailer"}, {"musicvideo", "MusicVideo"},   {"series", "Series"},
    {"boxset", "BoxSet"}, {"person", "Person"},   {"musicalbum", "MusicAlbum"}, {"musicartist", "MusicArtist"},
    {"book", "Book"},
};
} // namespace

bool MediaBrowserAdminItemsApi::isRemoteSearchKind(const QString& normalizedKind)
{
    for (const auto& entry : kRemoteSearchKinds)
        if (normalizedKind == QLatin1String(entry.second))
            return true;
    return false;
}

QString MediaBrowserAdminItemsApi::normalizedItemKind(const QString& kind) const
{
    const QString lower = kind.toLower();
    for (const auto& [key, name] : kRemoteSearchKinds)
        if (lower == QLatin1String(key))
            return QLatin1String(name);
    if (flavour_.isEmby() && lower == QLatin1String("game"))
        return QStringLiteral("Game");
    return kind;
}

std::vector<Json> MediaBrowserAdminItemsApi::resultObjects(const Json& answer) const
{
    const Json* list = nullptr;
    if (answer.is_array()) {
        list = &answer;
    } else if (answer.is_object()) {
        const auto keys = flavour_.isEmby() ? std::vector<const char*>{"Items"}
                                : std::vector<const char*>{"Items", "items", "Results", "results"};
        for (const char* key : keys) {
            if (answer.contains(key)) {
                list = &answer[key];
                break;
            }
        }
    }
    return list ? request::objectsOrEmpty(*list) : std::vector<Json>{};
}

QCoro::Task<Json> MediaBrowserAdminItemsApi::getMetadataEditor(QString itemId)
{
    const HttpResponse r = co_await http_.get(itemPath(itemId) + QStringLiteral("/MetadataEditor"));
    co_return request::objectOrEmpty(r.data);
}

QCoro::Task<void> MediaBrowserAdminItemsApi::updateItem(QString itemId, Json item)
{
    Json body = item;
    if (flavour_.isEmby() && item.is_object() && item.contains("Tags") && item["Tags"].is_array()) {
        // Emby saves tags from "TagItems".
        Json tagItems = Json::array();
        for (const Json& tag : item["Tags"]) {
            Json entry = Json::object();
            entry["Name"] = tag;
            tagItems.push_back(std::move(entry));
        }
        body["TagItems"] = std::move(tagItems);
    }
    co_await http_.post(itemPath(itemId), {}, body);
}

QCoro::Task<void> MediaBrowserAdminItemsApi::updateContentType(QString itemId, QString contentType)
{
    if (flavour_.isEmby())
        throw UnsupportedOperationError("Emby has no per-item content type");
    co_await http_.post(itemPath(itemId) + QStringLiteral("/ContentType"),
                        Query().text(QStringLiteral("ContentType"), contentType));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminItemsApi::getExternalIdInfos(QString itemId)
{
    const HttpResponse r = co_await http_.get(itemPath(itemId) + QStringLiteral("/ExternalIdInfos"));
    co_return resultObjects(r.data);
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminItemsApi::searchRemote(QString itemKind, Json searchQuery)
{
    const QString kind = normalizedItemKind(itemKind);
    // Jellyfin offers remote search only for the kinds of the table.
    if (!flavour_.isEmby() && !isRemoteSearchKind(kind))
        throw UnsupportedOperationError("Remote metadata search is not available for items of kind \""
                                        + itemKind.toStdString() + "\"");
    const HttpResponse r = co_await http_.post(QStringLiteral("/Items/RemoteSearch/") + pathSegment(kind), {}, searchQuery);
    co_return resultObjects(r.data);
}

QCoro::Task<void> MediaBrowserAdminItemsApi::applyRemoteSearchResult(QString itemId, Json searchResult, bool replaceAllImages)
{
    co_await http_.post(QStringLiteral("/Items/RemoteSearch/Apply/") + pathSegment(itemId),
                        Query().flag(flavour_.param("replaceAllImages"),
                                     replaceAllImages),
                        searchResult);
}

QCoro::Task<Json> MediaBrowserAdminItemsApi::getRemoteImages(QString itemId, ServerImageType type, RemoteImagesQuery p)
{
    Query q;
    q.text(QStringLiteral("Type"), serverImageTypeName(type))
        .num(QStringLiteral("StartIndex"), p.startIndex ? std::optional<qint64>(*p.startIndex) : std::nullopt)
        .num(QStringLiteral("Limit"), p.limit ? std::optional<qint64>(*p.limit) : std::nullopt)
        .nonEmpty(QStringLiteral("ProviderName"), p.providerName)
        .flag(QStringLiteral("IncludeAllLanguages"), p.includeAllLanguages);
    const HttpResponse r = co_await http_.get(itemPath(itemId) + QStringLiteral("/RemoteImages"), q);

    Json result = Json::object();
    if (!r.data.is_object()) {
        result["Images"] = Json::array();
        result["Providers"] = Json::array();
        result["TotalRecordCount"] = 0;
        co_return result;
    }
    Json images = Json::array();
    for (Json& image : resultObjects(Json{{"Items", r.data.contains("Images") ? r.data["Images"] : Json()}}))
        images.push_back(std::move(image));
    Json providers = Json::array();
    if (r.data.contains("Providers") && !r.data["Providers"].is_null()) {
        const Json& list = r.data["Providers"];
        if (!list.is_array() && flavour_.isEmby())
            throw ResponseTypeError("The server's image providers are not a list");
        if (list.is_array())
            for (const Json& p : list)
                if (const QString name = jsonValueText(p); !name.isEmpty())
                    providers.push_back(name.toStdString());
    }
    result["Images"] = std::move(images);
    result["Providers"] = std::move(providers);
    result["TotalRecordCount"] = r.data.contains("TotalRecordCount") && !r.data["TotalRecordCount"].is_null()
        ? r.data["TotalRecordCount"]
        : Json(0);
    co_return result;
}

QCoro::Task<void> MediaBrowserAdminItemsApi::downloadRemoteImage(QString itemId, ServerImageType type, QString imageUrl)
{
    co_await http_.post(itemPath(itemId) + QStringLiteral("/RemoteImages/Download"),
                        Query().text(QStringLiteral("Type"), serverImageTypeName(type)).text(QStringLiteral("ImageUrl"), imageUrl));
}

QCoro::Task<void> MediaBrowserAdminItemsApi::uploadItemImage(QString itemId, QByteArray image, QString contentType,
                                                             ServerImageType type)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = itemPath(itemId) + QStringLiteral("/Images/") + serverImageTypeName(type);
    request.body = image.toBase64();
    request.setHeader("Content-Type", contentType.toUtf8());
    co_await http_.fetch(std::move(request));
}

QCoro::Task<void> MediaBrowserAdminItemsApi::deleteItemImage(QString itemId, ServerImageType type, std::optional<int> imageIndex)
{
    co_await http_.del(itemPath(itemId) + QStringLiteral("/Images/") + serverImageTypeName(type),
                       Query().num(flavour_.isEmby() ? QStringLiteral("Index") : QStringLiteral("ImageIndex"),
                                   imageIndex ? std::optional<qint64>(*imageIndex) : std::nullopt));
}

QCoro::Task<void> MediaBrowserAdminItemsApi::refreshItem(QString itemId, RefreshOptions o)
{
    Query q;
    q.flag(QStringLiteral("Recursive"), o.recursive)
        .text(QStringLiteral("MetadataRefreshMode"), metadataRefreshModeServerName(o.metadataRefreshMode))
        .text(QStringLiteral("ImageRefreshMode"), metadataRefreshModeServerName(o.imageRefreshMode))
        .flag(QStringLiteral("ReplaceAllMetadata"), o.replaceAllMetadata)
        .flag(QStringLiteral("ReplaceAllImages"), o.replaceAllImages);
    if (!flavour_.isEmby())
        q.flag(QStringLiteral("RegenerateTrickplay"), o.regenerateTrickplay);
    co_await http_.post(itemPath(itemId) + QStringLiteral("/Refresh"), q);
}

} // namespace orvane
