#pragma once
// Users, API keys and scheduled tasks over the Jellyfin and Emby HTTP API.
#include "server_core/api/admin_users_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserAdminUsersApi : public AdminUsersApi {
public:
    MediaBrowserAdminUsersApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<std::vector<ServerUser>> getUsers() override;
    QCoro::Task<ServerUser> getUserById(QString userId) override;
    // Emby sets a password in a second request; when that fails, the new user is deleted again
    // (so no account without its password stays behind) and the password failure is raised.
    QCoro::Task<ServerUser> createUser(QString name, std::optional<QString> password = {}) override;
    QCoro::Task<void> updateUser(QString userId, Json user) override;
    QCoro::Task<void> updateUserPassword(QString userId, PasswordChange change) override;
    QCoro::Task<void> updateUserPolicy(QString userId, Json policy) override;
    QCoro::Task<void> deleteUser(QString userId) override;
    QCoro::Task<std::vector<Json>> getChannels(std::optional<bool> supportsMediaDeletion = {}) override;

private:
    // Jellyfin: POST the new path with "userId"; on 400, 404 or 405 POST the old path instead.
    QCoro::Task<void> fallbackPost(QString newPath, QString oldPath, QString userId, Json body, bool holdsPassword);

    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

class MediaBrowserAdminApiKeysApi : public AdminApiKeysApi {
public:
    MediaBrowserAdminApiKeysApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<Json> getApiKeys() override;
    QCoro::Task<void> createApiKey(QString applicationName) override;
    QCoro::Task<void> revokeApiKey(QString key) override;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

class MediaBrowserAdminTasksApi : public AdminTasksApi {
public:
    MediaBrowserAdminTasksApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<std::vector<Json>> getTasks(std::optional<bool> isHidden = {}) override;
    QCoro::Task<Json> getTask(QString taskId) override;
    QCoro::Task<void> startTask(QString taskId) override;
    QCoro::Task<void> stopTask(QString taskId) override;
    QCoro::Task<void> updateTaskTriggers(QString taskId, Json triggers) override;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

} // namespace orvane
