// The navigation chrome's state without QML: which chrome a page gets, the toolbar's measures,
// the entries for the settings and libraries, the libraries fed from a loopback Jellyfin server,
// the sidebar's focus gate on a virtual clock, and the Quick Connect code authorised against the
// loopback server with the user's messages for each outcome.
#include "app/data/repositories/user_views_repository.h"
#include "app/ui/navigation/chrome/navigation_layout_controller.h"
#include "app/ui/navigation/chrome/keyboard_shortcuts.h"
#include "app/data/models/aggregated_item.h"
#include "app/ui/navigation/chrome/quick_connect_code.h"
#include "app/auth/repositories/user_repository.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "app/data/tests/signed_in_client.h"
#include "chrome_test_support.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpServer;
using testing::Response;

TEST(NavigationLayoutChoice, ByIdiomWindowAndPosition)
{
    struct Case {
        ChromeIdiom idiom;
        NavbarPosition stored;
        double width, height;
        ChromeKind kind;
        double toolbarHeight;
        bool stacked;
    };
    const Case cases[] = {
        {ChromeIdiom::desktop, NavbarPosition::top, 1440, 810, ChromeKind::toolbar, 80, true},
        {ChromeIdiom::desktop, NavbarPosition::left, 1440, 810, ChromeKind::sidebar, 80, true},
        {ChromeIdiom::desktop, NavbarPosition::bottom, 1440, 810, ChromeKind::toolbar, 80, true}, // no bottom bar off phones
        {ChromeIdiom::desktop, NavbarPosition::top, 800, 800, ChromeKind::toolbar, 80, false},    // square: one row
        {ChromeIdiom::tv, NavbarPosition::top, 1920, 1080, ChromeKind::toolbar, 95, true},
        {ChromeIdiom::tv, NavbarPosition::bottom, 1920, 1080, ChromeKind::toolbar, 95, true},
        {ChromeIdiom::tv, NavbarPosition::left, 1920, 1080, ChromeKind::sidebar, 95, true},
        {ChromeIdiom::phone, NavbarPosition::bottom, 390, 844, ChromeKind::bottomBar, 60, false},
        {ChromeIdiom::phone, NavbarPosition::top, 844, 390, ChromeKind::toolbar, 60, true},
        {ChromeIdiom::phone, NavbarPosition::left, 390, 844, ChromeKind::sidebar, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(chromeIdiomName(c.idiom).toStdString() + " " + std::to_string(int(c.stored)) + " " + std::to_string(c.width));
        EXPECT_EQ(chooseChrome(c.idiom, c.stored), c.kind);
        ToolbarMetricsInput in;
        in.idiom = c.idiom;
        in.windowWidth = c.width;
        in.windowHeight = c.height;
        const ToolbarMetrics m = toolbarMetrics(in);
        EXPECT_EQ(m.height(), c.toolbarHeight);
        EXPECT_EQ(m.stacked, c.stacked);
    }
    EXPECT_EQ(availableNavbarPositions(ChromeIdiom::phone).size(), 3u);
    EXPECT_EQ(availableNavbarPositions(ChromeIdiom::tv).size(), 2u);
}

TEST(ToolbarMetrics, ReservesAndPhoneRules)
{
    ToolbarMetricsInput in;
    in.showBackButton = true;
    ToolbarMetrics m = toolbarMetrics(in);
    EXPECT_EQ(m.sideReserve, 96); // avatar + back arrow, and the clock
    in.clockBehavior = ClockBehavior::never;
    in.showBackButton = false;
    EXPECT_EQ(toolbarMetrics(in).sideReserve, 44);
    in.idiom = ChromeIdiom::phone;
    in.clockBehavior = ClockBehavior::always;
    in.currentPath = QStringLiteral("/search");
    m = toolbarMetrics(in);
    EXPECT_FALSE(m.showClock);
    EXPECT_FALSE(m.showAvatar);
    EXPECT_EQ(m.sideReserve, 0);
    in.audioCurrent = true;
    EXPECT_EQ(toolbarMetrics(in).height(), 60 + 54);
    in.idiom = ChromeIdiom::tv;
    in.showBackButton = true;
    m = toolbarMetrics(in);
    EXPECT_EQ(m.height(), 95 + 64);
    EXPECT_FALSE(m.showBackArrow);
}

AggregatedLibrary lib(const char* id, const char* name, const char* type)
{
    AggregatedLibrary l;
    l.id = QString::fromLatin1(id);
    l.name = QString::fromLatin1(name);
    l.collectionType = QString::fromLatin1(type);
    return l;
}

QStringList keys(const std::vector<ChromeEntry>& entries)
{
    QStringList out;
    for (const ChromeEntry& e : entries)
        out << e.key;
    return out;
}

TEST(ChromeEntries, FollowSettingsLibrariesAndSlots)
{
    const std::vector<AggregatedLibrary> libs{lib("m", "Movies", "movies"), lib("t", "TV", "livetv"), lib("s", "Shows", "tvshows")};
    ChromeSettings s;
    ChromeSlots navSlots;
    EXPECT_EQ(keys(chromeEntries(ChromeHost::toolbar, ChromeIdiom::desktop, s, libs, navSlots)),
              (QStringList{"toolbar_home", "toolbar_search", "toolbar_genres", "toolbar_favorites", "toolbar_livetv",
                           "toolbar_tarsel_requests", "toolbar_libraries", "toolbar_settings"}));

    // Kids mode: no live TV, requests or libraries.
    s.kidsMode = true;
    EXPECT_EQ(keys(chromeEntries(ChromeHost::sidebar, ChromeIdiom::desktop, s, libs, navSlots)),
              (QStringList{"sidebar-home", "sidebar-search", "sidebar-genres", "sidebar-favorites", "sidebar-settings"}));

    // Individually listed libraries leave out the live-TV one while the Live TV button shows.
    s = ChromeSettings{};
    s.showLibrariesIndividually = true;
    const auto individual = chromeEntries(ChromeHost::toolbar, ChromeIdiom::desktop, s, libs, navSlots);
    EXPECT_TRUE(keys(individual).contains("toolbar_library_m"));
    EXPECT_FALSE(keys(individual).contains("toolbar_library_t"));
    EXPECT_TRUE(keys(chromeEntries(ChromeHost::toolbar, ChromeIdiom::desktop, s, {}, navSlots)).filter("library").isEmpty());

    // The downloads slot takes its colour even while it draws nothing; it never shows on TV.
    s = ChromeSettings{};
    const auto hidden = chromeEntries(ChromeHost::toolbar, ChromeIdiom::desktop, s, {}, navSlots);
    EXPECT_EQ(hidden.back().key, "toolbar_settings");
    EXPECT_EQ(hidden.back().accentSlot, 6); // home, search, genres, favorites, requests, downloads (empty), settings
    navSlots.savedMediaRegistered = navSlots.hasSavedMedia = true;
    EXPECT_TRUE(keys(chromeEntries(ChromeHost::toolbar, ChromeIdiom::desktop, s, {}, navSlots)).contains("toolbar-downloads"));
    EXPECT_FALSE(keys(chromeEntries(ChromeHost::toolbar, ChromeIdiom::tv, s, {}, navSlots)).contains("toolbar-downloads"));

    // Server messages: shown with the unread count once there are messages.
    s.showServerMessagesButton = true;
    navSlots.serverMessageCount = 3;
    navSlots.unreadServerMessages = 1;
    const auto messages = chromeEntries(ChromeHost::sidebar, ChromeIdiom::desktop, s, {}, navSlots);
    const auto it = std::find_if(messages.begin(), messages.end(), [](const ChromeEntry& e) { return e.key == "sidebar-server-messages"; });
    ASSERT_NE(it, messages.end());
    EXPECT_EQ(it->badge, 1);

    // The inline libraries strip: top bar, always expanded, TV or phone.
    s = ChromeSettings{};
    s.navbarAlwaysExpanded = true;
    EXPECT_TRUE(keys(chromeEntries(ChromeHost::toolbar, ChromeIdiom::tv, s, libs, {})).contains("toolbar_libraries_inline_tv"));
    EXPECT_TRUE(keys(chromeEntries(ChromeHost::toolbar, ChromeIdiom::desktop, s, libs, {})).contains("toolbar_libraries"));
}

class ChromeFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::serveLibraries(server);
        client = testing::signedInJellyfin(server);
        views = std::make_unique<UserViewsRepository>(client);
        PrivateUser user;
        user.id = QStringLiteral("u1");
        user.name = QStringLiteral("ada");
        users.setCurrentUser(user);
    }
    ChromeDataFeed::Sources sources()
    {
        ChromeDataFeed::Sources s;
        s.views = views.get();
        s.users = &users;
        s.client = [this] { return client; };
        s.settings = [this] { return settings; };
        s.clock = &clock;
        return s;
    }

    FakeHttpServer server;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<UserViewsRepository> views;
    UserRepository users;
    ChromeSettings settings;
    testing::VirtualClock clock{QDateTime(QDate(2025, 1, 1), QTime(13, 7), Qt::LocalTime).toUTC()};
};

