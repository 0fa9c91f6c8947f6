#pragma once
// The administration functions only Emby servers have.
#include "server_core/api/emby_admin_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

class EmbyAdminExtrasApi : public EmbyAdminApi {
public:
    explicit EmbyAdminExtrasApi(HttpClient& http) : http_(http) {}

    QCoro::Task<std::vector<Json>> getSyncJobs(bool conversions) override;
    QCoro::Task<void> cancelSyncJob(QString jobId) override;
    QCoro::Task<Json> linkConnectUser(QString userId, QString connectUsername) override;
    QCoro::Task<void> unlinkConnectUser(QString userId) override;
    QCoro::Task<Json> getBackupInfo() override;
    QCoro::Task<void> restoreBackup(std::optional<QString> backupName, bool restoreServerId) override;
    QCoro::Task<Json> getToneMapOptions() override;
    QCoro::Task<std::vector<Json>> getVideoCodecInformation() override;
    QCoro::Task<Json> getManagedChannels(int startIndex, int limit = 100) override;
    QCoro::Task<void> setChannelSortIndex(QString channelId, QString managementId, int newIndex) override;
    QCoro::Task<void> setChannelDisabled(QString channelId, bool disabled, QString managementId) override;
    QCoro::Task<std::vector<Json>> getAvailableListingProviders() override;

private:
    QCoro::Task<Json> object(QString path, QueryPairs query = {});
    QCoro::Task<std::vector<Json>> list(QString path);

    HttpClient& http_;
};

} // namespace orvane
