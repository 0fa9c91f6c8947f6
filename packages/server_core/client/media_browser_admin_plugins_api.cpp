#include "server_core/client/media_browser_admin_plugins_api.h"

#include <QRegularExpression>

#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

namespace {

std::optional<QString> optionalTextOf(const Json& json, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (json.contains(key) && !json[key].is_null())
            return jsonValueText(json[key]);
    return std::nullopt;
}

QString textOf(const Json& json, std::initializer_list<const char*> keys)
{
    return optionalTextOf(json, keys).value_or(QString());
}

void requireObjectEntry(const Json& json, const char* what)
{
    if (!json.is_object())
        throw ResponseTypeError(std::string("A ") + what + " entry is not a JSON object");
}

} // namespace

PluginStatus pluginStatusFromString(const std::optional<QString>& text)
{
    if (!text)
        return PluginStatus::active;
    static const std::pair<const char*, PluginStatus> table[] = {
        {"Active", PluginStatus::active},           {"Restart", PluginStatus::restart},
        {"Disabled", PluginStatus::disabled},       {"NotSupported", PluginStatus::notSupported},
        {"Malfunctioned", PluginStatus::malfunctioned}, {"Superseded", PluginStatus::superseded},
        {"Superceded", PluginStatus::superseded},   {"Deleted", PluginStatus::deleted},
    };
    for (const auto& [name, status] : table)
        if (*text == QLatin1String(name))
            return status;
    return PluginStatus::active;
}

PluginInfo PluginInfo::fromJson(const Json& json)
{
    requireObjectEntry(json, "plug-in");
    PluginInfo p;
    p.name = textOf(json, {"Name"});
    p.version = textOf(json, {"Version"});
    p.description = textOf(json, {"Description"});
    p.id = textOf(json, {"Id"});
    p.canUninstall = json.contains("CanUninstall") && json["CanUninstall"].is_boolean() && json["CanUninstall"].get<bool>();
    p.imageTag = optionalTextOf(json, {"ImageTag"});
    if (json.contains("HasImage") && json["HasImage"].is_boolean())
        p.hasImage = json["HasImage"].get<bool>();
    else
        p.hasImage = p.imageTag.has_value();
    p.status = pluginStatusFromString(optionalTextOf(json, {"Status"}));
    return p;
}

VersionInfo VersionInfo::fromJson(const Json& json)
{
    requireObjectEntry(json, "package version");
    VersionInfo v;
    v.version = textOf(json, {"version", "versionStr"});
    v.changelog = optionalTextOf(json, {"changelog", "description"});
    v.timestamp = optionalTextOf(json, {"timestamp"});
    v.repositoryName = textOf(json, {"repositoryName"});
    v.repositoryUrl = textOf(json, {"repositoryUrl"});
    v.classification = optionalTextOf(json, {"classification"});
    return v;
}

PackageInfo PackageInfo::fromJson(const Json& json)
{
    requireObjectEntry(json, "package");
    PackageInfo p;
    p.name = textOf(json, {"name"});
    p.description = textOf(json, {"description", "shortDescription"});
    p.overview = textOf(json, {"overview"});
    p.owner = textOf(json, {"owner"});
    p.category = textOf(json, {"category"});
    p.guid = textOf(json, {"guid"}).toLower();
    if (json.contains("versions") && json["versions"].is_array())
        for (const Json& v : json["versions"])
            p.versions.push_back(VersionInfo::fromJson(v));
    p.imageUrl = optionalTextOf(json, {"imageUrl", "thumbImage"});
    return p;
}

RepositoryInfo RepositoryInfo::fromJson(const Json& json)
{
    requireObjectEntry(json, "repository");
    RepositoryInfo r;
    r.name = textOf(json, {"Name"});
    r.url = textOf(json, {"Url"});
    r.enabled = !(json.contains("Enabled") && json["Enabled"].is_boolean()) || json["Enabled"].get<bool>();
    return r;
}

Json RepositoryInfo::toJson() const
{
    Json j = Json::object();
    j["Name"] = name.toStdString();
    j["Url"] = url.toStdString();
    j["Enabled"] = enabled;
    return j;
}

QStringList AdminPluginsApi::pluginVersionCandidates(const QString& version)
{
    const QString trimmed = version.trimmed();
    QStringList out{trimmed.isEmpty() ? version : trimmed};
    static const QRegularExpression numeric(QStringLiteral("^\\d+(?:\\.\\d+){1,3}"));
    const auto match = numeric.match(trimmed);
    if (match.hasMatch() && !out.contains(match.captured(0)))
        out << match.captured(0);
    return out;
}

