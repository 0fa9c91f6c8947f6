#pragma once
// The client of an Emby server.
#include <memory>

#include "packages/server_core/client/media_browser_client.h"
#include "packages/server_core/client/media_browser_image_api.h"
#include "packages/server_core/client/media_browser_items_api.h"
#include "packages/server_core/client/media_browser_playback_api.h"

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

private:
    std::unique_ptr<EmbyItemsApi> items_;
    std::unique_ptr<EmbyPlaybackApi> playback_;
    std::unique_ptr<EmbyImageApi> images_;
    std::unique_ptr<EmbyTrickplayApi> trickplay_;
};

} // namespace orvane
