#pragma once
// Server backups over the Jellyfin HTTP API (Emby has no built-in backups of this kind).
#include "server_core/api/admin_users_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

class JellyfinAdminBackupApi : public AdminBackupApi {
public:
    explicit JellyfinAdminBackupApi(HttpClient& http) : http_(http) {}

    QCoro::Task<std::vector<Json>> getBackups() override;
    QCoro::Task<Json> getBackupManifest(QString archivePath) override;
    QCoro::Task<Json> createBackup(Json options) override;
    QCoro::Task<void> restoreBackup(QString archiveFileName) override;

private:
    HttpClient& http_;
};

} // namespace orvane
