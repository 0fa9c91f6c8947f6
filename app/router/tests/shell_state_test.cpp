#include "router_fixture.h"

#include "app/preference/tests/preference_fixture.h"
#include "app/preference/user_preferences.h"
#include "app/router/app_overlays.h"
#include "app/router/app_shell.h"
#include "app/router/home_refresh_bus.h"
#include "app/router/music_navigation.h"
#include "app/router/root_app_state.h"
#include "app/l10n/app_localizations.h"

#include <custom_tv_text_field/custom_keyboard_state.h>
#include <custom_tv_text_field/keyboard_controller.h>
#include <custom_tv_text_field/keyboard_strings.h>
#include <custom_tv_text_field/tv_text_field_state.h>
#include "app/router/route_observers.h"
#include "app/router/times_up_gate.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>

#include <QKeyEvent>
#include <QSignalSpy>

namespace orvane {
namespace {

TEST(OfflineBanner, ShowsForEachConditionUntilDismissed)
{
    testing::VirtualClock clock;
    bool tv = false;
    int switches = 0;
    OfflineBanner banner([&] { return tv; }, [&] { ++switches; }, clock);
    banner.update(true, true);
    EXPECT_FALSE(banner.shown());

    banner.update(false, true);
    EXPECT_TRUE(banner.shown());
    EXPECT_EQ(banner.title(), QStringLiteral("You're offline"));
    EXPECT_EQ(banner.subtitle(), QStringLiteral("Showing your downloads"));
    EXPECT_EQ(banner.swipeKey(), QStringLiteral("offline_banner_network"));
    EXPECT_TRUE(banner.actionLabel().isEmpty());
    clock.advance(std::chrono::seconds(7));
    EXPECT_TRUE(banner.leaving());
    clock.advance(std::chrono::milliseconds(180));
    EXPECT_FALSE(banner.shown()); // slid away by itself
    banner.update(false, true);
    EXPECT_FALSE(banner.shown()); // same condition: stays hidden

    banner.update(true, false);
    EXPECT_TRUE(banner.shown());
    EXPECT_EQ(banner.title(), QStringLiteral("Can't reach your server"));
    EXPECT_EQ(banner.actionLabel(), QStringLiteral("Switch Server"));
    banner.switchServer();
    EXPECT_EQ(switches, 1);
    const int generation = banner.generation();
    banner.swipedAway();
    EXPECT_FALSE(banner.shown());
    // Losing the network while dismissed for the server shows it again.
    banner.update(false, false);
    EXPECT_TRUE(banner.shown());
    EXPECT_EQ(banner.generation(), generation + 1);

    tv = true;
    EXPECT_TRUE(banner.subtitle().isEmpty());
    EXPECT_FALSE(banner.closable());
    EXPECT_TRUE(banner.countdown());
}

TEST(FloatingNotifications, CardsGoAwayAfterSevenSecondsOrATap)
{
    testing::VirtualClock clock;
    bool tv = false;
    FloatingNotifications cards([&] { return tv; }, clock);
    int taps = 0;
    const int first = cards.show(QString(), QStringLiteral("Body only"), [&] { ++taps; });
    clock.advance(std::chrono::seconds(3));
    const int second = cards.show(QStringLiteral("Title"), QStringLiteral("Body"));
    EXPECT_EQ(cards.cards().size(), 2);
    cards.tap(second); // no tap action: nothing
    EXPECT_FALSE(cards.cards()[1].toMap().value(QStringLiteral("leaving")).toBool());
    cards.tap(first);
    EXPECT_EQ(taps, 1);
    clock.advance(std::chrono::milliseconds(220));
    EXPECT_EQ(cards.cards().size(), 1);
    clock.advance(std::chrono::seconds(6)); // seven seconds after it appeared
    EXPECT_EQ(cards.cards().size(), 1);
    clock.advance(std::chrono::milliseconds(1220));
    EXPECT_TRUE(cards.cards().isEmpty());

    tv = true;
    const int third = cards.show(QStringLiteral("T"), QString(), [&] { ++taps; });
    cards.tap(third);
    EXPECT_EQ(taps, 1); // taps do nothing in the TV layout
}

TEST(ProgressSnackBar, HidesWhetherTheOperationSucceedsOrThrows)
{
    SnackBarHost host;
    const int value = testing::runTask(withProgressSnackBar<int>(&host, QStringLiteral("Searching subtitles..."),
                                                                 [&]() -> QCoro::Task<int> {
                                                                     EXPECT_TRUE(host.visible());
                                                                     co_return 7;
                                                                 }));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(host.visible());
    EXPECT_THROW(testing::runTask(withProgressSnackBar<int>(&host, QStringLiteral("x"),
                                                            []() -> QCoro::Task<int> {
                                                                throw std::runtime_error("failed");
                                                                co_return 0;
                                                            })),
                 std::runtime_error);
    EXPECT_FALSE(host.visible());
}

using TimesUpTest = testing::RouterFixture;

TEST_F(TimesUpTest, GateCoversEverythingButTheSignInRoutes)
{
    testing::VirtualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    TimesUpAccessStatus status{false, std::nullopt};
    std::optional<QString> serverId = QStringLiteral("srv /1");
    TimesUpGate gate(*router, {[&] { return status; }, [&] { return serverId; }, [] { return true; }}, clock);
    signIn();
    router->go(QStringLiteral("/home"));
    EXPECT_TRUE(gate.isShowing());
    EXPECT_TRUE(gate.resumeMessage().isEmpty());
    router->go(QStringLiteral("/login"));
    EXPECT_FALSE(gate.isShowing());
    router->go(QStringLiteral("/home"));
    gate.openUserPicker();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/server?serverId=srv%20%2F1"));
    EXPECT_EQ(args().value(QStringLiteral("serverId")), QStringLiteral("srv /1"));
    serverId.reset();
    gate.openUserPicker();
    EXPECT_EQ(router->currentPath(), QStringLiteral("/server-select"));

    QSignalSpy changed(&gate, &TimesUpGate::changed);
    clock.advance(std::chrono::hours(14)); // past midnight
    EXPECT_EQ(changed.count(), 1);
    clock.advance(std::chrono::hours(24));
    EXPECT_EQ(changed.count(), 2);
}

TEST(TimesUp, ResumeMessageNamesTheDay)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0)); // a Monday
    const auto at = [&](int days, int hour) { return QDateTime(now.date().addDays(days), QTime(hour, 5)); };
    EXPECT_EQ(timesUpResumeMessage(at(0, 18), now, true), QStringLiteral("You can use it again today at 18:05."));
    EXPECT_EQ(timesUpResumeMessage(at(1, 7), now, true), QStringLiteral("You can use it again tomorrow at 07:05."));
    EXPECT_EQ(timesUpResumeMessage(at(3, 18), now, false), QStringLiteral("You can use it again on Thursday at 6:05 PM."));
    EXPECT_EQ(timesUpResumeMessage(at(10, 9), now, true),
              QStringLiteral("You can use it again on Thursday, March 12 at 09:05."));
    EXPECT_FALSE(timesUpResumeMessage(std::nullopt, now, true));
}

