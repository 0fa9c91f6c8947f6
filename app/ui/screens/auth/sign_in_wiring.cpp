#include "sign_in_wiring.h"

#include "profile_pin_gate.h"
#include "server_certificate_trust.h"
#include "sign_in_dialog_host.h"
#include "sign_in_screens.h"

#include "app/auth/repositories/auth_repository.h"
#include "app/auth/repositories/emby_connect_repository.h"
#include "app/auth/repositories/plex_repository.h"
#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/server_user_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/services/server_discovery_service_io.h"
#include "app/auth/store/authentication_preferences.h"
#include "app/auth/store/authentication_store.h"
#include "app/auth/store/client_certificate_store.h"
#include "app/auth/store/credential_store.h"
#include "app/di/service_locator.h"
#include "app/preference/user_preferences.h"
#include "app/startup/platform_detection.h"
#include "app/util/pin/pin_code_util.h"

#include <jellyfin_preference/store/preference_store.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_plex/plex_tv_service.h>

namespace orvane {

QVariantMap registerSignInScreens(ServiceLocator& locator, std::function<void(const QString&)> navigate, QObject* owner)
{
    SignInServices services;
    services.servers = locator.getShared<ServerRepository>();
    services.serverUsers = locator.getShared<ServerUserRepository>();
    services.auth = locator.getShared<AuthRepository>();
    services.sessions = locator.getShared<SessionRepository>();
    services.store = locator.getShared<AuthenticationStore>();
    services.authPreferences = locator.getShared<AuthenticationPreferences>();
    services.credentials = locator.getShared<CredentialStore>();
    services.clients = locator.getShared<MediaServerClientFactory>();
    services.preferences = locator.getShared<PreferenceStore>();
    services.plex = locator.tryGet<PlexRepository>();
    services.plexAccount = locator.tryGet<PlexTvService>();
    services.embyConnect = locator.tryGet<EmbyConnectRepository>();
    services.device = locator.get<DeviceInfo>();
    services.discovery = [] { return std::make_unique<ServerDiscoveryService>(); };
    services.pins = std::make_shared<ProfilePinGate>(locator.getShared<PinCodeStores>());
    services.navigate = navigate;
    // The PIN, self-signed and client-certificate dialogs are drawn by the shell's dialog layer.
    auto trust = std::make_shared<ServerCertificateTrust>(services.preferences);
    trust->restorePins();
    auto* dialogs = new SignInDialogHost(owner);
    SignInDialogHost::install(dialogs);
    connectSignInDialogs(services, *dialogs, trust, locator.getShared<ClientCertificateStore>());
    QObject::connect(services.sessions.get(), &SessionRepository::navigationRequested, owner,
                     [navigate](const QString& location) { navigate(location); });
    auto* screens = new SignInScreens(std::move(services), StartupNetwork{}, owner);
    screens->setTvLayout(PlatformDetection::isTV());
    const std::shared_ptr<UserPreferences> userPreferences = locator.tryGet<UserPreferences>();
    screens->setKeyboardStyle([userPreferences] {
        return userPreferences ? static_cast<int>(userPreferences->get(UserPreferences::keyboardStyle())) : 0;
    });
    registerSignInQml(screens);
    return SignInScreens::pages();
}

} // namespace orvane
