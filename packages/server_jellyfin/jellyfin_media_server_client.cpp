#include "server_jellyfin/jellyfin_media_server_client.h"

namespace orvane {

JellyfinMediaServerClient::JellyfinMediaServerClient(const QString& baseUrl, DeviceInfo device,
                                                     std::vector<HttpInterceptor> extraInterceptors)
    : MediaBrowserClient(MediaBrowserFlavour::jellyfin, baseUrl, std::move(device), std::move(extraInterceptors))
{
}

SyncPlayApi* JellyfinMediaServerClient::syncPlayApi()
{
    return &lazyApi(syncPlay_);
}

LiveTvApi& JellyfinMediaServerClient::liveTvArea()
{
    return lazyApi(liveTv_);
}

AdminBackupApi& JellyfinMediaServerClient::adminBackupApi()
{
    return lazyApi(adminBackup_);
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
