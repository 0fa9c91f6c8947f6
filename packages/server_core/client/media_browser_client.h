#pragma once
// The common body of the Jellyfin and Emby clients: one HTTP client with the authorization
// header, redirect following, the dead-connection retry and the request log lines.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "packages/server_core/client/http_server_client.h"
#include "packages/server_core/client/media_browser_user_apis.h"

namespace orvane {

class MediaBrowserClient : public HttpServerClient {
public:
    MediaBrowserClient(ServerType type, const QString& baseUrl, DeviceInfo device,
                       std::vector<HttpInterceptor> extraInterceptors, std::chrono::milliseconds receiveTimeout);
    ~MediaBrowserClient() override;
    bool isEmby() const { return type_ == ServerType::emby; }

    ServerType serverType() const override { return type_; }

    AuthApi& authApi() override;
    SessionApi& sessionApi() override;
    SystemApi& systemApi() override;
    MediaBrowserUserLibraryApi& userLibraryApi() override;
    MediaBrowserUserViewsApi& userViewsApi() override;
    DisplayPreferencesApi& displayPreferencesApi() override;
    InstantMixApi& instantMixApi() override;
    UsersApi& usersApi() override;
    ClientLogApi* clientLogApi() override;

    int progressReportCount() const { return progressReports_; }

private:
    ServerType type_;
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
};

} // namespace orvane