TEST_F(ChromeFeedTest, LibrariesFromTheServerFillTheToolbarAndTheSidebar)
{
    QStringList navigated;
    ChromeHooks hooks;
    hooks.navigateTopLevel = [&](const QString& l) { navigated << l; };
    NavigationLayoutController layout(ChromeIdiom::desktop, sources(), hooks);
    EXPECT_EQ(layout.kindName(), "toolbar");
    ASSERT_TRUE(testing::waitUntil([&] { return layout.toolbar().feed().libraries().size() == 4; }));
    ASSERT_TRUE(testing::waitUntil([&] { return layout.sidebar().feed().libraries().size() == 4; }));
    EXPECT_EQ(layout.toolbar().avatarLetter(), "A");
    EXPECT_EQ(layout.toolbar().currentTime(), "1:07 PM");
    EXPECT_TRUE(layout.toolbar().userImageUrl().contains("/Users/u1/Images/Primary"));

    const QVariantList libs = layout.toolbar().navLibrariesVariant();
    ASSERT_EQ(libs.size(), 3); // the live-TV library is the Live TV button
    EXPECT_EQ(libs[2].toMap()["name"], "Music");
    EXPECT_TRUE(keys(layout.toolbar().entries()).contains("toolbar_livetv"));

    layout.toolbar().openLibrary(QStringLiteral("lib-music"));
    layout.setCurrentPath(QStringLiteral("/search"));
    EXPECT_EQ(layout.sidebar().activate(QStringLiteral("sidebar-search")), "content"); // already there
    layout.setCurrentPath(QStringLiteral("/search/"));
    EXPECT_EQ(layout.sidebar().activate(QStringLiteral("sidebar-search")), "content"); // trailing slash counts the same
    EXPECT_EQ(layout.toolbar().activate(QStringLiteral("toolbar_favorites")), "");
    EXPECT_EQ(navigated, (QStringList{"/music/lib-music", "/favorites"}));

    // A burst of preference changes: one reload 300 ms after the last; the same ids change nothing.
    const int loads = layout.toolbar().feed().loads();
    settings.use24HourClock = true;
    layout.toolbar().refresh();
    EXPECT_EQ(layout.toolbar().currentTime(), "13:07");
    clock.advance(200ms);
    layout.toolbar().refresh();
    clock.advance(200ms);
    EXPECT_EQ(layout.toolbar().feed().loads(), loads);
    clock.advance(100ms);
    EXPECT_EQ(layout.toolbar().feed().loads(), loads + 1);
    ASSERT_TRUE(testing::waitUntil([&] { return layout.toolbar().feed().loadsEnded() == loads + 1; }));

    // Position changes follow the notifier; bottom is not allowed on the desktop.
    EXPECT_TRUE(layout.setPosition(NavbarPosition::left));
    EXPECT_EQ(layout.kindName(), "sidebar");
    EXPECT_TRUE(layout.setPosition(NavbarPosition::bottom));
    EXPECT_EQ(layout.kindName(), "toolbar");
}

