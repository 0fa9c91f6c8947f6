#pragma once
// Server-wide administration over the Jellyfin and Emby HTTP API.
#include "server_core/api/admin_system_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserAdminSystemApi : public AdminSystemApi {
public:
    MediaBrowserAdminSystemApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<Json> getServerConfiguration() override;
    QCoro::Task<void> updateServerConfiguration(Json configuration) override;
    QCoro::Task<Json> getNamedConfiguration(QString key) override;
    QCoro::Task<void> updateNamedConfiguration(QString key, Json configuration) override;
    QCoro::Task<std::vector<Json>> getAuthProviders() override;
    QCoro::Task<std::vector<Json>> getPasswordResetProviders() override;
    QCoro::Task<std::vector<Json>> getParentalRatings() override;
    QCoro::Task<std::vector<Json>> getLocalizationOptions() override;
    QCoro::Task<std::vector<Json>> getCountries() override;
    QCoro::Task<std::vector<Json>> getCultures() override;
    QCoro::Task<std::vector<LogFileInfo>> getLogFiles() override;
    QCoro::Task<QString> getLogFileContent(QString fileName) override;
    QCoro::Task<ActivityLogResult> getActivityLog(ActivityLogQuery query) override;
    QCoro::Task<StorageInfo> getStorageInfo() override;
    QCoro::Task<Json> getItemCounts() override;
    QCoro::Task<void> uploadSplashscreen(QByteArray image, QString contentType) override;
    QCoro::Task<void> deleteSplashscreen() override;
    QCoro::Task<void> restartServer() override;
    QCoro::Task<void> shutdownServer() override;

private:
    QCoro::Task<Json> object(QString path);
    QCoro::Task<std::vector<Json>> list(QString path);

    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

} // namespace orvane