using ObserverTest = testing::RouterFixture;

TEST_F(ObserverTest, PlayerRouteObserverTracksOpenPlayers)
{
    signIn();
    PlayerRouteObserver players;
    router->addObserver(&players);
    router->go(QStringLiteral("/home"));
    router->push(QStringLiteral("/player/video"));
    EXPECT_TRUE(players.isPlayerActive());
    router->push(QStringLiteral("/player/photo/p1"));
    EXPECT_EQ(players.activePlayerRoute(), QStringLiteral("/player/photo/:itemId"));
    router->push(QStringLiteral("/live-tv/guide"));
    EXPECT_EQ(players.playerRoutes().size(), 2u);
    router->pop();
    router->pop();
    EXPECT_EQ(players.activePlayerRoute(), QStringLiteral("/player/video"));
    EXPECT_TRUE(players.isPlayerActive());
    router->pushReplacement(QStringLiteral("/home"));
    EXPECT_FALSE(players.isPlayerActive());
    EXPECT_FALSE(players.activePlayerRoute());
    router->push(QStringLiteral("/player/audio"));
    router->go(QStringLiteral("/favorites")); // a new stack closes it
    EXPECT_FALSE(players.isPlayerActive());
    router->removeObserver(&players);
}

TEST_F(ObserverTest, LifecycleHubTellsCoveredAndUncoveredPages)
{
    signIn();
    struct Recorder : RouteAware {
        QStringList events;
        void didPush() override { events << QStringLiteral("push"); }
        void didPushNext() override { events << QStringLiteral("covered"); }
        void didPopNext() override { events << QStringLiteral("uncovered"); }
        void didPop() override { events << QStringLiteral("pop"); }
    } home;
    RouteLifecycleObserver hub;
    router->addObserver(&hub);
    router->go(QStringLiteral("/home"));
    hub.subscribe(&home, router->top()->pageKey);
    router->push(QStringLiteral("/item/x"));
    router->pop();
    router->go(QStringLiteral("/favorites"));
    EXPECT_EQ(home.events, (QStringList{QStringLiteral("covered"), QStringLiteral("uncovered"), QStringLiteral("pop")}));
    hub.unsubscribe(&home);
    router->removeObserver(&hub);
}

