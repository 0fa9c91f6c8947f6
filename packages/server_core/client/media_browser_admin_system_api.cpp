#include "server_core/client/media_browser_admin_system_api.h"

#include <cmath>

#include "orvane_net/server_date.h"
#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane {

using request::Query;

namespace {

std::string lowerFirst(std::string key)
{
    if (!key.empty())
        key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
    return key;
}

const Json* at(const Json& json, const std::string& key)
{
    if (!json.is_object())
        return nullptr;
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

qint64 spaceValue(const Json& json, const char* upper, const char* lower)
{
    const Json* v = at(json, upper);
    if (!v || v->is_null())
        v = at(json, lower);
    if (!v || v->is_null())
        return 0;
    if (!v->is_number())
        throw ResponseTypeError(std::string("Storage folder: \"") + upper + "\" is not a number");
    return v->is_number_float() ? qint64(std::trunc(v->get<double>())) : v->get<qint64>();
}

bool nonBlankText(const Json* v)
{
    return v && v->is_string() && !QString::fromStdString(v->get<std::string>()).trimmed().isEmpty();
}

QString textOf(const Json* v)
{
    return QString::fromStdString(v->get<std::string>());
}

// Steps 1 to 4 of reading a storage path under `key`.
QString storagePath(const Json& json, const std::string& key)
{
    const Json* v = at(json, key);
    if (nonBlankText(v))
        return textOf(v);
    if (v && v->is_object() && nonBlankText(at(*v, "Path")))
        return textOf(at(*v, "Path"));
    const Json* w = at(json, lowerFirst(key));
    if (nonBlankText(w))
        return textOf(w);
    if (w && w->is_object()) {
        const Json* p = at(*w, "Path");
        if (!p)
            p = at(*w, "path");
        if (nonBlankText(p))
            return textOf(p);
    }
    return QString();
}

std::optional<FolderStorageInfo> storageFolder(const Json& json, const std::string& key)
{
    const Json* v = at(json, key);
    if (!v || !v->is_object())
        v = at(json, lowerFirst(key));
    if (v && v->is_object())
        return FolderStorageInfo::fromJson(*v);
    return std::nullopt;
}

QString pathWithFolder(const Json& json, const std::string& pathKey, const std::string& folderKey,
                       const std::optional<FolderStorageInfo>& folder)
{
    QString path = storagePath(json, pathKey);
    if (!path.isEmpty())
        return path;
    if (folder)
        return folder->path;
    return storagePath(json, folderKey);
}

std::optional<QString> optionalText(const Json& json, const char* key)
{
    const Json* v = at(json, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        throw ResponseTypeError(std::string("\"") + key + "\" is not text");
    return textOf(v);
}

QDateTime requiredDate(const Json& json, const char* key, const char* what)
{
    const Json* v = at(json, key);
    const auto date = v ? parseServerDate(*v) : std::nullopt;
    if (!date)
        throw ResponseTypeError(std::string(what) + " without a valid \"" + key + "\"");
    return *date;
}

} // namespace

LogFileInfo LogFileInfo::fromJson(const Json& json)
{
    if (!json.is_object())
        throw ResponseTypeError("A log file entry is not a JSON object");
    LogFileInfo f;
    f.name = optionalText(json, "Name").value_or(QString());
    if (const Json* size = at(json, "Size"); size && !size->is_null()) {
        if (!size->is_number())
            throw ResponseTypeError("Log file: \"Size\" is not a number");
        f.size = size->is_number_float() ? qint64(size->get<double>()) : size->get<qint64>();
    }
    f.dateModified = requiredDate(json, "DateModified", "A log file");
    return f;
}

FolderStorageInfo FolderStorageInfo::fromJson(const Json& json)
{
    FolderStorageInfo f;
    const Json* path = at(json, "Path");
    if (!path || path->is_null())
        path = at(json, "path");
    f.path = path && !path->is_null() ? jsonValueText(*path) : QString();
    f.freeSpace = spaceValue(json, "FreeSpace", "freeSpace");
    f.usedSpace = spaceValue(json, "UsedSpace", "usedSpace");
    return f;
}

StorageInfo StorageInfo::fromJson(const Json& json)
{
    StorageInfo s;
    s.programDataFolder = storageFolder(json, "ProgramDataFolder");
    s.imageCacheFolder = storageFolder(json, "ImageCacheFolder");
    s.cacheFolder = storageFolder(json, "CacheFolder");
    s.logFolder = storageFolder(json, "LogFolder");
    s.internalMetadataFolder = storageFolder(json, "InternalMetadataFolder");
    s.transcodingTempFolder = storageFolder(json, "TranscodingTempFolder");
    s.webFolder = storageFolder(json, "WebFolder");
    s.programDataPath = pathWithFolder(json, "ProgramDataPath", "ProgramDataFolder", s.programDataFolder);
    s.cachePath = pathWithFolder(json, "CachePath", "CacheFolder", s.cacheFolder);
    s.logPath = pathWithFolder(json, "LogPath", "LogFolder", s.logFolder);
    s.internalMetadataPath = pathWithFolder(json, "InternalMetadataPath", "InternalMetadataFolder", s.internalMetadataFolder);
    s.transcodingTempPath = pathWithFolder(json, "TranscodingTempPath", "TranscodingTempFolder", s.transcodingTempFolder);
    return s;
}

QString ActivityLogEntry::normalizeSeverity(const std::optional<QString>& severity)
{
    if (!severity || *severity == QLatin1String("Info"))
        return QStringLiteral("Information");
    if (*severity == QLatin1String("Warn"))
        return QStringLiteral("Warning");
    if (*severity == QLatin1String("Fatal"))
        return QStringLiteral("Critical");
    return *severity;
}

ActivityLogEntry ActivityLogEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        throw ResponseTypeError("An activity entry is not a JSON object");
    ActivityLogEntry e;
    e.id = jsonTextForm(json, "Id").value_or(QString());
    e.name = optionalText(json, "Name").value_or(QString());
    e.overview = optionalText(json, "Overview");
    e.shortOverview = optionalText(json, "ShortOverview");
    e.type = optionalText(json, "Type").value_or(QString());
    e.date = requiredDate(json, "Date", "An activity entry");
    e.userId = jsonTextForm(json, "UserId");
    if (const Json* item = at(json, "ItemId"); item && item->is_string() && !item->get<std::string>().empty())
        e.itemId = textOf(item);
    e.severity = normalizeSeverity(optionalText(json, "Severity"));
    return e;
}

ActivityLogResult ActivityLogResult::fromJson(const Json& json)
{
    if (!json.is_object())
        throw ResponseTypeError("The activity log is not a JSON object");
    ActivityLogResult r;
    if (const Json* items = at(json, "Items"); items && !items->is_null()) {
        if (!items->is_array())
            throw ResponseTypeError("The activity log's \"Items\" is not a list");
        for (const Json& entry : *items)
            r.items.push_back(ActivityLogEntry::fromJson(entry));
    }
    if (const Json* total = at(json, "TotalRecordCount"); total && total->is_number())
        r.totalRecordCount = total->get<qint64>();
    return r;
}

QCoro::Task<Json> MediaBrowserAdminSystemApi::object(QString path)
{
    const HttpResponse r = co_await http_.get(path);
    co_return request::requireObject(r.data, "an administration request");
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminSystemApi::list(QString path)
{
    const HttpResponse r = co_await http_.get(path);
    co_return request::requireObjectArray(r.data, "an administration request");
}

QCoro::Task<Json> MediaBrowserAdminSystemApi::getServerConfiguration()
{
    co_return co_await object(QStringLiteral("/System/Configuration"));
}

QCoro::Task<void> MediaBrowserAdminSystemApi::updateServerConfiguration(Json configuration)
{
    co_await http_.post(QStringLiteral("/System/Configuration"), {}, configuration);
}

QCoro::Task<Json> MediaBrowserAdminSystemApi::getNamedConfiguration(QString key)
{
    co_return co_await object(QStringLiteral("/System/Configuration/") + pathSegment(key));
}

QCoro::Task<void> MediaBrowserAdminSystemApi::updateNamedConfiguration(QString key, Json configuration)
{
    co_await http_.post(QStringLiteral("/System/Configuration/") + pathSegment(key), {}, configuration);
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminSystemApi::getAuthProviders()
{
    co_return co_await list(QStringLiteral("/Auth/Providers"));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminSystemApi::getPasswordResetProviders()
{
    if (flavour_.isEmby())
        co_return std::vector<Json>{};
    co_return co_await list(QStringLiteral("/Auth/PasswordResetProviders"));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminSystemApi::getParentalRatings()
{
    co_return co_await list(QStringLiteral("/Localization/ParentalRatings"));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminSystemApi::getLocalizationOptions()
{
    co_return co_await list(QStringLiteral("/Localization/Options"));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminSystemApi::getCountries()
{
    co_return co_await list(QStringLiteral("/Localization/Countries"));
}

QCoro::Task<std::vector<Json>> MediaBrowserAdminSystemApi::getCultures()
{
    co_return co_await list(QStringLiteral("/Localization/Cultures"));
}

QCoro::Task<std::vector<LogFileInfo>> MediaBrowserAdminSystemApi::getLogFiles()
{
    std::vector<Json> entries;
    if (flavour_.isEmby()) {
        const HttpResponse r = co_await http_.get(QStringLiteral("/System/Logs/Query"));
        entries = request::requireObjectArrayAt(r.data, "Items", "the log file request");
    } else {
        entries = co_await list(QStringLiteral("/System/Logs"));
    }
    std::vector<LogFileInfo> files;
    for (const Json& e : entries)
        files.push_back(LogFileInfo::fromJson(e));
    co_return files;
}

QCoro::Task<QString> MediaBrowserAdminSystemApi::getLogFileContent(QString fileName)
{
    HttpRequestOptions request;
    request.responseType = ResponseType::text;
    if (flavour_.isEmby()) {
        request.path = QStringLiteral("/System/Logs/") + pathSegment(fileName);
    } else {
        request.path = QStringLiteral("/System/Logs/Log");
        request.addQuery(QStringLiteral("name"), fileName);
    }
    const HttpResponse r = co_await http_.fetch(std::move(request));
    co_return request::bodyText(r);
}

QCoro::Task<ActivityLogResult> MediaBrowserAdminSystemApi::getActivityLog(ActivityLogQuery p)
{
    Query q;
    if (flavour_.isEmby()) {
        q.num(QStringLiteral("StartIndex"), p.startIndex)
            .num(QStringLiteral("Limit"), p.limit)
            .flag(QStringLiteral("HasUserId"), p.hasUserId)
            .time(QStringLiteral("MinDate"), p.minDate);
    } else {
        q.num(QStringLiteral("startIndex"), p.startIndex)
            .num(QStringLiteral("limit"), p.limit)
            .flag(QStringLiteral("hasUserId"), p.hasUserId)
            .time(QStringLiteral("minDate"), p.minDate)
            .time(QStringLiteral("maxDate"), p.maxDate)
            .text(QStringLiteral("severity"), p.severity)
            .text(QStringLiteral("username"), p.username);
    }
    const HttpResponse r = co_await http_.get(QStringLiteral("/System/ActivityLog/Entries"), q);
    co_return ActivityLogResult::fromJson(r.data);
}

QCoro::Task<StorageInfo> MediaBrowserAdminSystemApi::getStorageInfo()
{
    const Json info = co_await object(flavour_.isEmby() ? QStringLiteral("/System/Info") : QStringLiteral("/System/Info/Storage"));
    co_return StorageInfo::fromJson(info);
}

QCoro::Task<Json> MediaBrowserAdminSystemApi::getItemCounts()
{
    co_return co_await object(QStringLiteral("/Items/Counts"));
}

QCoro::Task<void> MediaBrowserAdminSystemApi::uploadSplashscreen(QByteArray image, QString contentType)
{
    if (flavour_.isEmby())
        throw UnsupportedOperationError("Emby has no login splashscreen");
    HttpRequestOptions request;
    request.method = "POST";
    request.path = QStringLiteral("/Branding/Splashscreen");
    request.body = image.toBase64();
    request.setHeader("Content-Type", contentType.toUtf8());
    co_await http_.fetch(std::move(request));
}

QCoro::Task<void> MediaBrowserAdminSystemApi::deleteSplashscreen()
{
    // Emby has no login splash screen to delete: fail like the upload, without a request.
    if (flavour_.isEmby())
        throw UnsupportedOperationError("Emby has no login splashscreen");
    co_await http_.del(QStringLiteral("/Branding/Splashscreen"));
}

QCoro::Task<void> MediaBrowserAdminSystemApi::restartServer()
{
    co_await http_.post(QStringLiteral("/System/Restart"));
}

QCoro::Task<void> MediaBrowserAdminSystemApi::shutdownServer()
{
    co_await http_.post(QStringLiteral("/System/Shutdown"));
}

} // namespace orvane
