#include "app/di/configure_dependencies.h"
#include "app/util/pin/pin_code_util.h"
#include "app/di/trailer_settings.h"

#include "app/di/app_state_providers.h"
#include "app/di/modules/server_module.h"
#include "app/di/service_locator.h"
#include "app/platform/secure_storage.h"
#include "app/startup/platform_facades.h"
#include "app/preference/user_preferences.h"
#include "orvane_net/http_overrides_io.h"

#include <jellyfin_preference/store/preference_store.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_core/models/device_info.h>

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <orvane/testing/memory_secret_store.h>
#include <orvane/testing/run_task.h>

#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

class StartupTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.path() + QStringLiteral("/orvane/preferences.json"); }

    DependencyOptions options()
    {
        DependencyOptions o;
        o.preferencesFile = file();
        o.identity.packageVersion = [] { return QStringLiteral(" 2.3.4 "); };
        o.identity.deviceDetails = [] { return std::make_pair(QStringLiteral(" den "), QStringLiteral("ThinkPad ")); };
        o.secrets = std::make_shared<orvane::testing::MemorySecretStore>();
        return o;
    }

    // One start of the application: a fresh locator over the same settings folder.
    std::unique_ptr<ServiceLocator> start()
    {
        auto locator = std::make_unique<ServiceLocator>();
        runTask(configureDependencies(*locator, options()));
        runTask(locator->get<PreferenceStore>().flushPendingWrites());
        return locator;
    }

    // Writes raw values as an older version left them.
    void seed(const std::vector<std::pair<QString, PreferenceValue>>& values)
    {
        PreferenceStore store(file());
        runTask(store.init());
        for (const auto& [key, value] : values)
            store.setValue(key, value);
        runTask(store.flushPendingWrites());
    }

    void TearDown() override
    {
        setAllowSelfSignedCertificates(false);
        SelfSignedCertificatePins::clear();
    }
};

TEST_F(StartupTest, DeviceIdIsAUuidV4StoredOnTheFirstStartAndKept)
{
    QString first;
    {
        auto locator = start();
        first = locator->get<DeviceInfo>().deviceId;
        EXPECT_TRUE(isUuidV4(first)) << first.toStdString();
        EXPECT_EQ(locator->get<PreferenceStore>().getString(QStringLiteral("device_id")), first);
    }
    auto again = start();
    EXPECT_EQ(again->get<DeviceInfo>().deviceId, first);
    // A different settings folder is a different installation.
    QTemporaryDir other;
    auto locator = std::make_unique<ServiceLocator>();
    auto o = options();
    o.preferencesFile = other.path() + QStringLiteral("/p.json");
    runTask(configureDependencies(*locator, o));
    EXPECT_NE(locator->get<DeviceInfo>().deviceId, first);
}

