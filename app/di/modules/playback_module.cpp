#include "app/di/modules/playback_module.h"

#include "app/di/modules/pending_registrations.h"
#include "app/di/service_locator.h"
#include "app/startup/platform_facades.h"

namespace orvane {

void registerPlaybackModule(ServiceLocator& locator)
{
    locator.registerSingleton<PipService>(std::make_shared<PipService>());
    registerPlaybackServices(locator);
}

} // namespace orvane
