#include "server_core/client/media_browser_admin_library_api.h"

#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

namespace {

std::optional<QString> folderText(const Json& json, const char* key)
{
    if (!json.contains(key) || json[key].is_null())
        return std::nullopt;
    if (!json[key].is_string())
        throw ResponseTypeError(std::string("Library: \"") + key + "\" is not text");
    return QString::fromStdString(json[key].get<std::string>());
}

std::optional<QString> nonEmptyText(const Json& json, const char* key)
{
    if (json.contains(key) && json[key].is_string() && !json[key].get<std::string>().empty())
        return QString::fromStdString(json[key].get<std::string>());
    return std::nullopt;
}

} // namespace

VirtualFolderInfo VirtualFolderInfo::fromJson(const Json& json)
{
    if (!json.is_object())
        throw ResponseTypeError("A library entry is not a JSON object");
    VirtualFolderInfo f;
    f.name = folderText(json, "Name").value_or(QString());
    f.collectionType = folderText(json, "CollectionType");
    f.itemId = nonEmptyText(json, "ItemId").value_or(nonEmptyText(json, "Id").value_or(QString()));
    if (json.contains("Locations") && json["Locations"].is_array()) {
        for (const Json& l : json["Locations"]) {
            if (!l.is_string())
                throw ResponseTypeError("Library: a location is not text");
            f.locations << QString::fromStdString(l.get<std::string>());
        }
    }
    if (json.contains("LibraryOptions") && !json["LibraryOptions"].is_null()) {
        if (!json["LibraryOptions"].is_object())
            throw ResponseTypeError("Library: \"LibraryOptions\" is not an object");
        f.libraryOptions = json["LibraryOptions"];
    }
    return f;
}

Json AdminLibraryApi::libraryOptionsWithPaths(const Json& options, const QStringList& paths)
{
    Json copy = options.is_object() ? options : Json::object();
    if (paths.isEmpty())
        return copy;
    Json infos = Json::array();
    for (const QString& p : paths)
        infos.push_back(Json{{"Path", p.toStdString()}});
    copy["PathInfos"] = std::move(infos);
    return copy;
}

QCoro::Task<std::vector<VirtualFolderInfo>> MediaBrowserAdminLibraryApi::getVirtualFolders()
{
    std::vector<Json> entries;
    if (flavour_.isEmby()) {
        const HttpResponse r = co_await http_.get(QStringLiteral("/Library/VirtualFolders/Query"));
        entries = request::requireObjectArrayAt(r.data, "Items", "the library query");
    } else {
        const HttpResponse r = co_await http_.get(QStringLiteral("/Library/VirtualFolders"));
        entries = request::requireObjectArray(r.data, "the library list");
    }
    std::vector<VirtualFolderInfo> out;
    for (const Json& e : entries)
        out.push_back(VirtualFolderInfo::fromJson(e));
    co_return out;
}

QCoro::Task<std::vector<VirtualFolderInfo>> MediaBrowserAdminLibraryApi::getMediaFolders()
{
    std::vector<VirtualFolderInfo> out;
    if (!flavour_.isEmby()) {
        const HttpResponse r = co_await http_.get(QStringLiteral("/Library/MediaFolders"),
                                                  Query().flag(QStringLiteral("isHidden"), false));
        for (const Json& e : request::requireObjectArrayAt(r.data, "Items", "the media folder list"))
            out.push_back(VirtualFolderInfo::fromJson(e));
        co_return out;
    }
    const HttpResponse r = co_await http_.get(QStringLiteral("/Library/SelectableMediaFolders"));
    for (const Json& e : request::requireObjectArray(r.data, "the media folder list")) {
        if (e.contains("IsUserAccessConfigurable") && e["IsUserAccessConfigurable"] == false)
            continue;
        VirtualFolderInfo f;
        f.name = e.contains("Name") && !e["Name"].is_null() ? jsonValueText(e["Name"]) : QString();
        if (e.contains("Guid") && !e["Guid"].is_null())
            f.itemId = jsonValueText(e["Guid"]);
        else if (e.contains("Id") && !e["Id"].is_null())
            f.itemId = jsonValueText(e["Id"]);
        out.push_back(std::move(f));
    }
    co_return out;
}