TEST_F(ChromeFeedTest, SidebarFocusGate)
{
    LeftSidebarState sidebar(ChromeIdiom::desktop, sources(), {});
    ASSERT_TRUE(testing::waitUntil([&] { return sidebar.feed().libraries().size() == 4; }));
    // Focus placed in the rail while it is being set up does not widen it...
    EXPECT_EQ(sidebar.scopeFocusChanged(true), "");
    EXPECT_FALSE(sidebar.expanded());
    // ...until the gate opens with focus still inside.
    clock.advance(600ms);
    EXPECT_TRUE(sidebar.focusGateOpen());
    EXPECT_TRUE(sidebar.expanded());
    EXPECT_FALSE(sidebar.labelsVisible());
    clock.advance(100ms);
    EXPECT_TRUE(sidebar.labelsVisible());
    sidebar.setLibrariesOpen(true);
    EXPECT_EQ(sidebar.scopeFocusChanged(false), "");
    EXPECT_FALSE(sidebar.expanded());
    EXPECT_FALSE(sidebar.librariesOpen()); // collapsing closes the group
    EXPECT_EQ(sidebar.scopeFocusChanged(true), "home");
    EXPECT_TRUE(sidebar.expanded());

    // A navigation from the rail, then the return: focus coming back goes on to the content.
    sidebar.setCurrentPath(QStringLiteral("/home"));
    sidebar.activate(QStringLiteral("sidebar-favorites"));
    sidebar.scopeFocusChanged(false);
    sidebar.returnedToPage();
    EXPECT_EQ(sidebar.scopeFocusChanged(true), "content");
    EXPECT_FALSE(sidebar.expanded());
    sidebar.scopeFocusChanged(false);
    // The flag is dropped by the first focus change after the return.
    sidebar.activate(QStringLiteral("sidebar-favorites"));
    sidebar.returnedToPage();
    sidebar.focusMoved();
    EXPECT_EQ(sidebar.scopeFocusChanged(true), "home");
}

