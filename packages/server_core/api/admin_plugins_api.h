#pragma once
// Plug-in administration: installed plug-ins, configuration pages, the package catalogue,
// installing, enabling, disabling and uninstalling, and the package repositories.
#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

enum class PluginStatus { active, restart, disabled, notSupported, malfunctioned, superseded, deleted };

// The status for a server's status text; unknown or absent text gives active.
PluginStatus pluginStatusFromString(const std::optional<QString>& text);

struct PluginInfo {
    QString name;
    QString version;
    QString description;
    QString id;
    bool canUninstall = false;
    bool hasImage = false;
    PluginStatus status = PluginStatus::active;
    std::optional<QString> imageTag;

    static PluginInfo fromJson(const Json& json);
};

struct VersionInfo {
    QString version;
    std::optional<QString> changelog;
    std::optional<QString> timestamp;
    QString repositoryName;
    QString repositoryUrl;
    std::optional<QString> classification;

    static VersionInfo fromJson(const Json& json);
};

struct PackageInfo {
    QString name;
    QString description;
    QString overview;
    QString owner;
    QString category;
    QString guid;
    std::vector<VersionInfo> versions;
    std::optional<QString> imageUrl;

    static PackageInfo fromJson(const Json& json);
};

struct RepositoryInfo {
    QString name;
    QString url;
    bool enabled = true;

    static RepositoryInfo fromJson(const Json& json);
    Json toJson() const;
};

class AdminPluginsApi {
public:
    virtual ~AdminPluginsApi() = default;

    virtual QCoro::Task<std::vector<PluginInfo>> getInstalledPlugins() = 0;
    virtual QCoro::Task<std::vector<Json>> getConfigurationPages() = 0;
    virtual QCoro::Task<std::vector<PackageInfo>> getAvailablePackages() = 0;
    virtual QCoro::Task<void> installPackage(QString packageName, QString assemblyGuid, std::optional<QString> repositoryUrl,
                                             std::optional<QString> updateClass, QString version) = 0;
    virtual QCoro::Task<void> enablePlugin(QString pluginId, QString version) = 0;
    virtual QCoro::Task<void> disablePlugin(QString pluginId, QString version) = 0;
    virtual QCoro::Task<void> uninstallPlugin(QString pluginId, QString version) = 0;
    virtual QCoro::Task<std::vector<RepositoryInfo>> getRepositories() = 0;
    virtual QCoro::Task<void> setRepositories(std::vector<RepositoryInfo> repositories) = 0;

    // The versions a plug-in is addressed with, in order: the trimmed version, then its leading
    // run of two to four dotted numbers when that differs.
    static QStringList pluginVersionCandidates(const QString& version);
};

} // namespace orvane
