#include "app/startup/app_startup.h"

#include "app/l10n/current_app_locale.h"

#include "app/preference/tests/preference_fixture.h"

#include "app/di/service_locator.h"
#include "app/ui/components/artwork_request_scheduler.h"
#include "app/ui/components/image_cache_manager.h"
#include "app/platform/secure_storage.h"
#include "app/preference/user_preferences.h"
#include "app/startup/platform_detection.h"
#include "app/util/artwork_timings.h"

#include <server_core/diagnostics/server_log.h>

#include <QQmlEngine>

#include <orvane/testing/memory_secret_store.h>
#include <orvane/testing/run_task.h>
#include <toolkit/method_channel.h>

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <orvane_net/http_overrides_io.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

TEST(ImageCacheLimitsTest, ByLayoutAndTier)
{
    struct Case {
        bool tv;
        DevicePerformanceTier tier;
        int images;
        std::int64_t bytes;
    };
    const Case cases[] = {{false, DevicePerformanceTier::standard, 600, 268435456},
                          {false, DevicePerformanceTier::reduced, 600, 33554432},
                          {true, DevicePerformanceTier::standard, 500, 100663296},
                          {true, DevicePerformanceTier::reduced, 500, 33554432}};
    for (const auto& c : cases) {
        const ImageCacheLimits limits = imageCacheLimitsFor(c.tv, c.tier);
        EXPECT_EQ(limits.maxImages, c.images);
        EXPECT_EQ(limits.maxBytes, c.bytes);
    }
}

TEST(AppStartupTest, ReachesTheFirstFrameWithTheServicesWired)
{
    PlatformDetection::resetForTesting();
    QTemporaryDir dir;
    const QString scene = dir.path() + QStringLiteral("/Root.qml");
    {
        QFile file(scene);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Orvane.App 1.0\nimport Orvane.Design\nimport Orvane.L10n\n"
                   "Rectangle { objectName: \"root\"; width: 200; height: 100\n"
                   "  property var layout: Preferences.value(\"pref_interface_layout\")\n"
                   "  property string favorites: L10n.tr(\"favorites\")\n"
                   "  property string locale: L10n.localeName\n"
                   "  property string glass: Theme.glassTier }\n");
    }
    BinaryMessenger messenger;
    MethodChannel engine(QStringLiteral("orvane/ios_nimbra_control"), &messenger);
    engine.setMethodCallHandler([](const MethodCall&, MethodResultReply reply) {
        reply.success(ChannelMap{{"supportsHevc", false}, {"avcMainLevel", 41}});
    });

    ServiceLocator locator;
    std::vector<std::pair<std::int64_t, bool>> sweeps;
    StartupEnvironment env;
    env.locator = &locator;
    env.messenger = &messenger;
    env.capabilityCacheDirectory = dir.path() + QStringLiteral("/cache");
    env.dependencies.preferencesFile = dir.path() + QStringLiteral("/config/preferences.json");
    env.dependencies.secrets = std::make_shared<orvane::testing::MemorySecretStore>();
    env.rootScene = QUrl::fromLocalFile(scene);
    env.imageCacheRoot = dir.path() + QStringLiteral("/images");
    env.imageCache.enforceImageCacheBudget = [&](std::int64_t bytes, bool throttle) { sweeps.emplace_back(bytes, throttle); };

    QQuickView window;
    runTask(runStartup(window, env));
    ASSERT_NE(window.rootObject(), nullptr);
    EXPECT_EQ(window.rootObject()->property("layout").toString(), QStringLiteral("automatic"));
    // The software renderer draws no blur: the glass tier is capped to solid.
    EXPECT_EQ(window.rootObject()->property("glass").toString(), QStringLiteral("solid"));
    EXPECT_FALSE(PlatformDetection::supportsHevc());
    EXPECT_EQ(PlatformDetection::avcMainLevel(), 41);
    EXPECT_EQ(configuredImageCacheLimits().maxBytes, 268435456);
    EXPECT_TRUE(locator.isBuilt<UserPreferences>());
    // QML requests go through the application's HTTP client factory.
    EXPECT_NE(qobject_cast<OrvaneNetworkAccessManager*>(window.engine()->networkAccessManager()), nullptr);
    // The disk cache for the standard tier, registered and behind the artwork provider.
    ASSERT_TRUE(locator.isRegistered<ImageCacheManager>());
    EXPECT_EQ(locator.get<ImageCacheManager>().config().maxNrOfCacheObjects, 8000);
    EXPECT_EQ(locator.get<ImageCacheManager>().directory(), dir.path() + QStringLiteral("/images/libCachedImageData"));
    EXPECT_EQ(locator.get<ArtworkRequestScheduler>().maxInFlight(), 4);
    EXPECT_NE(window.engine()->imageProvider(QStringLiteral("artwork")), nullptr);
    EXPECT_TRUE(sweeps.empty()); // only after the first frame

    // The catalogue follows the language preference, in QML and for services alike.
    auto& preferences = locator.get<UserPreferences>();
    runTask(preferences.set(UserPreferences::languageOverride(), QStringLiteral("en_US")));
    EXPECT_EQ(window.rootObject()->property("favorites").toString(), QStringLiteral("Favorites"));
    runTask(preferences.set(UserPreferences::languageOverride(), QStringLiteral("en_GB")));
    EXPECT_EQ(window.rootObject()->property("locale").toString(), QStringLiteral("en_GB"));
    EXPECT_EQ(currentAppLocalizations().tr(QStringLiteral("favorites")), QStringLiteral("Favourites"));

    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.show();
    ASSERT_TRUE(frames.wait(10000));
    QCoreApplication::processEvents();
    // The unthrottled sweep after the first frame (a throttled one follows the application
    // becoming active).
    EXPECT_NE(std::find(sweeps.begin(), sweeps.end(), std::make_pair(std::int64_t{350} * 1048576, false)), sweeps.end());
    PlatformDetection::resetForTesting();
}

} // namespace