TEST_F(ChromeFeedTest, QuickConnectCodeAgainstTheServer)
{
    EXPECT_EQ(normalizeQuickConnectCode(QStringLiteral("12-34 56")), "123456");
    const AppLocalizations l10n = currentAppLocalizations();
    struct Case {
        Response response;
        const char* message;
    };
    const Case cases[] = {
        {Response::json("true"), "Quick Connect request authorized."},
        {Response::json("false"), "Quick Connect code is invalid or expired."},
        {Response::status(401), "Quick Connect is disabled on this server."},
        {Response::json(R"({"Message":"Not your device"})").setStatus(403), "Not your device"},
        {Response::status(403), "Your account cannot authorize this Quick Connect request."},
        {Response::status(404), "Quick Connect code was not found. Try a new code."},
        {Response::text("database locked").setStatus(500), "Quick Connect failed: database locked"},
        {Response::status(500), "Failed to authorize Quick Connect code."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        server.on("POST", "/QuickConnect/Authorize").respond(c.response);
        server.clearRequests();
        const QString text = testing::runTask(authorizeQuickConnectCode(client, QStringLiteral("u1"), QStringLiteral("123456"), l10n));
        EXPECT_EQ(text.toStdString(), c.message);
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].path, "/QuickConnect/Authorize");
        EXPECT_NE(server.requests()[0].target.find("code=123456"), std::string::npos);
        EXPECT_NE(server.requests()[0].target.find("userId=u1"), std::string::npos);
    }

    // Through the dialog's model: separators dropped, an empty code sends nothing.
    server.on("POST", "/QuickConnect/Authorize").respond(Response::json("true"));
    server.clearRequests();
    QuickConnectCodeDialog dialog({[this] { return std::shared_ptr<MediaServerClient>(client); },
                                   [] { return std::optional<QString>(QStringLiteral("u1")); }});
    QString shown;
    QObject::connect(&dialog, &QuickConnectCodeDialog::finished, [&](const QString& m) { shown = m; });
    EXPECT_FALSE(dialog.authorize(QStringLiteral(" - ")));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(dialog.authorize(QStringLiteral("98 76 54")));
    ASSERT_TRUE(testing::waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, "Quick Connect request authorized.");
    EXPECT_NE(server.requests()[0].target.find("code=987654"), std::string::npos);
}

AggregatedItem track(const char* raw)
{
    return AggregatedItem::fromServer(Json::parse(raw), QStringLiteral("s1"));
}

