#include "preference_fixture.h"

#include "app/platform/secure_storage.h"
#include <orvane/testing/memory_secret_store.h>
#include "app/preference/preferences_bridge.h"

#include <QSignalSpy>

using namespace orvane;
using orvane::testing::runTask;
using U = UserPreferences;

namespace {

class UserPreferencesTest : public orvane::testing::PreferenceFixture {};

TEST_F(UserPreferencesTest, ScopedWritesLandUnderTheTrimmedProfileKey)
{
    signIn(QStringLiteral("srv1"), QStringLiteral("  user1 "));
    auto prefs = makePrefs();
    runTask(prefs->set(U::skipForwardLength(), std::int64_t{15000}));
    EXPECT_EQ(store->getInt(QStringLiteral("skipForwardLength_srv1_user1")), 15000);
    EXPECT_FALSE(store->containsKey(QStringLiteral("skipForwardLength")));

    store->setString(QStringLiteral("pref_last_user_id"), QStringLiteral("   "));
    runTask(prefs->set(U::skipForwardLength(), std::int64_t{5000}));
    EXPECT_EQ(store->getInt(QStringLiteral("skipForwardLength")), 5000);

    // Device-wide settings never take the suffix.
    signIn(QStringLiteral("srv1"), QStringLiteral("user1"));
    runTask(prefs->set(U::playerVolume(), 40.0));
    EXPECT_EQ(store->getDouble(QStringLiteral("player_volume")), 40.0);
}

TEST_F(UserPreferencesTest, SwitchingProfileSwitchesValuesAndFallsBackToTheDeviceValue)
{
    auto prefs = makePrefs();
    store->setString(QStringLiteral("pref_subtitle_mode"), QStringLiteral("always")); // device-wide
    signIn(QStringLiteral("s"), QStringLiteral("alice"));
    EXPECT_EQ(prefs->get(U::subtitleMode()), SubtitleMode::always);
    EXPECT_FALSE(prefs->containsPreference(U::subtitleMode(), true));
    EXPECT_TRUE(prefs->containsPreference(U::subtitleMode()));
    runTask(prefs->set(U::subtitleMode(), SubtitleMode::forced));
    EXPECT_EQ(prefs->get(U::subtitleMode()), SubtitleMode::forced);
    EXPECT_TRUE(prefs->containsPreference(U::subtitleMode(), true));

    signIn(QStringLiteral("s"), QStringLiteral("bob"));
    EXPECT_EQ(prefs->get(U::subtitleMode()), SubtitleMode::always);
    runTask(prefs->set(U::kidsModeEnabled(), true));
    signIn(QStringLiteral("s"), QStringLiteral("alice"));
    EXPECT_EQ(prefs->get(U::subtitleMode()), SubtitleMode::forced);
    EXPECT_FALSE(prefs->get(U::kidsModeEnabled()));

    // Signed out: scoped settings are never "contained", but the device value still reads.
    store->remove(QStringLiteral("pref_last_server_id"));
    EXPECT_FALSE(prefs->containsPreference(U::subtitleMode()));
    EXPECT_EQ(prefs->get(U::subtitleMode()), SubtitleMode::always);
    EXPECT_FALSE(prefs->containsPreference(U::playerVolume(), true));
}

TEST_F(UserPreferencesTest, FixedValuesWinOverWhatIsStored)
{
    auto prefs = makePrefs();
    runTask(prefs->set(U::maxBitrate(), QStringLiteral("10")));
    EXPECT_EQ(text(QStringLiteral("pref_max_bitrate")), QStringLiteral("10"));
    EXPECT_EQ(prefs->get(U::maxBitrate()), QStringLiteral("200"));
    store->setString(QStringLiteral("pref_max_video_resolution"), QStringLiteral("res720p"));
    EXPECT_EQ(prefs->get(U::maxVideoResolution()), MaxVideoResolution::auto_);
    runTask(prefs->set(U::mediaBarItemCount(), QStringLiteral("25")));
    EXPECT_EQ(prefs->get(U::mediaBarItemCount()), QStringLiteral("5"));
    runTask(prefs->set(U::mediaBarMode(), QStringLiteral("off")));
    EXPECT_EQ(prefs->get(U::mediaBarMode()), QStringLiteral("orvane"));
    EXPECT_EQ(prefs->get(U::mediaBarIntervalMs()), 10000);
    EXPECT_TRUE(prefs->get(U::mediaBarTrailerAudio()));
    EXPECT_EQ(prefs->get(U::mediaBarEnabledRatings()), QStringLiteral("imdb,tmdb,tomatoes"));
    EXPECT_EQ(prefs->get(U::defaultDownloadQuality()), QStringLiteral("original"));
    EXPECT_EQ(prefs->valueForKey(QStringLiteral("pref_max_video_resolution")), QVariant(QStringLiteral("auto")));
}

TEST_F(UserPreferencesTest, RemovalDeletesTheProfileAndTheDeviceValue)
{
    auto prefs = makePrefs();
    store->setBool(QStringLiteral("pref_kids_mode"), true);
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    store->setBool(QStringLiteral("pref_kids_mode_s_u"), true);
    runTask(prefs->removePreference(U::kidsModeEnabled()));
    EXPECT_FALSE(store->containsKey(QStringLiteral("pref_kids_mode")));
    EXPECT_FALSE(store->containsKey(QStringLiteral("pref_kids_mode_s_u")));
}

TEST_F(UserPreferencesTest, ABatchNotifiesOnceAfterItsLastWrite)
{
    auto prefs = makePrefs();
    int notified = 0;
    std::int64_t seenAtNotification = 0;
    prefs->addListener([&] {
        ++notified;
        seenAtNotification = prefs->get(U::skipBackLength());
    });
    QSignalSpy spy(prefs.get(), &UserPreferences::changed);
    runTask(prefs->batchNotifications([&]() -> QCoro::Task<void> {
        for (std::int64_t v : {1000, 3000, 5000, 10000, 15000})
            co_await prefs->set(U::skipBackLength(), v);
    }));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(seenAtNotification, 15000);
    EXPECT_EQ(spy.count(), 1);

    runTask(prefs->batchNotifications([]() -> QCoro::Task<void> { co_return; }));
    EXPECT_EQ(notified, 1);

    // A failing action still releases its notification before the failure passes on.
    EXPECT_THROW(runTask(prefs->batchNotifications([&]() -> QCoro::Task<void> {
                     co_await prefs->set(U::skipBackLength(), std::int64_t{1000});
                     throw std::runtime_error("boom");
                 })),
                 std::runtime_error);
    EXPECT_EQ(notified, 2);
    runTask(prefs->set(U::skipBackLength(), std::int64_t{3000}));
    EXPECT_EQ(notified, 3);
}

TEST_F(UserPreferencesTest, SubtitleModeNoneClearsTheLanguageAndLeavingItSeedsTheLocale)
{
    auto prefs = makePrefs();
    runTask(prefs->set(U::defaultSubtitleLanguage(), QStringLiteral("fra")));
    runTask(prefs->set(U::subtitleMode(), SubtitleMode::none));
    EXPECT_EQ(prefs->get(U::defaultSubtitleLanguage()), QString());
    runTask(prefs->set(U::subtitleMode(), SubtitleMode::always));
    EXPECT_EQ(prefs->get(U::defaultSubtitleLanguage()), QStringLiteral("eng"));

    // With a profile that stored its own language, leaving `none` keeps it.
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    runTask(prefs->set(U::subtitleMode(), SubtitleMode::none));
    runTask(prefs->set(U::defaultSubtitleLanguage(), QStringLiteral("deu")));
    runTask(prefs->set(U::subtitleMode(), SubtitleMode::forced));
    EXPECT_EQ(prefs->get(U::defaultSubtitleLanguage()), QStringLiteral("deu"));
}

TEST_F(UserPreferencesTest, RuntimeKeysAreScopedOrDeviceWideAsDeclared)
{
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    auto prefs = makePrefs();
    const auto rowType = U::homeRowImageType(HomeSectionType::libraryTilesSmall);
    EXPECT_EQ(rowType.key(), QStringLiteral("homeRowImageType_smalllibrarytiles"));
    EXPECT_EQ(prefs->get(rowType), ImageType::thumb);
    EXPECT_EQ(prefs->get(U::homeRowImageType(HomeSectionType::resume)), ImageType::poster);
    runTask(prefs->set(rowType, ImageType::banner));
    EXPECT_EQ(text(QStringLiteral("homeRowImageType_smalllibrarytiles_s_u")), QStringLiteral("banner"));
    EXPECT_TRUE(prefs->isScopedPreference(rowType));
}

TEST_F(UserPreferencesTest, QmlBridgeReadsAndWritesByKey)
{
    auto prefs = makePrefs();
    PreferencesBridge bridge(*prefs);
    EXPECT_EQ(bridge.value(QStringLiteral("pref_clock_behavior")), QVariant(QStringLiteral("always")));
    EXPECT_EQ(bridge.enumValues(QStringLiteral("pref_clock_behavior")),
              (QStringList{QStringLiteral("always"), QStringLiteral("inMenus"), QStringLiteral("never")}));
    QSignalSpy changed(&bridge, &PreferencesBridge::changed);
    QSignalSpy failed(&bridge, &PreferencesBridge::writeFailed);
    bridge.setValue(QStringLiteral("pref_clock_behavior"), QStringLiteral("never"));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(prefs->get(U::clockBehavior()), ClockBehavior::never);
    EXPECT_EQ(bridge.revision(), 1);
    bridge.setValue(QStringLiteral("pref_clock_behavior"), QStringLiteral("Never"));
    bridge.setValue(QStringLiteral("confirm_exit"), QVariantMap());
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return failed.count() == 2; }));
    bridge.setValue(QStringLiteral("player_volume"), 55);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return changed.count() == 2; }));
    EXPECT_DOUBLE_EQ(prefs->get(U::playerVolume()), 55.0);
    EXPECT_EQ(bridge.value(QStringLiteral("skipForwardLength")).toLongLong(), 30000);
}

