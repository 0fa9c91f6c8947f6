#include "app/di/modules/app_module.h"

#include "app/di/app_state_providers.h"
#include "app/di/modules/pending_registrations.h"
#include "app/di/modules/user_scoped_singletons.h"
#include "app/di/service_locator.h"
#include "app/preference/user_preferences.h"
#include "app/ui/components/artwork_request_scheduler.h"
#include "app/ui/components/image_cache_manager.h"

namespace orvane {

namespace {

// The image disk cache start-up configured (it outlives the locator's registrations).
void registerImageCacheServices(ServiceLocator& locator)
{
    ImageDiskCache* cache = imageDiskCache();
    if (!cache)
        return;
    if (!locator.isRegistered<ImageCacheManager>())
        locator.registerSingleton<ImageCacheManager>(std::shared_ptr<ImageCacheManager>(std::shared_ptr<void>(), &cache->manager()));
    if (!locator.isRegistered<ArtworkRequestScheduler>())
        locator.registerSingleton<ArtworkRequestScheduler>(
            std::shared_ptr<ArtworkRequestScheduler>(std::shared_ptr<void>(), &cache->scheduler()));
}

} // namespace

void registerAppModule(ServiceLocator& locator)
{
    registerImageCacheServices(locator);
    registerAppModuleServices(locator);
    locator.registerLazySingleton<AppStateProviders>(
        [&locator] { return std::make_shared<AppStateProviders>(locator.getShared<UserPreferences>()); });
    registerUserScopedSingletons(locator);
}

} // namespace orvane
