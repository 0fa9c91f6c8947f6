#pragma once
// The preference module: the opened preference store and the settings object over it. Before
// registering, the self-signed-certificate switch is read from the store: with it on, a server
// certificate that fails verification is accepted only when it is the one the user pinned for
// that host and port.
#include "app/preference/preference_platform.h"

#include <memory>

namespace orvane {

class PreferenceStore;
class SecretStore;
class ServiceLocator;

void registerPreferenceModule(ServiceLocator& locator, std::shared_ptr<PreferenceStore> store,
                              PreferencePlatform platform = PreferencePlatform::system(),
                              std::shared_ptr<SecretStore> secrets = {});

} // namespace orvane
