#pragma once
// The client of a Jellyfin server.
#include <functional>
#include <memory>
#include <vector>

#include "packages/server_core/client/media_browser_client.h"
#include "packages/server_core/client/media_browser_image_api.h"
#include "packages/server_core/client/media_browser_items_api.h"
#include "packages/server_core/client/media_browser_playback_api.h"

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

private:
    std::unique_ptr<JellyfinItemsApi> items_;
    std::unique_ptr<JellyfinPlaybackApi> playback_;
    std::unique_ptr<JellyfinImageApi> images_;
};

// Runs `onRefused` when a request fails with status 403; passes every failure on unchanged.
HttpInterceptor jellyfinRefusalInterceptor(std::function<void()> onRefused);

} // namespace orvane
