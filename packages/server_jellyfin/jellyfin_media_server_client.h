#pragma once
// The client of a Jellyfin server.
#include <functional>
#include <memory>
#include <vector>

#include "packages/server_core/client/media_browser_client.h"
#include "packages/server_core/client/media_browser_image_api.h"
#include "packages/server_core/client/media_browser_items_api.h"
#include "packages/server_core/client/media_browser_playback_api.h"
#include "packages/server_jellyfin/jellyfin_admin_apis.h"
#include "packages/server_jellyfin/jellyfin_admin_backup_api.h"
#include "packages/server_jellyfin/jellyfin_live_tv_api.h"
#include "packages/server_jellyfin/jellyfin_sync_play_api.h"

namespace orvane {

class JellyfinItemsApi : public MediaBrowserItemsApi {
public:
    JellyfinItemsApi(HttpClient& http, std::function<QString()> requireUserId)
        : MediaBrowserItemsApi(false, http, std::move(requireUserId)) {}
};

class JellyfinPlaybackApi : public MediaBrowserPlaybackApi {
public:
    JellyfinPlaybackApi(HttpClient& http, std::function<QString()> baseUrl)
        : MediaBrowserPlaybackApi(false, http, std::move(baseUrl)) {}
};

// Jellyfin image addresses carry no token.
class JellyfinImageApi : public MediaBrowserImageApi {
public:
    explicit JellyfinImageApi(std::function<QString()> baseUrl) : MediaBrowserImageApi(std::move(baseUrl), {}) {}
};

class JellyfinMediaServerClient : public MediaBrowserClient {
public:
    JellyfinMediaServerClient(const QString& baseUrl, DeviceInfo device, std::vector<HttpInterceptor> extraInterceptors = {});

    ItemsApi& itemsApi() override;
    PlaybackApi& playbackApi() override;
    ImageApi& imageApi() override;
    TrickplayApi* trickplayApi() override { return nullptr; }
    SyncPlayApi* syncPlayApi() override;
    AdminSystemApi& adminSystemApi() override;
    AdminUsersApi& adminUsersApi() override;
    AdminApiKeysApi& adminApiKeysApi() override;
    AdminTasksApi& adminTasksApi() override;
    AdminBackupApi& adminBackupApi() override;
    AdminLibraryApi& adminLibraryApi() override;
    AdminPluginsApi& adminPluginsApi() override;
    AdminLiveTvApi& adminLiveTvApi() override;
    AdminEnvironmentApi& adminEnvironmentApi() override;
    AdminDevicesApi& adminDevicesApi() override;

protected:
    LiveTvApi& liveTvArea() override;
    AdminItemsApi& adminItemsArea() override;

private:
    std::unique_ptr<JellyfinItemsApi> items_;
    std::unique_ptr<JellyfinPlaybackApi> playback_;
    std::unique_ptr<JellyfinImageApi> images_;
    std::unique_ptr<JellyfinLiveTvApi> liveTv_;
    std::unique_ptr<JellyfinSyncPlayApi> syncPlay_;
    std::unique_ptr<JellyfinAdminSystemApi> adminSystem_;
    std::unique_ptr<JellyfinAdminUsersApi> adminUsers_;
    std::unique_ptr<JellyfinAdminApiKeysApi> adminApiKeys_;
    std::unique_ptr<JellyfinAdminTasksApi> adminTasks_;
    std::unique_ptr<JellyfinAdminBackupApi> adminBackup_;
    std::unique_ptr<JellyfinAdminLibraryApi> adminLibrary_;
    std::unique_ptr<JellyfinAdminItemsApi> adminItems_;
    std::unique_ptr<JellyfinAdminPluginsApi> adminPlugins_;
    std::unique_ptr<JellyfinAdminLiveTvApi> adminLiveTv_;
    std::unique_ptr<JellyfinAdminEnvironmentApi> adminEnvironment_;
    std::unique_ptr<JellyfinAdminDevicesApi> adminDevices_;
};

// Runs `onRefused` when a request fails with status 403; passes every failure on unchanged.
HttpInterceptor jellyfinRefusalInterceptor(std::function<void()> onRefused);

} // namespace orvane
