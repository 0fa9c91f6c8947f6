#include "app/di/trailer_settings.h"

#include "app/di/service_locator.h"
#include "app/preference/user_preferences.h"

namespace orvane {

bool opensTrailersExternally()
{
    return opensTrailersExternally(ServiceLocator::instance());
}

bool opensTrailersExternally(ServiceLocator& locator)
{
    try {
        const auto preferences = locator.tryGet<UserPreferences>();
        return preferences && preferences->effectiveDetailTrailersExternal();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orvane