TEST(NowPlaying, MusicBarFollowsTheQueueAndThePlayer)
{
    const AggregatedItem song = track(R"({"Id":"a","Name":"Song","Type":"Audio","Artists":["A","B"]})");
    const AggregatedItem albumArtist = track(R"({"Id":"b","Name":"Tune","Type":"Audio","Artists":[],"AlbumArtist":"Band"})");
    const AggregatedItem bare = track(R"({"Id":"c","Name":"Alone","Type":"Audio"})");
    const AggregatedItem book = track(R"({"Id":"d","Name":"Chapter","Type":"AudioBook"})");
    const AggregatedItem movie = track(R"({"Id":"e","Name":"Film","Type":"Movie","MediaType":"Video"})");
    std::vector<const AggregatedItem*> queue{&song, &albumArtist, &bare, &book, &movie, nullptr};
    int index = 0;
    bool playing = true;
    QStringList calls;
    NowPlayingState::Hooks hooks;
    hooks.queue = [&] { return queue; };
    hooks.currentIndex = [&] { return index; };
    hooks.playing = [&] { return playing; };
    hooks.pause = [&] { calls << "pause"; };
    hooks.resume = [&] { calls << "resume"; };
    hooks.stop = [&](bool user) { calls << (user ? "stop:user" : "stop"); };
    ChromeDataFeed::Sources sources;
    NavigationLayoutController layout(ChromeIdiom::desktop, sources, {}, hooks);
    NowPlayingState& now = layout.nowPlaying();

    struct Case {
        int index;
        bool shown;
        const char* title;
    };
    const Case cases[] = {
        {0, true, "Song - A, B"}, {1, true, "Tune - Band"}, {2, true, "Alone"}, {3, true, "Chapter"},
        {4, false, ""},  // a video hides the bar even while it plays
        {5, false, ""},  // an entry that is not a library item
        {6, false, ""},  // past the end of the queue
        {-1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        index = c.index;
        now.refresh();
        EXPECT_EQ(now.shown(), c.shown);
        EXPECT_EQ(now.barTitle(), c.title);
        // The toolbar is 54 taller on the desktop while the bar shows.
        EXPECT_EQ(layout.toolbar().metrics(1440, 810).height(), c.shown ? 134 : 80);
    }

    index = 0;
    now.refresh();
    now.playPause();
    playing = false;
    now.refresh();
    EXPECT_FALSE(now.playing());
    now.playPause();
    now.stop();
    EXPECT_EQ(calls, (QStringList{"pause", "resume", "stop:user"}));
}

const KeyboardShortcut* findShortcut(const std::vector<KeyboardShortcutSection>& sections, const QString& description)
{
    for (const auto& s : sections)
        for (const auto& g : s.groups)
            for (const auto& k : g)
                if (k.description == description)
                    return &k;
    return nullptr;
}

TEST(KeyboardShortcuts, SectionsByContextAndLayout)
{
    const AppLocalizations l10n = currentAppLocalizations();
    struct Case {
        KeyboardShortcutContext context;
        bool desktop;
        int sections;
        bool showShortcutsRow;
        bool fullscreenRow;
    };
    const Case cases[] = {
        {KeyboardShortcutContext::settings, true, 3, true, true},
        {KeyboardShortcutContext::browse, true, 1, false, true},
        {KeyboardShortcutContext::player, true, 2, false, true},
        {KeyboardShortcutContext::reader, true, 2, false, true},
        {KeyboardShortcutContext::settings, false, 2, true, false}, // TV or phone: no reader, no full screen
        {KeyboardShortcutContext::reader, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keyboardShortcutContextName(c.context).toStdString() + (c.desktop ? " desktop" : " tv"));
        KeyboardShortcutOptions o;
        o.context = c.context;
        o.desktop = c.desktop;
        const auto sections = keyboardShortcutSections(l10n, o);
        EXPECT_EQ(int(sections.size()), c.sections);
        EXPECT_EQ(findShortcut(sections, "Show this list") != nullptr, c.showShortcutsRow);
        EXPECT_EQ(findShortcut(sections, "Fullscreen on or off") != nullptr, c.fullscreenRow);
    }

    KeyboardShortcutOptions o;
    auto sections = keyboardShortcutSections(l10n, o);
    // Labels come from the player's key table, each once, in first-seen order.
    EXPECT_EQ(findShortcut(sections, "Play or pause")->keys, (QStringList{"Space", "K", "⏯"}));
    EXPECT_EQ(findShortcut(sections, "Seek back (hold for bigger jumps)")->keys, (QStringList{"←", "J", "⏪"}));
    EXPECT_EQ(findShortcut(sections, "Previous item")->keys, (QStringList{"⏮", "Shift+P"}));
    EXPECT_EQ(findShortcut(sections, "Skip intro or credits when offered")->keys, (QStringList{"S", "Enter"}));
    EXPECT_EQ(findShortcut(sections, "Slow down")->keys, QStringList{","});
    EXPECT_EQ(findShortcut(sections, "Exit fullscreen, or stop if not fullscreen")->keys, QStringList{"Esc"});
    EXPECT_EQ(findShortcut(sections, "Zoom in or out (comics)")->keys, (QStringList{"+", "−", "⌘+Scroll wheel"}));
    EXPECT_EQ(findShortcut(sections, "Fullscreen on or off")->keys, (QStringList{"F11", "⌥+Enter"}));
    // Groups after the first start with their own group; the TV escape row reads "Stop playback".
    EXPECT_EQ(sections[1].groups.size(), 4u);
    o.desktop = false;
    sections = keyboardShortcutSections(l10n, o);
    int stops = 0;
    for (const auto& k : sections[1].groups[0])
        stops += k.description == QLatin1String("Stop playback");
    EXPECT_EQ(stops, 2);

    // A key without a label of its own is an empty cap; a shifted one carries the Shift name.
    EXPECT_EQ(keyBindingLabel({0, false}, l10n), "");
    EXPECT_EQ(keyBindingLabel({Qt::Key_N, true}, l10n), "Shift+N");
    EXPECT_EQ(keyBindingLabel({Qt::Key_Period, false}, l10n), ".");
}

} // namespace
} // namespace orvane
