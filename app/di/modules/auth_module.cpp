#include "app/di/modules/auth_module.h"

#include "app/auth/repositories/auth_repository.h"
#include "app/auth/repositories/emby_connect_repository.h"
#include "app/auth/repositories/plex_repository.h"
#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/server_user_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/repositories/user_repository.h"
#include "app/auth/services/server_discovery_service_io.h"
#include "app/auth/services/socket_handler.h"
#include "app/auth/store/authentication_preferences.h"
#include "app/auth/store/authentication_store.h"
#include "app/auth/store/client_certificate_store.h"
#include "app/auth/store/credential_store.h"
#include "app/di/active_stream_resolver.h"
#include "app/di/modules/server_module.h"
#include "app/di/modules/user_scoped_singletons.h"
#include "app/di/service_locator.h"
#include "app/platform/secure_storage.h"

#include <jellyfin_preference/store/preference_store.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_emby/emby_connect_service.h>
#include <server_plex/plex_tv_service.h>

namespace orvane {
namespace {

void registerAuthStores(ServiceLocator& locator)
{
    locator.registerLazySingleton<CredentialStore>(
        [&locator] { return createCredentialStore(locator.getShared<SecretStore>()); });
    locator.registerLazySingleton<ClientCertificateStore>(
        [&locator] { return createClientCertificateStore(locator.getShared<SecretStore>()); });
    locator.registerLazySingleton<AuthenticationStore>([&locator] {
        auto store = std::make_shared<AuthenticationStore>(locator.getShared<PreferenceStore>(),
                                                           locator.getShared<SecretStore>());
        store->setSecretStoreRefusedHandler([&locator] {
            if (auto credentials = locator.tryGet<CredentialStore>())
                credentials->markSecureStorageUnavailable();
        });
        return store;
    });
    locator.registerLazySingleton<AuthenticationPreferences>(
        [&locator] { return std::make_shared<AuthenticationPreferences>(locator.getShared<PreferenceStore>()); });
}

SessionCompanion sessionWiring(ServiceLocator& locator)
{
    SessionCompanion c;
    c.setActiveServerClient = [&locator](std::shared_ptr<MediaServerClient> client) {
        setActiveServerClient(locator, std::move(client));
    };
    c.resetUserScopedSingletons = [&locator] { resetUserScopedSingletons(locator); };
    c.setActiveStreamResolver = [&locator](std::shared_ptr<MediaServerClient> client) {
        setActiveStreamResolver(locator, std::move(client));
    };
    c.clearActiveServerForSignOut = [&locator] { clearActiveServerForSignOut(locator); };
    return c;
}

void registerAuthRepositories(ServiceLocator& locator)
{
    locator.registerLazySingleton<UserRepository>([] { return std::make_shared<UserRepository>(); });
    locator.registerLazySingleton<ServerRepository>([&locator] {
        return std::make_shared<ServerRepository>(locator.getShared<AuthenticationStore>(),
                                                  locator.getShared<MediaServerClientFactory>(),
                                                  locator.getShared<ClientCertificateStore>(),
                                                  locator.getShared<CredentialStore>());
    });
    locator.registerLazySingleton<ServerUserRepository>(
        [&locator] { return std::make_shared<ServerUserRepository>(locator.getShared<AuthenticationStore>()); });
    if (!locator.isRegistered<SocketHandler>())
        locator.registerLazySingleton<SocketHandler>([] { return std::make_shared<SocketHandler>(); });
    locator.registerLazySingleton<SessionRepository>([&locator] {
        SessionRepositoryDependencies deps;
        deps.store = locator.getShared<AuthenticationStore>();
        deps.preferences = locator.getShared<AuthenticationPreferences>();
        deps.credentials = locator.getShared<CredentialStore>();
        deps.clients = locator.getShared<MediaServerClientFactory>();
        deps.socket = locator.getShared<SocketHandler>();
        deps.servers = locator.getShared<ServerRepository>();
        deps.users = locator.getShared<UserRepository>();
        deps.companion = sessionWiring(locator);
        deps.plexAccountService = [&locator] { return locator.tryGet<PlexTvService>(); };
        return std::make_shared<SessionRepository>(std::move(deps));
    });
    locator.registerLazySingleton<AuthRepository>([&locator] {
        return std::make_shared<AuthRepository>(locator.getShared<AuthenticationStore>(),
                                                locator.getShared<AuthenticationPreferences>(),
                                                locator.getShared<UserRepository>());
    });
    locator.registerLazySingleton<EmbyConnectRepository>([&locator] {
        return std::make_shared<EmbyConnectRepository>(
            locator.getShared<EmbyConnectService>(), locator.getShared<ServerRepository>(),
            locator.getShared<AuthenticationStore>(), locator.getShared<SessionRepository>());
    });
    locator.registerLazySingleton<PlexRepository>([&locator] {
        return std::make_shared<PlexRepository>(locator.getShared<PlexTvService>(), locator.getShared<ServerRepository>(),
                                                locator.getShared<AuthenticationStore>(),
                                                locator.getShared<SessionRepository>(),
                                                [] { return std::make_unique<ServerDiscoveryService>(); });
    });
}

} // namespace

void registerAuthModule(ServiceLocator& locator)
{
    registerAuthStores(locator);
    locator.registerLazySingleton<EmbyConnectService>(
        [&locator] { return std::make_shared<EmbyConnectService>(locator.get<DeviceInfo>()); });
    locator.registerLazySingleton<PlexTvService>(
        [&locator] { return std::make_shared<PlexTvService>(locator.get<DeviceInfo>()); });
    registerAuthRepositories(locator);
}

QCoro::Task<void> initAuthenticationStore(ServiceLocator& locator)
{
    co_await locator.get<AuthenticationStore>().init();
}

QCoro::Task<void> installStoredClientCertificates(ServiceLocator& locator, bool)
{
    co_await installClientCertificates(locator.get<ClientCertificateStore>(), false);
}

} // namespace orvane