TEST_F(ObserverTest, MusicNavigation)
{
    signIn();
    router->go(QStringLiteral("/home"));
    int played = 0;
    openMusicItem(*router, {QStringLiteral("t1"), QStringLiteral("s"), {{QStringLiteral("Type"), QStringLiteral("Audio")}}},
                  false, [&](const MusicItem&) { ++played; });
    EXPECT_EQ(played, 1);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/home"));
    openMusicItem(*router, {QStringLiteral("al"), QStringLiteral("s"), {{QStringLiteral("Type"), QStringLiteral("MusicAlbum")}}},
                  true, {});
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/al?serverId=s&autoPlay=true"));

    int plays = 0;
    auto play = [&](std::vector<MusicItem>, int) -> QCoro::Task<void> {
        ++plays;
        co_return;
    };
    testing::runTask(playMusicTracks(*router, {}, 0, play, [] { return true; }));
    EXPECT_EQ(plays, 0);
    const auto tracks = tracksFromMaps({QVariantMap{{QStringLiteral("Id"), QStringLiteral("a")}},
                                        QVariantMap{{QStringLiteral("Name"), QStringLiteral("no id")}},
                                        QVariantMap{{QStringLiteral("Id"), QString()}},
                                        QVariantMap{{QStringLiteral("Id"), 42}}},
                                       QStringLiteral("s"));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].id, QStringLiteral("42"));
    testing::runTask(playMusicTracks(*router, tracks, 1, play, [] { return true; }));
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/player/audio"));

    int pops = 0;
    LoadingDialogGuard dialog([&] { ++pops; });
    dialog.shown();
    dialog.dismiss();
    dialog.dismiss();
    EXPECT_EQ(pops, 1);
}

