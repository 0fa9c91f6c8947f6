#include "server_core/client/media_browser_admin_environment_api.h"

#include "orvane_net/server_date.h"
#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

namespace {

std::optional<QString> deviceText(const Json& json, const char* key)
{
    if (!json.contains(key) || json[key].is_null())
        return std::nullopt;
    if (!json[key].is_string())
        throw ResponseTypeError(std::string("Device: \"") + key + "\" is not text");
    return QString::fromStdString(json[key].get<std::string>());
}

} // namespace

DeviceInfoDto DeviceInfoDto::fromJson(const Json& json)
{
    if (!json.is_object())
        throw ResponseTypeError("A device entry is not a JSON object");
    DeviceInfoDto d;
    d.id = deviceText(json, "Id").value_or(QString());
    d.name = deviceText(json, "Name");
    d.customName = deviceText(json, "CustomName");
    d.appName = deviceText(json, "AppName");
    d.appVersion = deviceText(json, "AppVersion");
    d.lastUserName = deviceText(json, "LastUserName");
    if (json.contains("DateLastActivity"))
        d.dateLastActivity = parseServerDate(json["DateLastActivity"]);
    d.reportedDeviceId = deviceText(json, "ReportedDeviceId");
    return d;
}

Json DeviceOptionsDto::toJson() const
{
    return Json{{"CustomName", customName ? Json(customName->toStdString()) : Json()}};
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminEnvironmentApi::getDrives()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/Environment/Drives"));
    co_return request::requireObjectArray(r.data, "the drives request");
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminEnvironmentApi::getDirectoryContents(QString path, bool includeFiles)
{
    Query q;
    q.text(flavour_.param("path"), path)
        .flag(flavour_.param("includeFiles"), includeFiles)
        .flag(flavour_.param("includeDirectories"), true);
    const HttpResponse r = co_await http_.get(QStringLiteral("/Environment/DirectoryContents"), q);
    co_return request::requireObjectArray(r.data, "the directory request");
}

QCoro::Task<std::optional<QString>> MediaBrowserAdminEnvironmentApi::getParentPath(QString path)
{
    HttpRequestOptions request;
    request.path = QStringLiteral("/Environment/ParentPath");
    request.addQuery(flavour_.param("path"), path);
    if (flavour_.isEmby())
        request.responseType = ResponseType::text;
    const HttpResponse r = co_await http_.fetch(std::move(request));
    if (flavour_.isEmby()) {
        const QString text = request::bodyText(r);
        co_return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (r.data.is_null())
        co_return std::nullopt;
    if (!r.data.is_string())
        throw ResponseTypeError("The server's parent path is not text");
    co_return QString::fromStdString(r.data.get<std::string>());
}

QCoro::Task<void> MediaBrowserAdminEnvironmentApi::validatePath(QString path, std::optional<bool> isFile, bool validateWritable)
{
    // The two servers spell the writability key differently on the wire.
    Json body = Json::object();
    body[flavour_.pick("ValidateWritable", "ValidateWriteable")] = validateWritable;
    body["Path"] = path.toStdString();
    if (isFile)
        body["IsFile"] = *isFile;
    co_await http_.post(QStringLiteral("/Environment/ValidatePath"), {}, body);
}

QCoro::Task<std::vector<DeviceInfoDto>> MediaBrowserAdminDevicesApi::getDevices()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/Devices"));
    if (!r.data.is_object())
        throw ResponseTypeError("The server's device list is not a JSON object");
    if (!r.data.contains("Items") && flavour_.isEmby())
        co_return std::vector<DeviceInfoDto>{};
    if (!r.data.contains("Items") || !r.data["Items"].is_array())
        throw ResponseTypeError("The server's device list has no \"Items\" array");
    std::vector<DeviceInfoDto> devices;
    for (const Json& entry : r.data["Items"])
        devices.push_back(DeviceInfoDto::fromJson(entry));
    co_return devices;
}

QCoro::Task<void> MediaBrowserAdminDevicesApi::deleteDevice(QString deviceId)
{
    co_await http_.del(QStringLiteral("/Devices"), Query().text(flavour_.param("id"), deviceId));
}

QCoro::Task<void> MediaBrowserAdminDevicesApi::updateDeviceOptions(QString deviceId, DeviceOptionsDto options)
{
    const Json body = options.toJson();
    co_await http_.post(QStringLiteral("/Devices/Options"),
                        Query().text(flavour_.param("id"), deviceId), body);
}

} // namespace orvane
