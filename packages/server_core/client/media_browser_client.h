#pragma once
// The common body of the Jellyfin and Emby clients: one HTTP client with the authorization
// header, redirect following, the dead-connection retry and the request log lines.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "packages/server_core/api/media_server_client.h"
#include "packages/server_core/client/media_browser_user_apis.h"
#include "packages/server_core/network/http_client.h"

namespace orvane {

class MediaBrowserClient : public MediaServerClient {
public:
    MediaBrowserClient(ServerType type, const QString& baseUrl, DeviceInfo device,
                       std::vector<HttpInterceptor> extraInterceptors, std::chrono::milliseconds receiveTimeout);
    ~MediaBrowserClient() override;
    bool isEmby() const { return type_ == ServerType::emby; }

    QString baseUrl() const override { return baseUrl_; }
    void setBaseUrl(const QString& url) override;
    std::optional<QString> accessToken() const override { return accessToken_; }
    void setAccessToken(std::optional<QString> token) override { accessToken_ = std::move(token); }
    std::optional<QString> userId() const override { return userId_; }
    void setUserId(std::optional<QString> id) override { userId_ = std::move(id); }
    const DeviceInfo& deviceInfo() const override { return device_; }
    ServerType serverType() const override { return type_; }
    void dispose() override;

    AuthApi& authApi() override;
    SessionApi& sessionApi() override;
    SystemApi& systemApi() override;
    MediaBrowserUserLibraryApi& userLibraryApi() override;
    MediaBrowserUserViewsApi& userViewsApi() override;
    DisplayPreferencesApi& displayPreferencesApi() override;
    InstantMixApi& instantMixApi() override;
    UsersApi& usersApi() override;
    ClientLogApi* clientLogApi() override;

    HttpClient& httpClient() { return *http_; }
    // The signed-in user's id; throws StateError("userId not configured") when there is none.
    QString requireUserId() const;
    std::function<QString()> userIdProvider() const;
    std::function<QString()> baseUrlProvider() const;
    std::function<std::optional<QString>()> tokenProvider() const;
    int progressReportCount() const { return progressReports_; }

protected:
    // The API object kept in `slot`, made from this client's HTTP client on first use.
    template <typename Api>
    Api& lazyApi(std::unique_ptr<Api>& slot)
    {
        if (!slot)
            slot = std::make_unique<Api>(*http_);
        return *slot;
    }

private:
    ServerType type_;
    std::unique_ptr<HttpClient> http_;
    DeviceInfo device_;
    QString baseUrl_;
    std::optional<QString> accessToken_;
    std::optional<QString> userId_;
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
