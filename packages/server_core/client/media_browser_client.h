#pragma once
// The common body of the Jellyfin and Emby clients: one HTTP client with the authorization
// header, redirect following, the dead-connection retry and the request log lines, and the
// areas both servers share, each made on first use with the client's flavour.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "server_core/client/http_server_client.h"
#include "server_core/client/media_browser_admin_environment_api.h"
#include "server_core/client/media_browser_admin_items_api.h"
#include "server_core/client/media_browser_admin_library_api.h"
#include "server_core/client/media_browser_admin_live_tv_api.h"
#include "server_core/client/media_browser_admin_plugins_api.h"
#include "server_core/client/media_browser_admin_system_api.h"
#include "server_core/client/media_browser_admin_users_api.h"
#include "server_core/client/media_browser_flavour.h"
#include "server_core/client/media_browser_image_api.h"
#include "server_core/client/media_browser_items_api.h"
#include "server_core/client/media_browser_playback_api.h"
#include "server_core/client/media_browser_user_apis.h"

namespace orvane {

class MediaBrowserClient : public HttpServerClient {
public:
    MediaBrowserClient(MediaBrowserFlavour flavour, const QString& baseUrl, DeviceInfo device,
                       std::vector<HttpInterceptor> extraInterceptors = {});
    ~MediaBrowserClient() override;
    const MediaBrowserFlavour& flavour() const { return flavour_; }
    bool isEmby() const { return flavour_.isEmby(); }

    ServerType serverType() const override { return flavour_.serverType(); }

    AuthApi& authApi() override;
    SessionApi& sessionApi() override;
    SystemApi& systemApi() override;
    MediaBrowserUserLibraryApi& userLibraryApi() override;
    MediaBrowserUserViewsApi& userViewsApi() override;
    DisplayPreferencesApi& displayPreferencesApi() override;
    InstantMixApi& instantMixApi() override;
    UsersApi& usersApi() override;
    ClientLogApi* clientLogApi() override;
    ItemsApi& itemsApi() override;
    PlaybackApi& playbackApi() override;
    ImageApi& imageApi() override;
    AdminSystemApi& adminSystemApi() override;
    AdminUsersApi& adminUsersApi() override;
    AdminApiKeysApi& adminApiKeysApi() override;
    AdminTasksApi& adminTasksApi() override;
    AdminLibraryApi& adminLibraryApi() override;
    AdminPluginsApi& adminPluginsApi() override;
    AdminLiveTvApi& adminLiveTvApi() override;
    AdminEnvironmentApi& adminEnvironmentApi() override;
    AdminDevicesApi& adminDevicesApi() override;
    GamesApi* gamesApi() override;

    std::vector<std::pair<QString, QString>> artworkRequestHeaders(const QString& url) const override;
    QString addressForOutsideUse(const QString& url) const override;

    int progressReportCount() const { return progressReports_; }

protected:
    AdminItemsApi& adminItemsArea() override;

    // The area kept in `slot`, made on first use from this client's flavour, its HTTP client
    // and `args`.
    template <typename Api, typename... Args>
    Api& flavouredApi(std::unique_ptr<Api>& slot, Args&&... args)
    {
        return lazyApi(slot, flavour_, *http_, std::forward<Args>(args)...);
    }

private:
    MediaBrowserFlavour flavour_;
    int progressReports_ = 0;
    std::unique_ptr<MediaBrowserAuthApi> auth_;
    std::unique_ptr<MediaBrowserSessionApi> sessions_;
    std::unique_ptr<MediaBrowserSystemApi> system_;
    std::unique_ptr<MediaBrowserUserLibraryApi> userLibrary_;
    std::unique_ptr<MediaBrowserUserViewsApi> userViews_;
    std::unique_ptr<MediaBrowserDisplayPreferencesApi> displayPreferences_;
    std::unique_ptr<MediaBrowserInstantMixApi> instantMix_;
    std::unique_ptr<MediaBrowserUsersApi> users_;
    std::unique_ptr<MediaBrowserClientLogApi> clientLog_;
    std::unique_ptr<MediaBrowserItemsApi> items_;
    std::unique_ptr<MediaBrowserPlaybackApi> playback_;
    std::unique_ptr<MediaBrowserImageApi> images_;
    std::unique_ptr<MediaBrowserAdminSystemApi> adminSystem_;
    std::unique_ptr<MediaBrowserAdminUsersApi> adminUsers_;
    std::unique_ptr<MediaBrowserAdminApiKeysApi> adminApiKeys_;
    std::unique_ptr<MediaBrowserAdminTasksApi> adminTasks_;
    std::unique_ptr<MediaBrowserAdminLibraryApi> adminLibrary_;
    std::unique_ptr<MediaBrowserAdminItemsApi> adminItems_;
    std::unique_ptr<MediaBrowserAdminPluginsApi> adminPlugins_;
    std::unique_ptr<MediaBrowserAdminLiveTvApi> adminLiveTv_;
    std::unique_ptr<MediaBrowserAdminEnvironmentApi> adminEnvironment_;
    std::unique_ptr<MediaBrowserAdminDevicesApi> adminDevices_;
    std::unique_ptr<GamesApi> games_;
};

} // namespace orvane