TEST_F(StartupTest, StaleTemporaryFilesOfAnInterruptedSaveAreRemovedBeforeTheStoreOpens)
{
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/orvane")));
    const auto write = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QString stale = file() + QStringLiteral(".aB3xY9");
    const QString other = dir.path() + QStringLiteral("/orvane/notes.txt");
    ASSERT_TRUE(write(stale));
    ASSERT_TRUE(write(other));
    auto locator = start();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(StartupTest, DeviceInfoCarriesNameClientAndVersion)
{
    auto locator = start();
    const DeviceInfo& info = locator->get<DeviceInfo>();
    EXPECT_EQ(info.deviceName, QStringLiteral("den ThinkPad"));
    EXPECT_EQ(info.clientName, QStringLiteral("Tarsel for Linux"));
    EXPECT_EQ(info.clientVersion, QStringLiteral("2.3.4"));
}

TEST(DeviceIdentityTest, FallbacksOfNameAndVersion)
{
    DeviceIdentitySource failing;
    failing.packageVersion = []() -> QString { throw std::runtime_error("no package"); };
    failing.deviceDetails = []() -> std::pair<QString, QString> { throw std::runtime_error("no facility"); };
    EXPECT_EQ(resolveAppVersion(failing), QStringLiteral("0.1.0"));
    EXPECT_EQ(resolveDeviceName(failing), QStringLiteral("Tarsel for Linux"));
    DeviceIdentitySource blank;
    blank.packageVersion = [] { return QStringLiteral("  "); };
    blank.deviceDetails = [] { return std::make_pair(QStringLiteral(" "), QString()); };
    EXPECT_EQ(resolveAppVersion(blank), QStringLiteral("0.1.0"));
    EXPECT_EQ(resolveDeviceName(blank), QStringLiteral("Linux"));
    EXPECT_FALSE(isUuidV4(QStringLiteral("00000000-0000-1000-8000-000000000000"))); // version 1
}

struct MigrationCase {
    const char* name;
    std::vector<std::pair<QString, PreferenceValue>> stored;
    std::vector<std::pair<QString, std::optional<PreferenceValue>>> expected;
};

PreferenceValue s(const char* text) { return PreferenceValue{QString::fromLatin1(text)}; }

TEST_F(StartupTest, MigrationsRunThroughStartUpOnceAndChangeNothingTheSecondTime)
{
    const std::vector<MigrationCase> cases = {
        {"bitrate 100 becomes the default", {{"pref_max_bitrate", s("100")}}, {{"pref_max_bitrate", s("200")}}},
        {"bitrate in bits per second", {{"pref_max_bitrate", s("20000000")}}, {{"pref_max_bitrate", s("20")}}},
        {"small bitrate stays", {{"pref_max_bitrate", s("999999")}}, {{"pref_max_bitrate", s("999999")}}},
        {"text bitrate stays", {{"pref_max_bitrate", s("fast")}}, {{"pref_max_bitrate", s("fast")}}},
        {"absent bitrate stays absent", {}, {{"pref_max_bitrate", std::nullopt}}},
        {"dts flag with dts-hd already off",
         {{"pref_bitstream_dts", true}, {"pref_passthrough_dts_hd", false}},
         {{"pref_passthrough_dts_core", true},
          {"pref_passthrough_dts_hd", false},
          {"pref_audio_passthrough_mode", s("manual")}}},
        {"downmix behaviour wins over manual",
         {{"audio_behavior", s("downmixToStereo")}, {"pref_bitstream_ac3", true}},
         {{"pref_passthrough_ac3", true},
          {"pref_passthrough_eac3", true},
          {"pref_downmix_to_stereo", true},
          {"pref_audio_passthrough_mode", s("disabled")}}},
        {"legacy flag stored as text is not on", {{"pref_bitstream_ac3", s("true")}}, {{"pref_passthrough_ac3", std::nullopt}}},
        {"stereo aac stored as text", {{"audio_fallback_to_stereo_aac", s("yes")}}, {{"audio_fallback_codec", s("aac")}}},
        {"stereo aac off", {{"audio_fallback_to_stereo_aac", false}}, {{"audio_fallback_codec", s("auto")}}},
        {"old codec name renamed", {{"audio_fallback_codec", s("eac3_5_1")}}, {{"audio_fallback_codec", s("eac3")}}},
        {"stereo preset", {{"pref_audio_passthrough_preset", s("stereo")}},
         {{"pref_audio_passthrough_mode", s("disabled")}, {"pref_downmix_to_stereo", true}}},
        {"advanced preset", {{"pref_audio_passthrough_preset", s("advanced")}},
         {{"pref_audio_passthrough_mode", s("manual")}, {"pref_downmix_to_stereo", std::nullopt}}},
        {"trickplay off", {{"trick_play_enabled", false}}, {{"trickplay_mode", s("disabled")}}},
        {"trickplay mode kept", {{"trick_play_enabled", false}, {"trickplay_mode", s("full")}},
         {{"trickplay_mode", s("full")}}},
        {"trickplay on", {{"trick_play_enabled", true}}, {{"trickplay_mode", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        dir.swap(fresh);
        seed(c.stored);
        std::map<QString, PreferenceValue> afterFirst;
        {
            auto locator = start();
            auto& store = locator->get<PreferenceStore>();
            for (const auto& [key, value] : c.expected)
                EXPECT_EQ(store.getValue(key), value) << key.toStdString();
            for (const char* marker : {"pref_max_bitrate_migrated_v3", "pref_audio_preference_split_v3",
                                       "pref_audio_passthrough_mode_migrated_v1", "pref_trickplay_consolidation_v1"})
                EXPECT_EQ(store.getBool(QString::fromLatin1(marker)), true) << marker;
            for (const QString& key : store.keys())
                afterFirst.emplace(key, *store.getValue(key));
        }
        // Legacy values put back after the first start are not migrated again.
        seed({{"pref_max_bitrate", s("100")}, {"trick_play_enabled", false}});
        auto locator = start();
        auto& store = locator->get<PreferenceStore>();
        EXPECT_EQ(store.getValue(QStringLiteral("pref_max_bitrate")), s("100"));
        EXPECT_EQ(store.getValue(QStringLiteral("trickplay_mode")), afterFirst.count("trickplay_mode")
                                                                        ? std::optional(afterFirst.at("trickplay_mode"))
                                                                        : std::nullopt);
        dir.swap(fresh);
    }
}

TEST_F(StartupTest, ModulesRegisterInTheirOrder)
{
    auto locator = start();
    const std::vector<QString> expected = {"DeviceInfo", "PreferenceStore", "SecretStore", "UserPreferences",
                                           "PinCodeStores", "RecentSearchesStore",
                                           "MediaServerClientFactory", "CredentialStore", "ClientCertificateStore",
                                           "AuthenticationStore", "AuthenticationPreferences", "EmbyConnectService",
                                           "PlexTvService", "UserRepository", "ServerRepository",
                                           "ServerUserRepository", "SocketHandler", "SessionRepository",
                                           "AuthRepository", "EmbyConnectRepository", "PlexRepository",
                                           "PipService", "AppStateProviders",
                                           // the user-scoped singletons built so far, in their order
                                           "MultiServerRepository", "UserViewsRepository", "LibraryScopeService",
                                           "BlockedContentGate", "SearchRepository", "ItemMutationRepository",
                                           "RowDataSource", "MediaBarRepository", "HomeViewModel"};
    EXPECT_EQ(locator->registrationLog(), expected);
    // The settings object is built during start-up (its secrets are read), the others lazily.
    EXPECT_TRUE(locator->isBuilt<UserPreferences>());
    EXPECT_FALSE(locator->isBuilt<MediaServerClientFactory>());
    // The PIN stores work over the registered preference store.
    runTask(locator->get<PinCodeStores>().kids(QStringLiteral("u1")).setPin(QStringLiteral("1234")));
    EXPECT_TRUE(locator->get<PinCodeStores>().kids(QStringLiteral("u1")).isPinEnabled());
    EXPECT_FALSE(locator->get<PinCodeStores>().profile(QStringLiteral("u1")).isPinEnabled());
}

TEST_F(StartupTest, ASecondConfigurationInTheSameProcessIsRefused)
{
    auto locator = std::make_unique<ServiceLocator>();
    runTask(configureDependencies(*locator, options()));
    EXPECT_THROW(runTask(configureDependencies(*locator, options())), ServiceAlreadyRegistered);
    // The background twin does nothing once the foreground services exist.
    const auto before = locator->registrationLog();
    runTask(configureBackgroundDependencies(*locator, true, options()));
    EXPECT_EQ(locator->registrationLog(), before);
}

TEST_F(StartupTest, BackgroundDependenciesDoNotStoreANewDeviceId)
{
    ServiceLocator locator;
    runTask(configureBackgroundDependencies(locator, false, options()));
    EXPECT_TRUE(isUuidV4(locator.get<DeviceInfo>().deviceId));
    EXPECT_FALSE(locator.get<PreferenceStore>().containsKey(QStringLiteral("device_id")));
    EXPECT_TRUE(locator.isRegistered<MediaServerClientFactory>());
    EXPECT_FALSE(locator.isRegistered<PipService>());
}

TEST_F(StartupTest, ActiveServerClientIsPublishedBySwitchAndClearedAtSignOut)
{
    auto locator = start();
    auto& providers = locator->get<AppStateProviders>();
    QSignalSpy changes(&providers, &AppStateProviders::activeServerClientChanged);
    EXPECT_FALSE(providers.hasActiveServerClient());
    auto client = locator->get<MediaServerClientFactory>().getClient(
        QStringLiteral("http://127.0.0.1:1"), QStringLiteral("s1"), ServerType::jellyfin);
    setActiveServerClient(*locator, client);
    EXPECT_EQ(providers.activeServerClient(), client);
    EXPECT_EQ(locator->getShared<MediaServerClient>(), client);
    EXPECT_EQ(locator->get<MediaServerClientFactory>().clientForServerOrActive(std::nullopt), client);
    clearActiveServerForSignOut(*locator);
    EXPECT_FALSE(providers.hasActiveServerClient());
    EXPECT_EQ(changes.count(), 2);
    // The registered client stays until the next switch replaces it.
    EXPECT_EQ(locator->getShared<MediaServerClient>(), client);
}

TEST_F(StartupTest, SelfSignedSwitchTrustsOnlyThePinnedCertificate)
{
    using orvane::testing::FakeHttpServer;
    using orvane::testing::Response;
    using orvane::testing::TestCertificates;
    seed({{"pref_allow_self_signed_certs", true}});
    auto locator = start();
    EXPECT_TRUE(allowSelfSignedCertificates());

    const auto& certs = TestCertificates::get();
    FakeHttpServer server(certs.selfSignedTls());
    server.on("GET", "/System/Info/Public").respond(Response::json(R"({"Id":"pinned"})"));
    auto client = locator->get<MediaServerClientFactory>().getClient(
        QString::fromStdString(server.url("/", "localhost")), QStringLiteral("s1"), ServerType::jellyfin);
    // The switch alone accepts nothing.
    EXPECT_ANY_THROW(runTask(client->systemApi().getPublicSystemInfo()));
    EXPECT_EQ(server.requests().size(), 0u);
    // Pinned for another port: still refused.
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), server.port() + 1,
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.selfSignedCert)));
    EXPECT_ANY_THROW(runTask(client->systemApi().getPublicSystemInfo()));
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), server.port(),
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.selfSignedCert)));
    EXPECT_EQ(runTask(client->systemApi().getPublicSystemInfo())["Id"], "pinned");
}

} // namespace

