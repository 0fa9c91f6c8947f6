#pragma once
// Accounts and housekeeping: server users, API keys, scheduled tasks and (Jellyfin) backups.
// A user's password travels only in request bodies and is never kept.
#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/models/server_user.h"

namespace orvane {

struct PasswordChange {
    std::optional<QString> currentPassword{};
    std::optional<QString> newPassword{};
    bool resetPassword = false;
};

class AdminUsersApi {
public:
    virtual ~AdminUsersApi() = default;

    virtual QCoro::Task<std::vector<ServerUser>> getUsers() = 0;
    virtual QCoro::Task<ServerUser> getUserById(QString userId) = 0;
    virtual QCoro::Task<ServerUser> createUser(QString name, std::optional<QString> password = {}) = 0;
    virtual QCoro::Task<void> updateUser(QString userId, Json user) = 0;
    virtual QCoro::Task<void> updateUserPassword(QString userId, PasswordChange change) = 0;
    virtual QCoro::Task<void> updateUserPolicy(QString userId, Json policy) = 0;
    virtual QCoro::Task<void> deleteUser(QString userId) = 0;
    virtual QCoro::Task<std::vector<Json>> getChannels(std::optional<bool> supportsMediaDeletion = {}) = 0;
};

class AdminApiKeysApi {
public:
    virtual ~AdminApiKeysApi() = default;

    virtual QCoro::Task<Json> getApiKeys() = 0;
    virtual QCoro::Task<void> createApiKey(QString applicationName) = 0;
    virtual QCoro::Task<void> revokeApiKey(QString key) = 0;
};

class AdminTasksApi {
public:
    virtual ~AdminTasksApi() = default;

    virtual QCoro::Task<std::vector<Json>> getTasks(std::optional<bool> isHidden = {}) = 0;
    virtual QCoro::Task<Json> getTask(QString taskId) = 0;
    virtual QCoro::Task<void> startTask(QString taskId) = 0;
    virtual QCoro::Task<void> stopTask(QString taskId) = 0;
    virtual QCoro::Task<void> updateTaskTriggers(QString taskId, Json triggers) = 0;
};

class AdminBackupApi {
public:
    virtual ~AdminBackupApi() = default;

    virtual QCoro::Task<std::vector<Json>> getBackups() = 0;
    virtual QCoro::Task<Json> getBackupManifest(QString archivePath) = 0;
    virtual QCoro::Task<Json> createBackup(Json options) = 0;
    virtual QCoro::Task<void> restoreBackup(QString archiveFileName) = 0;
};

// A backup can run for hours: the receive time-out of its one request.
inline constexpr std::chrono::seconds kCreateBackupReceiveTimeout{43200};

} // namespace orvane
