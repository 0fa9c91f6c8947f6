#include "app/di/configure_dependencies.h"

#include <orvane_core/private_files.h>
#include <orvane_design/theme_folder.h>

#include <QFileInfo>

#include "app/di/modules/app_module.h"
#include "app/di/modules/auth_module.h"
#include "app/di/modules/library_data_registrations.h"
#include "app/di/modules/pending_registrations.h"
#include "app/di/modules/playback_module.h"
#include "app/di/modules/preference_module.h"
#include "app/di/modules/server_module.h"
#include "app/di/service_locator.h"
#include "app/di/startup_migrations.h"
#include "app/preference/user_preferences.h"
#include "app/util/build_info.h"
#include "orvane_net/http_overrides_io.h"

#include <jellyfin_preference/store/preference_store.h>
#include <server_core/models/device_info.h>
#include <server_core/network/server_user_agent.h>

namespace orvane {
namespace {

QCoro::Task<std::shared_ptr<PreferenceStore>> openStore(const QString& file)
{
    auto store = std::make_shared<PreferenceStore>(file);
    co_await store->init();
    co_return store;
}

// A process killed mid-write leaves the temporary files of its atomic saves behind; they are
// removed before anything writes again.
void removeStaleSaves(const QString& preferencesFile)
{
    const QString file = preferencesFile.isEmpty() ? PreferenceStore::defaultFilePath() : preferencesFile;
    removeStaleSaveFiles(QFileInfo(file).absolutePath(), false);
    removeStaleSaveFiles(ThemeFolder::dataRoot());
}

} // namespace

QCoro::Task<void> configureDependencies(ServiceLocator& locator, DependencyOptions options)
{
    removeStaleSaves(options.preferencesFile);
    std::shared_ptr<PreferenceStore> store = co_await openStore(options.preferencesFile);
    AppBeta::load();
    setServerUserAgentVersion(resolveAppVersion(options.identity));
    co_await runStartupMigrations(*store);

    const QString deviceId = co_await readOrCreateDeviceId(*store, true);
    locator.registerSingleton<DeviceInfo>(std::make_shared<DeviceInfo>(makeDeviceInfo(deviceId, options.identity)));

    registerPreferenceModule(locator, store, options.preferencePlatform, options.secrets);
    // The settings object reads its secrets before any screen asks for them.
    co_await locator.get<UserPreferences>().loadSecrets();
    registerRecentSearchesStore(locator);
    registerOfflineStorageServices(locator);
    co_await warmOfflineCatalog(locator);
    registerConnectivityService(locator);
    registerServerModule(locator);
    registerAuthModule(locator);
    co_await initAuthenticationStore(locator);
    registerPlaybackModule(locator);
    registerAppModule(locator);
    co_await installStoredClientCertificates(locator, true);
    registerDiagnosticsServices(locator);
}

QCoro::Task<void> configureBackgroundDependencies(ServiceLocator& locator, bool offline, DependencyOptions options)
{
    if (locator.isRegistered<DeviceInfo>())
        co_return;
    configureHttpOverrides();
    std::shared_ptr<PreferenceStore> store = co_await openStore(options.preferencesFile);
    const QString deviceId = co_await readOrCreateDeviceId(*store, false);
    setServerUserAgentVersion(resolveAppVersion(options.identity));
    locator.registerSingleton<DeviceInfo>(std::make_shared<DeviceInfo>(makeDeviceInfo(deviceId, options.identity)));
    registerPreferenceModule(locator, store, options.preferencePlatform, options.secrets);
    if (offline)
        registerOfflineStorageServices(locator);
    registerServerModule(locator);
    registerAuthModule(locator);
    co_await initAuthenticationStore(locator);
    co_await installStoredClientCertificates(locator, false);
}

} // namespace orvane
