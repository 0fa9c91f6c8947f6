#include "app/di/modules/server_module.h"

#include "app/di/active_stream_resolver.h"
#include "app/di/app_state_providers.h"
#include "app/di/modules/pending_registrations.h"
#include "app/di/service_locator.h"

#include <server_core/client/media_server_client_factory.h>
#include <server_emby/emby_media_server_client.h>
#include <server_jellyfin/jellyfin_media_server_client.h>
#include <server_plex/plex_media_server_client.h>

namespace orvane {

std::shared_ptr<MediaServerClient> createRawServerClient(const QString& baseUrl, ServerType type,
                                                         const DeviceInfo& device,
                                                         const std::function<void()>& onRefused)
{
    switch (type) {
    case ServerType::jellyfin:
        return std::make_shared<JellyfinMediaServerClient>(
            baseUrl, device, std::vector<HttpInterceptor>{jellyfinRefusalInterceptor(onRefused)});
    case ServerType::emby:
        return std::make_shared<EmbyMediaServerClient>(baseUrl, device);
    case ServerType::plex:
        break;
    }
    return std::make_shared<PlexMediaServerClient>(baseUrl, device);
}

void registerServerModule(ServiceLocator& locator)
{
    locator.registerLazySingleton<MediaServerClientFactory>([&locator] {
        auto factory = std::make_shared<MediaServerClientFactory>(
            locator.get<DeviceInfo>(), &createRawServerClient, [&locator] { noteServerRefusedUser(locator); });
        factory->setActiveClientSource([&locator] { return locator.tryGet<MediaServerClient>(); });
        return factory;
    });
    registerServerModuleServices(locator);
}

void setActiveServerClient(ServiceLocator& locator, std::shared_ptr<MediaServerClient> client, bool background)
{
    std::shared_ptr<MediaServerClient> raw = std::move(client);
    std::shared_ptr<MediaServerClient> active = wrapActiveServerClient(locator, raw);
    locator.unregister<MediaServerClient>();
    locator.registerSingleton<MediaServerClient>(active);
    if (auto providers = locator.tryGet<AppStateProviders>())
        providers->setActiveServerClient(active);
    repointActiveServerDependants(locator, raw, background);
}

void clearAutoDownloadForSignOut(ServiceLocator&)
{
    // The desktop has no automatic-download service, so there is nothing to tear down.
}

void clearActiveServerForSignOut(ServiceLocator& locator)
{
    clearAutoDownloadForSignOut(locator);
    if (locator.isBuilt<AppStateProviders>())
        locator.get<AppStateProviders>().setActiveServerClient(nullptr);
    clearActiveResolverClient();
}

} // namespace orvane