TEST(HomeRefreshBus, RequestsNowOrLater)
{
    HomeRefreshBus bus;
    bus.requestNowOrAfterNavigation();
    EXPECT_EQ(bus.requests(), 0);
    EXPECT_TRUE(bus.consumePending());
    EXPECT_FALSE(bus.consumePending());
    bus.addListener();
    bus.request(true);
    bus.request();
    EXPECT_EQ(bus.requests(), 2);
    EXPECT_TRUE(bus.consumeNewMediaBar()); // a later request without it does not lose it
    EXPECT_FALSE(bus.consumeNewMediaBar());
    bus.requestNowOrAfterNavigation(true);
    EXPECT_EQ(bus.requests(), 3);
    EXPECT_TRUE(bus.consumeNewSectionsOnly());

    testing::VirtualClock clock;
    int reloads = 0;
    bool signedIn = true;
    HomeRowsRefresher refresher([&] { if (signedIn) ++reloads; return signedIn; }, clock);
    for (int i = 0; i < 3; ++i) {
        refresher.refreshHomeRows(true);
        clock.advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(reloads, 3);
    clock.advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(reloads, 4);
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(reloads, 4);
}

TEST(TvUiScale, LaysOutAt1150Wide)
{
    EXPECT_DOUBLE_EQ(tvUiLogicalSize(QSizeF(1920, 1080)).width(), 1150.0);
    EXPECT_NEAR(tvUiLogicalSize(QSizeF(1920, 1080)).height(), 1080 * 1150.0 / 1920, 1e-9);
    EXPECT_FALSE(tvUiScaleIsNegligible(1920));
    EXPECT_TRUE(tvUiScaleIsNegligible(1152));
    EXPECT_DOUBLE_EQ(tvUiScale(0), 1.0);
}

class RootStateTest : public testing::PreferenceFixture {};

TEST_F(RootStateTest, LocaleIdiomAndGlassFollowThePreferences)
{
    const struct {
        const char* value;
        const char* tag;
    } locales[] = {{"system", ""}, {"EN", ""}, {"en-US", ""}, {"", ""}, {"en_GB", "en_GB"}, {"en-GB", "en_GB"},
                   {"zh-Hant", "zh_Hant"}, {"zh", "zh"}, {"es_419", "es_419"}};
    for (const auto& c : locales)
        EXPECT_EQ(resolveLanguageOverride(QString::fromLatin1(c.value)).value_or(QString()), QString::fromLatin1(c.tag))
            << c.value;
    EXPECT_EQ(resolveSystemLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)), QStringLiteral("pt_BR"));
    EXPECT_EQ(resolveSystemLocale(QLocale(QLocale::Portuguese, QLocale::Angola)), QStringLiteral("pt"));
    EXPECT_EQ(resolveSystemLocale(QLocale(QLocale::Zulu, QLocale::SouthAfrica)), QStringLiteral("en"));

    EXPECT_EQ(GlassCapability::resolve(GlassQualityMode::auto_, false, 15), GlassTier::frost);
    EXPECT_EQ(GlassCapability::resolve(GlassQualityMode::full, false, 26), GlassTier::liquid);
    EXPECT_EQ(GlassCapability::resolve(GlassQualityMode::reduced, false, 26), GlassTier::sheen);
    EXPECT_EQ(GlassCapability::resolve(GlassQualityMode::auto_, true, 26), GlassTier::sheen);
    EXPECT_EQ(GlassCapability::resolve(GlassQualityMode::full, true, 26), GlassTier::frost);

    auto prefs = makePrefs();
    bool tv = false;
    OrvaneAppState state(*prefs, OrvaneAppState::Platform{[&] { return tv; }, 15, 1.0, [] { return false; }});
    EXPECT_EQ(state.localeTag(), QString());
    EXPECT_EQ(state.idiomText(), QStringLiteral("AppUiIdiom.macDesktop"));
    EXPECT_TRUE(state.glassAdaptive());
    QSignalSpy rebuilds(&state, &OrvaneAppState::rebuildRequested);

    testing::runTask(prefs->set(UserPreferences::languageOverride(), QStringLiteral("en-GB")));
    EXPECT_EQ(state.localeTag(), QStringLiteral("en_GB"));
    EXPECT_EQ(rebuilds.count(), 1);
    testing::runTask(prefs->set(UserPreferences::languageOverride(), QStringLiteral("en_GB")));
    testing::runTask(prefs->set(UserPreferences::confirmExit(), false)); // unrelated
    EXPECT_EQ(rebuilds.count(), 1);

    testing::runTask(prefs->set(UserPreferences::glassQuality(), GlassQualityMode::reduced));
    EXPECT_EQ(state.glassTierText(), glassTierName(GlassTier::sheen));
    EXPECT_FALSE(state.glassAdaptive());
    EXPECT_EQ(rebuilds.count(), 2);

    tv = true;
    testing::runTask(prefs->set(UserPreferences::interfaceStyle(), InterfaceStyle::apple));
    EXPECT_EQ(AppUiIdiomResolver::current(), AppUiIdiom::tvosLeanback);
    EXPECT_TRUE(AppUiIdiomResolver::appleTvStyle());
    EXPECT_FALSE(AppUiIdiomResolver::isApple());
    EXPECT_TRUE(GlassCapability::glassLookActive(false));
    testing::runTask(prefs->set(UserPreferences::interfaceStyle(), InterfaceStyle::material));
    EXPECT_FALSE(GlassCapability::glassLookActive(false));
    EXPECT_TRUE(GlassCapability::glassLookActive(true));

    state.keyboardStylePicked(KeyboardStyle::docked);
    ASSERT_TRUE(testing::waitUntil([&] { return prefs->get(UserPreferences::keyboardStyle()) == KeyboardStyle::docked; }));
    {
        // A style picked in the on-screen keyboard lands in the same preference; its texts
        // come from the catalogue.
        KeyboardController controller;
        CustomKeyboardState keyboard(controller, {});
        keyboard.pickStyle(static_cast<int>(TvKeyboardStyle::glass));
        ASSERT_TRUE(testing::waitUntil([&] { return prefs->get(UserPreferences::keyboardStyle()) == KeyboardStyle::glass; }));
        EXPECT_EQ(keyboardStrings().styleDocked, QStringLiteral("Docked"));
        EXPECT_EQ(keyboardStrings().space, lookupAppLocalizations(AppLocale::fromName("en_GB")).tr(u"keyboardSpace"));
    }
    EXPECT_FALSE(state.settledGlassInitialQuality());
    state.glassQualityChanged(GlassQuality::standard, GlassQuality::minimal);
    ASSERT_TRUE(testing::waitUntil([&] { return state.settledGlassInitialQuality() == GlassQuality::minimal; }));
    AppUiIdiomResolver::resetForTesting();
    GlassSettings::resetForTesting();
}

