#include "packages/server_emby/emby_media_server_client.h"

namespace orvane {

EmbyMediaServerClient::EmbyMediaServerClient(const QString& baseUrl, DeviceInfo device)
    : MediaBrowserClient(ServerType::emby, baseUrl, std::move(device), {}, std::chrono::seconds(180))
{
}

ItemsApi& EmbyMediaServerClient::itemsApi()
{
    if (!items_)
        items_ = std::make_unique<EmbyItemsApi>(httpClient(), userIdProvider());
    return *items_;
}

PlaybackApi& EmbyMediaServerClient::playbackApi()
{
    if (!playback_)
        playback_ = std::make_unique<EmbyPlaybackApi>(httpClient(), baseUrlProvider());
    return *playback_;
}

ImageApi& EmbyMediaServerClient::imageApi()
{
    if (!images_)
        images_ = std::make_unique<EmbyImageApi>(baseUrlProvider(), tokenProvider());
    return *images_;
}

TrickplayApi* EmbyMediaServerClient::trickplayApi()
{
    if (!trickplay_)
        trickplay_ = std::make_unique<EmbyTrickplayApi>(httpClient(), baseUrlProvider(), tokenProvider());
    return trickplay_.get();
}

} // namespace orvane
