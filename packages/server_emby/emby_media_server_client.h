#pragma once
// The client of an Emby server.
#include <memory>

#include "server_core/client/media_browser_client.h"
#include "server_core/client/media_browser_image_api.h"
#include "server_core/client/media_browser_items_api.h"
#include "server_core/client/media_browser_playback_api.h"
#include "server_emby/emby_admin_apis.h"
#include "server_emby/emby_admin_extras_api.h"
#include "server_emby/emby_live_tv_api.h"

namespace orvane {

using EmbyItemsApi = MediaBrowserItemsApi;
using EmbyPlaybackApi = MediaBrowserPlaybackApi;
// Emby image addresses carry the current token as "api_key".
using EmbyImageApi = MediaBrowserImageApi;

class EmbyMediaServerClient : public MediaBrowserClient {
public:
    EmbyMediaServerClient(const QString& baseUrl, DeviceInfo device);

    TrickplayApi* trickplayApi() override;
    EmbyAdminApi* embyAdminApi() override;
    // Emby has no built-in backups: throws UnsupportedOperationError (its own backups are in
    // embyAdminApi()).
    AdminBackupApi& adminBackupApi() override;

protected:
    // An EmbyLiveTvApi: callers reach its airing programmes and channel tags by testing for it.
    LiveTvApi& liveTvArea() override;

private:
    std::unique_ptr<EmbyTrickplayApi> trickplay_;
    std::unique_ptr<EmbyLiveTvApi> liveTv_;
    std::unique_ptr<EmbyAdminExtrasApi> embyAdmin_;
};

} // namespace orvane