QCoro::Task<std::vector<PluginInfo>> MediaBrowserAdminPluginsApi::getInstalledPlugins()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/Plugins"));
    if (!r.data.is_array())
        throw ResponseTypeError("The server's plug-in list is not a JSON array");
    std::vector<PluginInfo> out;
    for (const Json& e : r.data)
        out.push_back(PluginInfo::fromJson(e));
    co_return out;
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminPluginsApi::getConfigurationPages()
{
    Query q;
    if (flavour_.isEmby())
        q.text(QStringLiteral("PageType"), QStringLiteral("PluginConfiguration"));
    const HttpResponse r = co_await http_.get(QStringLiteral("/web/ConfigurationPages"), q);
    if (!r.data.is_array())
        throw ResponseTypeError("The server's configuration pages are not a JSON array");
    co_return request::objectsOrEmpty(r.data);
}

QCoro::Task<std::vector<PackageInfo>> MediaBrowserAdminPluginsApi::getAvailablePackages()
{
    Query q;
    if (flavour_.isEmby())
        q.text(QStringLiteral("TargetSystems"), QStringLiteral("Server"))
            .flag(QStringLiteral("IsAdult"), false)
            .text(QStringLiteral("PackageType"), QStringLiteral("UserInstalled"));
    const HttpResponse r = co_await http_.get(QStringLiteral("/Packages"), q);
    if (!r.data.is_array())
        throw ResponseTypeError("The server's package catalogue is not a JSON array");
    std::vector<PackageInfo> out;
    for (const Json& e : r.data)
        out.push_back(PackageInfo::fromJson(e));
    co_return out;
}

QCoro::Task<void> MediaBrowserAdminPluginsApi::installPackage(QString packageName, QString assemblyGuid,
                                                              std::optional<QString> repositoryUrl,
                                                              std::optional<QString> updateClass, QString version)
{
    Query q;
    if (flavour_.isEmby())
        q.text(QStringLiteral("AssemblyGuid"), assemblyGuid)
            .text(QStringLiteral("Version"), version)
            .text(QStringLiteral("UpdateClass"), updateClass);
    else
        q.text(QStringLiteral("assemblyGuid"), assemblyGuid)
            .text(QStringLiteral("version"), version)
            .text(QStringLiteral("repositoryUrl"), repositoryUrl);
    co_await http_.post(QStringLiteral("/Packages/Installed/") + pathSegment(packageName), q);
}

QCoro::Task<void> MediaBrowserAdminPluginsApi::withVersionFallback(QByteArray method, QString pluginId, QString version,
                                                                   QString action)
{
    const QString base = QStringLiteral("/Plugins/") + pathSegment(pluginId) + QLatin1Char('/');
    std::exception_ptr lastNotFound;
    for (const QString& candidate : pluginVersionCandidates(version)) {
        HttpRequestOptions request;
        request.method = method;
        request.path = base + pathSegment(candidate) + (action.isEmpty() ? QString() : QLatin1Char('/') + action);
        try {
            co_await http_.fetch(std::move(request));
            co_return;
        } catch (const HttpClientException& e) {
            if (!e.response() || e.response()->status != 404)
                throw;
            lastNotFound = std::current_exception();
        }
    }
    std::rethrow_exception(lastNotFound);
}

QCoro::Task<void> MediaBrowserAdminPluginsApi::enablePlugin(QString pluginId, QString version)
{
    if (flavour_.isEmby())
        throw UnsupportedOperationError("Emby plugins cannot be enabled or disabled");
    co_await withVersionFallback(QByteArrayLiteral("POST"), pluginId, version, QStringLiteral("Enable"));
}

QCoro::Task<void> MediaBrowserAdminPluginsApi::disablePlugin(QString pluginId, QString version)
{
    if (flavour_.isEmby())
        throw UnsupportedOperationError("Emby plugins cannot be enabled or disabled");
    co_await withVersionFallback(QByteArrayLiteral("POST"), pluginId, version, QStringLiteral("Disable"));
}

QCoro::Task<void> MediaBrowserAdminPluginsApi::uninstallPlugin(QString pluginId, QString version)
{
    if (flavour_.isEmby())
        co_await http_.post(QStringLiteral("/Plugins/") + pathSegment(pluginId) + QStringLiteral("/Delete"));
    else
        co_await withVersionFallback(QByteArrayLiteral("DELETE"), pluginId, version, QString());
}

QCoro::Task<std::vector<RepositoryInfo>> MediaBrowserAdminPluginsApi::getRepositories()
{
    if (flavour_.isEmby())
        co_return std::vector<RepositoryInfo>{};
    const HttpResponse r = co_await http_.get(QStringLiteral("/Repositories"));
    if (!r.data.is_array())
        throw ResponseTypeError("The server's repository list is not a JSON array");
    std::vector<RepositoryInfo> out;
    for (const Json& e : r.data)
        out.push_back(RepositoryInfo::fromJson(e));
    co_return out;
}

QCoro::Task<void> MediaBrowserAdminPluginsApi::setRepositories(std::vector<RepositoryInfo> repositories)
{
    if (flavour_.isEmby())
        throw UnsupportedOperationError("Emby has no plugin repositories");
    Json body = Json::array();
    for (const RepositoryInfo& r : repositories)
        body.push_back(r.toJson());
    co_await http_.post(QStringLiteral("/Repositories"), {}, body);
}

} // namespace orvane