namespace {

class WiredPreferencesTest : public orvane::testing::PreferenceFixture {
protected:
    std::unique_ptr<UserPreferences> prefs;
    void SetUp() override
    {
        PreferenceFixture::SetUp();
        PlatformDetection::resetForTesting();
        prefs = makePrefs();
    }
    void TearDown() override
    {
        ArtworkTimings::clearLogSink();
        ServerLog::clearSink();
        ScrollSensitivity::setMultiplier(1.0);
        PlatformDetection::resetForTesting();
    }
};

TEST_F(WiredPreferencesTest, ArtworkTimingsReachTheServerLogWhileDiagnosticLoggingIsOn)
{
    std::vector<std::pair<QString, QString>> lines;
    ServerLog::setSink([&](const QString& category, ServerLogLevel, const QString& message, const std::optional<QString>&) {
        lines.emplace_back(category, message);
    });
    followDiagnosticLogging(*prefs);
    EXPECT_FALSE(ArtworkTimings::isLogging());
    runTask(prefs->set(UserPreferences::diagnosticLoggingEnabled(), true));
    EXPECT_TRUE(ArtworkTimings::isLogging());
    ArtworkTimings::emitIndex(ArtworkLogLevel::info, QStringLiteral("index ready"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, QStringLiteral("artwork"));
    EXPECT_TRUE(lines[0].second.endsWith(QStringLiteral("index ready"))) << lines[0].second.toStdString();
    runTask(prefs->set(UserPreferences::diagnosticLoggingEnabled(), false));
    EXPECT_FALSE(ArtworkTimings::isLogging());
}

TEST_F(WiredPreferencesTest, ScrollSensitivityFollowsThePreferenceOnTheDesktop)
{
    runTask(prefs->set(UserPreferences::desktopScrollSensitivity(), std::int64_t{150}));
    bindScrollSensitivity(*prefs);
    EXPECT_DOUBLE_EQ(ScrollSensitivity::multiplier(), 1.5);
    runTask(prefs->set(UserPreferences::desktopScrollSensitivity(), std::int64_t{80}));
    EXPECT_DOUBLE_EQ(ScrollSensitivity::multiplier(), 0.8);
    runTask(prefs->set(UserPreferences::desktopScrollSensitivity(), std::int64_t{0}));
    EXPECT_DOUBLE_EQ(ScrollSensitivity::multiplier(), 0.8);
}

TEST_F(WiredPreferencesTest, NoScrollBindingInTheTvLayout)
{
    PlatformDetection::setInterfaceLayout(InterfaceLayout::tv);
    runTask(prefs->set(UserPreferences::desktopScrollSensitivity(), std::int64_t{150}));
    bindScrollSensitivity(*prefs);
    EXPECT_DOUBLE_EQ(ScrollSensitivity::multiplier(), 1.0);
}

} // namespace