namespace {

TEST(ServerModuleTest, JellyfinClientsCarryTheRefusalHook)
{
    using orvane::testing::FakeHttpServer;
    using orvane::testing::Response;
    FakeHttpServer server;
    server.on("GET", "/System/Info").respond(Response::status(403));
    server.on("GET", "/System/Info/Public").respond(Response::status(500));
    int refusals = 0;
    DeviceInfo device{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("client"), QStringLiteral("1")};
    auto client = createRawServerClient(QString::fromStdString(server.origin()), ServerType::jellyfin, device,
                                        [&] { ++refusals; });
    EXPECT_ANY_THROW(runTask(client->systemApi().getPublicSystemInfo()));
    EXPECT_EQ(refusals, 0);
    EXPECT_ANY_THROW(runTask(client->systemApi().getSystemInfo()));
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(createRawServerClient(QStringLiteral("http://a"), ServerType::plex, device, {})->serverType(), ServerType::plex);
    EXPECT_EQ(createRawServerClient(QStringLiteral("http://a"), ServerType::emby, device, {})->serverType(), ServerType::emby);
}

} // namespace

namespace {

TEST_F(StartupTest, KidsModeAndAdminAreObservableProperties)
{
    auto locator = start();
    auto& providers = locator->get<AppStateProviders>();
    QSignalSpy kids(&providers, &AppStateProviders::kidsModeChanged);
    EXPECT_FALSE(providers.kidsMode());
    EXPECT_FALSE(providers.isAdmin()); // no user source yet
    runTask(locator->get<UserPreferences>().set(UserPreferences::kidsModeEnabled(), true));
    EXPECT_TRUE(providers.kidsMode());
    EXPECT_EQ(providers.property("kidsMode").toBool(), true);
    runTask(locator->get<UserPreferences>().set(UserPreferences::diagnosticLoggingEnabled(), true));
    EXPECT_EQ(kids.count(), 1); // other settings do not signal
    EXPECT_EQ(providers.property("userPreferences").value<QObject*>(), &locator->get<UserPreferences>());
}

} // namespace

namespace {

TEST_F(StartupTest, TrailersOpenExternallyByTheEffectiveSetting)
{
    ServiceLocator empty;
    EXPECT_FALSE(opensTrailersExternally(empty));
    auto locator = start();
    auto& preferences = locator->get<UserPreferences>();
    EXPECT_FALSE(opensTrailersExternally(*locator));
    runTask(preferences.set(UserPreferences::detailTrailersExternal(), true));
    EXPECT_TRUE(opensTrailersExternally(*locator));
    runTask(preferences.set(UserPreferences::kidsModeEnabled(), true));
    EXPECT_FALSE(opensTrailersExternally(*locator)) << "never in kids mode";
}

} // namespace
