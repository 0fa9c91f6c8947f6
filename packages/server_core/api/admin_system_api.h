#pragma once
// Server-wide administration: the configuration and its named sections, the lists settings
// pages choose from, log files, the activity log, storage, item counts, the login splash
// screen, and restarting or shutting down the server.
#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

struct LogFileInfo {
    QString name;
    qint64 size = 0;
    QDateTime dateModified;

    // Throws ResponseTypeError without a valid "DateModified".
    static LogFileInfo fromJson(const Json& json);
};

// One storage folder of the server.
struct FolderStorageInfo {
    QString path;
    qint64 freeSpace = 0;
    qint64 usedSpace = 0;

    static FolderStorageInfo fromJson(const Json& json);
};

struct StorageInfo {
    std::optional<FolderStorageInfo> programDataFolder;
    std::optional<FolderStorageInfo> imageCacheFolder;
    std::optional<FolderStorageInfo> cacheFolder;
    std::optional<FolderStorageInfo> logFolder;
    std::optional<FolderStorageInfo> internalMetadataFolder;
    std::optional<FolderStorageInfo> transcodingTempFolder;
    std::optional<FolderStorageInfo> webFolder;
    QString programDataPath;
    QString cachePath;
    QString logPath;
    QString internalMetadataPath;
    QString transcodingTempPath;

    static StorageInfo fromJson(const Json& json);
};

struct ActivityLogEntry {
    QString id;
    QString name;
    std::optional<QString> overview;
    std::optional<QString> shortOverview;
    QString type;
    QDateTime date;
    std::optional<QString> userId;
    std::optional<QString> itemId;
    QString severity = QStringLiteral("Information");

    // Throws ResponseTypeError without a valid "Date".
    static ActivityLogEntry fromJson(const Json& json);
    // "Info" → "Information", "Warn" → "Warning", "Fatal" → "Critical"; none → "Information".
    static QString normalizeSeverity(const std::optional<QString>& severity);
};

struct ActivityLogResult {
    std::vector<ActivityLogEntry> items;
    qint64 totalRecordCount = 0;

    static ActivityLogResult fromJson(const Json& json);
};

struct ActivityLogQuery {
    int startIndex = 0;
    int limit = 25;
    std::optional<bool> hasUserId{};
    std::optional<QDateTime> minDate{};
    // Read by Jellyfin only.
    std::optional<QDateTime> maxDate{};
    std::optional<QString> severity{};
    std::optional<QString> username{};
};

class AdminSystemApi {
public:
    virtual ~AdminSystemApi() = default;

    virtual QCoro::Task<Json> getServerConfiguration() = 0;
    virtual QCoro::Task<void> updateServerConfiguration(Json configuration) = 0;
    virtual QCoro::Task<Json> getNamedConfiguration(QString key) = 0;
    virtual QCoro::Task<void> updateNamedConfiguration(QString key, Json configuration) = 0;
    virtual QCoro::Task<std::vector<Json>> getAuthProviders() = 0;
    virtual QCoro::Task<std::vector<Json>> getPasswordResetProviders() = 0;
    virtual QCoro::Task<std::vector<Json>> getParentalRatings() = 0;
    virtual QCoro::Task<std::vector<Json>> getLocalizationOptions() = 0;
    virtual QCoro::Task<std::vector<Json>> getCountries() = 0;
    virtual QCoro::Task<std::vector<Json>> getCultures() = 0;
    virtual QCoro::Task<std::vector<LogFileInfo>> getLogFiles() = 0;
    virtual QCoro::Task<QString> getLogFileContent(QString fileName) = 0;
    virtual QCoro::Task<ActivityLogResult> getActivityLog(ActivityLogQuery query) = 0;
    virtual QCoro::Task<StorageInfo> getStorageInfo() = 0;
    virtual QCoro::Task<Json> getItemCounts() = 0;
    virtual QCoro::Task<void> uploadSplashscreen(QByteArray image, QString contentType) = 0;
    virtual QCoro::Task<void> deleteSplashscreen() = 0;
    virtual QCoro::Task<void> restartServer() = 0;
    virtual QCoro::Task<void> shutdownServer() = 0;

    // Load and save functions of the settings pages, bound to this object.
    std::function<QCoro::Task<Json>()> serverConfigurationLoader()
    {
        return [this] { return getServerConfiguration(); };
    }
    std::function<QCoro::Task<void>(Json)> serverConfigurationSaver()
    {
        return [this](Json c) { return updateServerConfiguration(std::move(c)); };
    }
};

} // namespace orvane