using ShellBackTest = testing::RouterFixture;

TEST_F(ShellBackTest, AnOpenOnScreenKeyboardTakesBackBeforeThePage)
{
    InlineBackInterceptor::resetForTesting();
    testing::VirtualClock clock;
    AppShell::Options options;
    options.session = fake.session();
    options.clock = &clock;
    AppShell shell(options);
    signIn();
    shell.router().go(QStringLiteral("/home"));
    shell.router().push(QStringLiteral("/item/x"));
    int screenBacks = 0;
    const auto token = InlineBackInterceptor::add([&] { return ++screenBacks > 0; });

    CustomTVTextFieldState::Config config;
    config.keyboardStyle = TvKeyboardStyle::classic;
    CustomTVTextFieldState field(config);
    field.openKeyboard();
    ASSERT_TRUE(field.isKeyboardVisible());

    const auto back = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return shell.shortcuts().handleKeyEvent(event);
    };
    EXPECT_TRUE(back(Qt::Key_Escape));
    EXPECT_FALSE(field.isKeyboardVisible());
    EXPECT_EQ(screenBacks, 0) << "the screen's Back handler must not see the keyboard's Back";
    EXPECT_EQ(shell.router().currentPath(), QStringLiteral("/item/x"));

    // The platform's Back request takes the same order.
    field.openKeyboard();
    EXPECT_TRUE(shell.shortcuts().handlePlatformBack());
    EXPECT_FALSE(field.isKeyboardVisible());
    EXPECT_EQ(screenBacks, 0);

    // With the keyboard closed, Back reaches the screen.
    EXPECT_TRUE(back(Qt::Key_Back));
    EXPECT_EQ(screenBacks, 1);
    InlineBackInterceptor::remove(token);
}

} // namespace
} // namespace orvane
