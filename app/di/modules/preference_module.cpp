#include "app/di/modules/preference_module.h"

#include "app/di/service_locator.h"
#include "app/platform/secure_storage.h"
#include "app/preference/user_preferences.h"
#include "app/util/pin/pin_code_util.h"
#include "orvane_net/http_overrides_io.h"

namespace orvane {

void registerPreferenceModule(ServiceLocator& locator, std::shared_ptr<PreferenceStore> store,
                              PreferencePlatform platform, std::shared_ptr<SecretStore> secrets)
{
    setAllowSelfSignedCertificates(store->get(UserPreferences::allowSelfSignedCerts()));
    locator.registerSingleton<PreferenceStore>(store);
    // One secret store serves the settings, the tokens and the client certificates.
    locator.registerLazySingleton<SecretStore>([secrets = std::move(secrets)]() -> std::shared_ptr<SecretStore> {
        return secrets ? secrets : std::make_shared<SecureStorage>();
    });
    locator.registerLazySingleton<UserPreferences>(
        [store, platform = std::move(platform), &locator]() {
            // The settings object keeps the store and the secret store it was given alive.
            std::shared_ptr<SecretStore> keys = locator.getShared<SecretStore>();
            auto* prefs = new UserPreferences(*store, platform, keys.get());
            return std::shared_ptr<UserPreferences>(prefs, [store, keys](UserPreferences* p) { delete p; });
        });
    // Profile and kids-mode PINs live in the same store.
    locator.registerLazySingleton<PinCodeStores>([store] { return std::make_shared<PinCodeStores>(store); });
}

} // namespace orvane