QCoro::Task<Json> MediaBrowserAdminLibraryApi::getAvailableLibraryOptions(std::optional<QString> libraryContentType)
{
    Query q;
    q.nonEmpty(flavour_.param("libraryContentType"), libraryContentType)
        .flag(flavour_.param("isNewLibrary"), false);
    const HttpResponse r = co_await http_.get(QStringLiteral("/Libraries/AvailableOptions"), q);
    co_return request::requireObject(r.data, "the library options request");
}

QCoro::Task<void> MediaBrowserAdminLibraryApi::addVirtualFolder(std::optional<QString> collectionType, Json libraryOptions,
                                                                QString name, QStringList paths)
{
    Query q;
    q.text(QStringLiteral("name"), name)
        .text(QStringLiteral("collectionType"), collectionType)
        .flag(QStringLiteral("refreshLibrary"), true);
    Json body = Json::object();
    body["LibraryOptions"] = libraryOptionsWithPaths(libraryOptions, paths);
    co_await http_.post(QStringLiteral("/Library/VirtualFolders"), q, body);
}

QCoro::Task<void> MediaBrowserAdminLibraryApi::renameVirtualFolder(QString name, QString newName, QString libraryId)
{
    Query q;
    q.text(QStringLiteral("name"), name).text(QStringLiteral("newName"), newName);
    if (flavour_.isEmby())
        q.text(QStringLiteral("Id"), libraryId);
    q.flag(QStringLiteral("refreshLibrary"), true);
    co_await http_.post(QStringLiteral("/Library/VirtualFolders/Name"), q);
}

QCoro::Task<void> MediaBrowserAdminLibraryApi::removeVirtualFolder(QString name, QString libraryId)
{
    Query q;
    q.text(QStringLiteral("name"), name);
    if (flavour_.isEmby())
        q.text(QStringLiteral("Id"), libraryId);
    q.flag(QStringLiteral("refreshLibrary"), true);
    co_await http_.del(QStringLiteral("/Library/VirtualFolders"), q);
}

QCoro::Task<void> MediaBrowserAdminLibraryApi::addMediaPath(QString libraryName, QString path, QString libraryId)
{
    Json body = Json::object();
    body["Name"] = libraryName.toStdString();
    if (flavour_.isEmby()) {
        body["PathInfo"] = Json::object();
        body["PathInfo"]["Path"] = path.toStdString();
        body["Id"] = libraryId.toStdString();
    } else {
        body["Path"] = path.toStdString();
    }
    co_await http_.post(QStringLiteral("/Library/VirtualFolders/Paths"), Query().flag(QStringLiteral("refreshLibrary"), true),
                        body);
}

QCoro::Task<void> MediaBrowserAdminLibraryApi::removeMediaPath(QString libraryName, QString path, QString libraryId)
{
    Query q;
    q.text(QStringLiteral("name"), libraryName).text(QStringLiteral("path"), path);
    if (flavour_.isEmby())
        q.text(QStringLiteral("Id"), libraryId);
    q.flag(QStringLiteral("refreshLibrary"), true);
    co_await http_.del(QStringLiteral("/Library/VirtualFolders/Paths"), q);
}

QCoro::Task<void> MediaBrowserAdminLibraryApi::updateLibraryOptions(QString libraryId, Json options)
{
    Json body = Json::object();
    body["Id"] = libraryId.toStdString();
    body["LibraryOptions"] = options;
    co_await http_.post(QStringLiteral("/Library/VirtualFolders/LibraryOptions"), {}, body);
}

QCoro::Task<void> MediaBrowserAdminLibraryApi::refreshLibrary()
{
    co_await http_.post(QStringLiteral("/Library/Refresh"));
}

} // namespace orvane
