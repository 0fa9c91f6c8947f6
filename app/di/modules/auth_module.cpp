#include "app/di/modules/auth_module.h"

#include "app/di/modules/pending_registrations.h"
#include "app/di/service_locator.h"

#include <server_emby/emby_connect_service.h>
#include <server_plex/plex_tv_service.h>

namespace orvane {

void registerAuthModule(ServiceLocator& locator)
{
    registerAuthStores(locator);
    locator.registerLazySingleton<EmbyConnectService>(
        [&locator] { return std::make_shared<EmbyConnectService>(locator.get<DeviceInfo>()); });
    locator.registerLazySingleton<PlexTvService>(
        [&locator] { return std::make_shared<PlexTvService>(locator.get<DeviceInfo>()); });
    registerAuthRepositories(locator);
}

} // namespace orvane
