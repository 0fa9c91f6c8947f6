#pragma once
// The administration functions only Emby servers have: sync and conversion jobs, Emby Connect
// links of users, server backups, tone mapping and codec information, the managed channel list
// and the available guide listing providers. Unexpected answer shapes become empty results.
#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

class EmbyAdminApi {
public:
    virtual ~EmbyAdminApi() = default;

    virtual QCoro::Task<std::vector<Json>> getSyncJobs(bool conversions) = 0;
    virtual QCoro::Task<void> cancelSyncJob(QString jobId) = 0;
    virtual QCoro::Task<Json> linkConnectUser(QString userId, QString connectUsername) = 0;
    virtual QCoro::Task<void> unlinkConnectUser(QString userId) = 0;
    virtual QCoro::Task<Json> getBackupInfo() = 0;
    virtual QCoro::Task<void> restoreBackup(std::optional<QString> backupName, bool restoreServerId) = 0;
    virtual QCoro::Task<Json> getToneMapOptions() = 0;
    virtual QCoro::Task<std::vector<Json>> getVideoCodecInformation() = 0;
    virtual QCoro::Task<Json> getManagedChannels(int startIndex, int limit = 100) = 0;
    virtual QCoro::Task<void> setChannelSortIndex(QString channelId, QString managementId, int newIndex) = 0;
    virtual QCoro::Task<void> setChannelDisabled(QString channelId, bool disabled, QString managementId) = 0;
    virtual QCoro::Task<std::vector<Json>> getAvailableListingProviders() = 0;
};

} // namespace orvane
