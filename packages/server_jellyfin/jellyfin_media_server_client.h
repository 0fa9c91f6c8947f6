#pragma once
// The client of a Jellyfin server.
#include <functional>
#include <memory>
#include <vector>

#include "server_core/client/media_browser_client.h"
#include "server_core/client/media_browser_image_api.h"
#include "server_core/client/media_browser_items_api.h"
#include "server_core/client/media_browser_playback_api.h"
#include "server_jellyfin/jellyfin_admin_apis.h"
#include "server_jellyfin/jellyfin_admin_backup_api.h"
#include "server_jellyfin/jellyfin_live_tv_api.h"
#include "server_jellyfin/jellyfin_sync_play_api.h"

namespace orvane {

using JellyfinItemsApi = MediaBrowserItemsApi;
using JellyfinPlaybackApi = MediaBrowserPlaybackApi;
// Jellyfin image addresses carry no token.
using JellyfinImageApi = MediaBrowserImageApi;

class JellyfinMediaServerClient : public MediaBrowserClient {
public:
    JellyfinMediaServerClient(const QString& baseUrl, DeviceInfo device, std::vector<HttpInterceptor> extraInterceptors = {});

    TrickplayApi* trickplayApi() override { return nullptr; }
    SyncPlayApi* syncPlayApi() override;
    AdminBackupApi& adminBackupApi() override;

protected:
    LiveTvApi& liveTvArea() override;

private:
    std::unique_ptr<JellyfinLiveTvApi> liveTv_;
    std::unique_ptr<JellyfinSyncPlayApi> syncPlay_;
    std::unique_ptr<JellyfinAdminBackupApi> adminBackup_;
};

// Runs `onRefused` when a request fails with status 403; passes every failure on unchanged.
HttpInterceptor jellyfinRefusalInterceptor(std::function<void()> onRefused);

} // namespace orvane
