#pragma once
// The client of an Emby server.
#include <memory>

#include "packages/server_core/client/media_browser_client.h"
#include "packages/server_core/client/media_browser_image_api.h"
#include "packages/server_core/client/media_browser_items_api.h"
#include "packages/server_core/client/media_browser_playback_api.h"
#include "packages/server_emby/emby_admin_apis.h"
#include "packages/server_emby/emby_admin_extras_api.h"
#include "packages/server_emby/emby_live_tv_api.h"

namespace orvane {

class EmbyItemsApi : public MediaBrowserItemsApi {
public:
    EmbyItemsApi(HttpClient& http, std::function<QString()> requireUserId)
        : MediaBrowserItemsApi(true, http, std::move(requireUserId)) {}
};

class EmbyPlaybackApi : public MediaBrowserPlaybackApi {
public:
    EmbyPlaybackApi(HttpClient& http, std::function<QString()> baseUrl)
        : MediaBrowserPlaybackApi(true, http, std::move(baseUrl)) {}
};

// Emby image addresses carry the current token as "api_key".
class EmbyImageApi : public MediaBrowserImageApi {
public:
    EmbyImageApi(std::function<QString()> baseUrl, TokenProvider token)
        : MediaBrowserImageApi(std::move(baseUrl), std::move(token)) {}
};

class EmbyMediaServerClient : public MediaBrowserClient {
public:
    EmbyMediaServerClient(const QString& baseUrl, DeviceInfo device);

    ItemsApi& itemsApi() override;
    PlaybackApi& playbackApi() override;
    ImageApi& imageApi() override;
    TrickplayApi* trickplayApi() override;
    EmbyAdminApi* embyAdminApi() override;
    AdminSystemApi& adminSystemApi() override;
    AdminUsersApi& adminUsersApi() override;
    AdminApiKeysApi& adminApiKeysApi() override;
    AdminTasksApi& adminTasksApi() override;
    // Emby has no built-in backups: throws UnsupportedOperationError (its own backups are in
    // embyAdminApi()).
    AdminBackupApi& adminBackupApi() override;
    AdminLibraryApi& adminLibraryApi() override;
    AdminPluginsApi& adminPluginsApi() override;
    AdminLiveTvApi& adminLiveTvApi() override;
    AdminEnvironmentApi& adminEnvironmentApi() override;
    AdminDevicesApi& adminDevicesApi() override;

protected:
    // An EmbyLiveTvApi: callers reach its airing programmes and channel tags by testing for it.
    LiveTvApi& liveTvArea() override;
    AdminItemsApi& adminItemsArea() override;

private:
    std::unique_ptr<EmbyItemsApi> items_;
    std::unique_ptr<EmbyPlaybackApi> playback_;
    std::unique_ptr<EmbyImageApi> images_;
    std::unique_ptr<EmbyTrickplayApi> trickplay_;
    std::unique_ptr<EmbyLiveTvApi> liveTv_;
    std::unique_ptr<EmbyAdminExtrasApi> embyAdmin_;
    std::unique_ptr<EmbyAdminSystemApi> adminSystem_;
    std::unique_ptr<EmbyAdminUsersApi> adminUsers_;
    std::unique_ptr<EmbyAdminApiKeysApi> adminApiKeys_;
    std::unique_ptr<EmbyAdminTasksApi> adminTasks_;
    std::unique_ptr<EmbyAdminLibraryApi> adminLibrary_;
    std::unique_ptr<EmbyAdminItemsApi> adminItems_;
    std::unique_ptr<EmbyAdminPluginsApi> adminPlugins_;
    std::unique_ptr<EmbyAdminLiveTvApi> adminLiveTv_;
    std::unique_ptr<EmbyAdminEnvironmentApi> adminEnvironment_;
    std::unique_ptr<EmbyAdminDevicesApi> adminDevices_;
};

} // namespace orvane
