#include "app/di/modules/app_module.h"

#include "app/di/app_state_providers.h"
#include "app/di/modules/pending_registrations.h"
#include "app/di/modules/user_scoped_singletons.h"
#include "app/di/service_locator.h"
#include "app/preference/user_preferences.h"

namespace orvane {

void registerAppModule(ServiceLocator& locator)
{
    registerAppModuleServices(locator);
    locator.registerLazySingleton<AppStateProviders>(
        [&locator] { return std::make_shared<AppStateProviders>(locator.getShared<UserPreferences>()); });
    registerUserScopedSingletons(locator);
}

} // namespace orvane
