#include "packages/server_jellyfin/jellyfin_media_server_client.h"

namespace orvane {

JellyfinMediaServerClient::JellyfinMediaServerClient(const QString& baseUrl, DeviceInfo device,
                                                     std::vector<HttpInterceptor> extraInterceptors)
    : MediaBrowserClient(ServerType::jellyfin, baseUrl, std::move(device), std::move(extraInterceptors),
                         std::chrono::seconds(30))
{
}

ItemsApi& JellyfinMediaServerClient::itemsApi()
{
    if (!items_)
        items_ = std::make_unique<JellyfinItemsApi>(httpClient(), userIdProvider());
    return *items_;
}

PlaybackApi& JellyfinMediaServerClient::playbackApi()
{
    if (!playback_)
        playback_ = std::make_unique<JellyfinPlaybackApi>(httpClient(), baseUrlProvider());
    return *playback_;
}

ImageApi& JellyfinMediaServerClient::imageApi()
{
    if (!images_)
        images_ = std::make_unique<JellyfinImageApi>(baseUrlProvider());
    return *images_;
}

SyncPlayApi* JellyfinMediaServerClient::syncPlayApi()
{
    return &lazyApi(syncPlay_);
}

LiveTvApi& JellyfinMediaServerClient::liveTvArea()
{
    return lazyApi(liveTv_);
}

AdminSystemApi& JellyfinMediaServerClient::adminSystemApi()
{
    return lazyApi(adminSystem_);
}

AdminUsersApi& JellyfinMediaServerClient::adminUsersApi()
{
    return lazyApi(adminUsers_);
}

AdminApiKeysApi& JellyfinMediaServerClient::adminApiKeysApi()
{
    return lazyApi(adminApiKeys_);
}

AdminTasksApi& JellyfinMediaServerClient::adminTasksApi()
{
    return lazyApi(adminTasks_);
}

AdminBackupApi& JellyfinMediaServerClient::adminBackupApi()
{
    return lazyApi(adminBackup_);
}

AdminLibraryApi& JellyfinMediaServerClient::adminLibraryApi()
{
    return lazyApi(adminLibrary_);
}

AdminItemsApi& JellyfinMediaServerClient::adminItemsArea()
{
    return lazyApi(adminItems_);
}

AdminPluginsApi& JellyfinMediaServerClient::adminPluginsApi()
{
    return lazyApi(adminPlugins_);
}

AdminLiveTvApi& JellyfinMediaServerClient::adminLiveTvApi()
{
    return lazyApi(adminLiveTv_);
}

AdminEnvironmentApi& JellyfinMediaServerClient::adminEnvironmentApi()
{
    return lazyApi(adminEnvironment_);
}

AdminDevicesApi& JellyfinMediaServerClient::adminDevicesApi()
{
    return lazyApi(adminDevices_);
}

HttpInterceptor jellyfinRefusalInterceptor(std::function<void()> onRefused)
{
    HttpInterceptor interceptor;
    interceptor.onError = [onRefused](std::shared_ptr<HttpClientException> failure) -> QCoro::Task<ErrorOutcome> {
        if (failure->response() && failure->response()->status == 403 && onRefused)
            onRefused();
        co_return ErrorOutcome::next(failure);
    };
    return interceptor;
}

} // namespace orvane
