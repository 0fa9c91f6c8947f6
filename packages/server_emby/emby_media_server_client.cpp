#include "server_emby/emby_media_server_client.h"

namespace orvane {

EmbyMediaServerClient::EmbyMediaServerClient(const QString& baseUrl, DeviceInfo device)
    : MediaBrowserClient(MediaBrowserFlavour::emby, baseUrl, std::move(device))
{
}

TrickplayApi* EmbyMediaServerClient::trickplayApi()
{
    return &lazyApi(trickplay_, *http_, baseUrlProvider(), tokenProvider());
}

EmbyAdminApi* EmbyMediaServerClient::embyAdminApi()
{
    return &lazyApi(embyAdmin_);
}

LiveTvApi& EmbyMediaServerClient::liveTvArea()
{
    return lazyApi(liveTv_);
}

AdminBackupApi& EmbyMediaServerClient::adminBackupApi()
{
    throw UnsupportedOperationError("Emby has no built-in backups");
}

} // namespace orvane