TEST_F(UserPreferencesTest, AlwaysAuthenticateIsReadable)
{
    auto prefs = makePrefs();
    EXPECT_FALSE(prefs->alwaysAuthenticateRequired());
    runTask(prefs->set(U::alwaysAuthenticate(), true));
    EXPECT_TRUE(prefs->alwaysAuthenticateRequired());
}

using MemorySecrets = orvane::testing::MemorySecretStore;

TEST_F(UserPreferencesTest, AccessKeysLiveInTheSecretStoreAndLeaveThePlainStore)
{
    MemorySecrets secrets;
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    store->setString(QStringLiteral("tmdbApiKey_s_u"), QStringLiteral("plain-key"));
    auto prefs = makePrefs(&secrets);
    EXPECT_EQ(prefs->get(U::tmdbApiKey()), QStringLiteral("plain-key"));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !store->containsKey(QStringLiteral("tmdbApiKey_s_u")); }));
    EXPECT_EQ(secrets.values.value(QStringLiteral("tmdbApiKey_s_u")), QStringLiteral("plain-key"));
    EXPECT_EQ(prefs->get(U::tmdbApiKey()), QStringLiteral("plain-key"));

    runTask(prefs->set(U::mdblistApiKey(), QStringLiteral("new-secret")));
    EXPECT_EQ(secrets.values.value(QStringLiteral("mdblistApiKey_s_u")), QStringLiteral("new-secret"));
    runTask(prefs->flushPendingWrites());
    for (const QString& key : store->keys()) {
        const auto v = store->getValue(key);
        const QString* s = v ? std::get_if<QString>(&*v) : nullptr;
        EXPECT_FALSE(s && (s->contains(QLatin1String("secret")) || s->contains(QLatin1String("plain-key"))))
            << key.toStdString();
    }

    // A device-wide plain copy from before profiles is not duplicated by the start-up migration;
    // the profile's first read moves it.
    store->setString(QStringLiteral("mdblistApiKey"), QStringLiteral("old-device-key"));
    signIn(QStringLiteral("s"), QStringLiteral("v"));
    auto migrated = makePrefs(&secrets);
    EXPECT_FALSE(store->containsKey(QStringLiteral("mdblistApiKey_s_v")));
    EXPECT_EQ(migrated->get(U::mdblistApiKey()), QStringLiteral("old-device-key"));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !store->containsKey(QStringLiteral("mdblistApiKey")); }));
    EXPECT_EQ(secrets.values.value(QStringLiteral("mdblistApiKey_s_v")), QStringLiteral("old-device-key"));
    signIn(QStringLiteral("s"), QStringLiteral("u"));

    // A second settings object (a restart) finds the keys in the secret store.
    auto again = makePrefs(&secrets);
    runTask(again->loadSecrets());
    EXPECT_EQ(again->get(U::mdblistApiKey()), QStringLiteral("new-secret"));
}

TEST_F(UserPreferencesTest, WithoutASecretServiceAccessKeysStayInMemoryAndThePlainCopyStays)
{
    MemorySecrets secrets;
    secrets.durable = false;
    store->setString(QStringLiteral("tmdbApiKey"), QStringLiteral("legacy"));
    auto prefs = makePrefs(&secrets);
    EXPECT_EQ(prefs->get(U::tmdbApiKey()), QStringLiteral("legacy"));
    runTask(prefs->flushPendingWrites());
    orvane::testing::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    // Not moved, so not lost: the secret store could not keep it.
    EXPECT_EQ(text(QStringLiteral("tmdbApiKey")), QStringLiteral("legacy"));
    EXPECT_FALSE(prefs->secretStorageAvailable());
    // A new value is never written to the plain store.
    runTask(prefs->set(U::tmdbApiKey(), QStringLiteral("fresh")));
    EXPECT_EQ(prefs->get(U::tmdbApiKey()), QStringLiteral("fresh"));
    EXPECT_FALSE(store->containsKey(QStringLiteral("tmdbApiKey")));
}

} // namespace
