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

EmbyAdminApi* EmbyMediaServerClient::embyAdminApi()
{
    return &lazyApi(embyAdmin_);
}

LiveTvApi& EmbyMediaServerClient::liveTvArea()
{
    return lazyApi(liveTv_);
}

AdminSystemApi& EmbyMediaServerClient::adminSystemApi()
{
    return lazyApi(adminSystem_);
}

AdminUsersApi& EmbyMediaServerClient::adminUsersApi()
{
    return lazyApi(adminUsers_);
}

AdminApiKeysApi& EmbyMediaServerClient::adminApiKeysApi()
{
    return lazyApi(adminApiKeys_);
}

AdminTasksApi& EmbyMediaServerClient::adminTasksApi()
{
    return lazyApi(adminTasks_);
}

AdminBackupApi& EmbyMediaServerClient::adminBackupApi()
{
    throw UnsupportedOperationError("Emby has no built-in backups");
}

AdminLibraryApi& EmbyMediaServerClient::adminLibraryApi()
{
    return lazyApi(adminLibrary_);
}

AdminItemsApi& EmbyMediaServerClient::adminItemsArea()
{
    return lazyApi(adminItems_);
}

AdminPluginsApi& EmbyMediaServerClient::adminPluginsApi()
{
    return lazyApi(adminPlugins_);
}

AdminLiveTvApi& EmbyMediaServerClient::adminLiveTvApi()
{
    return lazyApi(adminLiveTv_);
}

AdminEnvironmentApi& EmbyMediaServerClient::adminEnvironmentApi()
{
    return lazyApi(adminEnvironment_);
}

AdminDevicesApi& EmbyMediaServerClient::adminDevicesApi()
{
    return lazyApi(adminDevices_);
}

} // namespace orvane
