#pragma once
// Plug-in administration over the Jellyfin and Emby HTTP API.
#include "server_core/api/admin_plugins_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserAdminPluginsApi : public AdminPluginsApi {
public:
    MediaBrowserAdminPluginsApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<std::vector<PluginInfo>> getInstalledPlugins() override;
    QCoro::Task<std::vector<Json>> getConfigurationPages() override;
    QCoro::Task<std::vector<PackageInfo>> getAvailablePackages() override;
    QCoro::Task<void> installPackage(QString packageName, QString assemblyGuid, std::optional<QString> repositoryUrl,
                                     std::optional<QString> updateClass, QString version) override;
    QCoro::Task<void> enablePlugin(QString pluginId, QString version) override;
    QCoro::Task<void> disablePlugin(QString pluginId, QString version) override;
    QCoro::Task<void> uninstallPlugin(QString pluginId, QString version) override;
    QCoro::Task<std::vector<RepositoryInfo>> getRepositories() override;
    QCoro::Task<void> setRepositories(std::vector<RepositoryInfo> repositories) override;

private:
    // Jellyfin addresses a plug-in by id and version: tries each version candidate while the
    // server answers 404.
    QCoro::Task<void> withVersionFallback(QByteArray method, QString pluginId, QString version, QString action);

    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

} // namespace orvane
