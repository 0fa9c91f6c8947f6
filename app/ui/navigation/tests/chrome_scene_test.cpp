// The navigation chrome in an offscreen window over an empty page: the toolbar's and the
// sidebar's D-pad walks (synthetic key presses; the sidebar's focus gate on a virtual clock),
// the libraries dropdown, pictures of both layouts in two built-in themes under the build
// folder's screenshots/chrome, and the Quick Connect dialog typing and authorising a code against
// the loopback server. Any QML warning fails the test.
#include "app/data/repositories/user_views_repository.h"
#include "app/ui/navigation/chrome/navigation_layout_controller.h"
#include "app/ui/navigation/chrome/quick_connect_code.h"
#include "app/data/models/aggregated_item.h"
#include "chrome_test_support.h"
#include "app/auth/repositories/user_repository.h"
#include "app/l10n/app_localizations_qml.h"
#include "app/l10n/current_app_locale.h"
#include "app/data/tests/signed_in_client.h"

#include <orvane_design/theme_registry.h>

#include <clock/virtual_clock.h>
#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpServer;
using testing::Response;

constexpr const char* kScene = R"(
import QtQuick
import Orvane.Shell
import Orvane.Design

Window {
    id: window
    width: 1440
    height: 810
    visible: true
    color: Theme.colors.background
    property QtObject chromeLayout
    property QtObject quickConnect
    property alias frame: frame

    NavigationChrome {
        id: frame
        focus: true
        anchors.fill: parent
        layout: window.chromeLayout
        windowHeight: window.height

        // An empty page with one focusable card; its top and left edges hand focus to the bar.
        FocusScope {
            objectName: "page"
            anchors.fill: parent
            focus: true
            Rectangle {
                objectName: "pageCard"
                x: 48; y: 40
                width: 320; height: 180
                radius: 12
                focus: true
                activeFocusOnTab: true
                color: Theme.colors.surfaceVariant
                border.width: activeFocus ? 3 : 0
                border.color: Theme.borders.focusBorder.color
                Keys.onUpPressed: frame.focusNavbar()
                Keys.onLeftPressed: frame.focusNavbar()
            }
        }
    }

    QuickConnectCodeDialog {
        objectName: "quickConnectDialog"
        anchors.centerIn: parent
        model: window.quickConnect
    }
}
)";

// Records the user menu's actions.
class ActionSpy : public QObject {
    Q_OBJECT
public:
    QStringList calls;
public slots:
    void record(const QString& action, const QString& serverId, const QString& userId)
    {
        calls << (action + QLatin1Char(' ') + serverId + QLatin1Char(' ') + userId);
    }
};

class ChromeSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeRegistry::resetForTesting();
        testing::serveLibraries(server);
        server.on("POST", "/QuickConnect/Authorize").respond(Response::json("true"));
        client = testing::signedInJellyfin(server);
        views = std::make_unique<UserViewsRepository>(client);
        PrivateUser user;
        user.id = QStringLiteral("u1");
        user.name = QStringLiteral("Ada Lovelace");
        users.setCurrentUser(user);
    }
    void TearDown() override
    {
        window.reset();
        if (layout) {
            ASSERT_TRUE(testing::waitUntil([&] { return layout->toolbar().feed().loadsEnded() >= 1 && layout->sidebar().feed().loadsEnded() >= 1; }));
        }
        EXPECT_TRUE(messages.warnings().empty()) << messages.warnings().front();
    }

    void show(NavbarPosition position)
    {
        ChromeDataFeed::Sources s;
        s.views = views.get();
        s.users = &users;
        s.client = [this] { return std::shared_ptr<MediaServerClient>(client); };
        ChromeSettings settings;
        settings.navbarPosition = position;
        s.settings = [settings] { return settings; };
        s.clock = &clock;
        NowPlayingState::Hooks playback;
        playback.queue = [this] { return std::vector<const AggregatedItem*>{queueItem.get()}; };
        playback.currentIndex = [] { return 0; };
        playback.playing = [] { return true; };
        playback.pause = [this] { navigated << QStringLiteral("pause"); };
        playback.openAudioPlayer = [this] { navigated << QStringLiteral("/player/audio"); };
        layout = std::make_unique<NavigationLayoutController>(ChromeIdiom::desktop, s, hooks(), playback);
        layout->setCurrentPath(QStringLiteral("/home"));
        quickConnect = std::make_unique<QuickConnectCodeDialog>(QuickConnectCodeDialog::Sources{
            [this] { return std::shared_ptr<MediaServerClient>(client); }, [] { return std::optional<QString>(QStringLiteral("u1")); }});
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/chrome_scene_test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject* created = component.createWithInitialProperties(
            {{QStringLiteral("chromeLayout"), QVariant::fromValue<QObject*>(layout.get())},
             {QStringLiteral("quickConnect"), QVariant::fromValue<QObject*>(quickConnect.get())}});
        window.reset(qobject_cast<QQuickWindow*>(created));
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        // The first frame delivers a hover at the window's corner; the pointer then moves away.
        settle(100);
        QTest::mouseMove(window.get(), QPoint(900, 500)); // two moves: the same spot as last time sends nothing
        QTest::mouseMove(window.get(), QPoint(1000, 600));
        settle(50);
        ASSERT_TRUE(testing::waitUntil([&] { return layout->toolbar().feed().libraries().size() == 4 && layout->sidebar().feed().libraries().size() == 4; }));
        ASSERT_TRUE(testing::waitUntil([&] { return focused() == "pageCard"; }, 3s)) << "focus on " << focused();
    }
    ChromeHooks hooks()
    {
        ChromeHooks h;
        h.navigateTopLevel = [this](const QString& l) { navigated << l; };
        h.go = [this](const QString& l) { navigated << l; };
        return h;
    }

    QQuickItem* find(const QString& name) const { return testing::findItem(window->contentItem(), name); }
    std::string focused() const
    {
        QQuickItem* item = window ? window->activeFocusItem() : nullptr;
        return item ? item->objectName().toStdString() : std::string();
    }
    void press(Qt::Key key) { QTest::keyClick(window.get(), key); }
    void settle(int ms = 350) { testing::settleFor(ms); }
    QString save(const QString& name)
    {
        settle();
        return testing::saveGrab(*window, QStringLiteral(ORVANE_SCREENSHOT_DIR), name);
    }

    struct Step {
        Qt::Key key;
        const char* focus;
    };
    void walk(const std::vector<Step>& steps)
    {
        int i = 0;
        for (const Step& s : steps) {
            press(s.key);
            EXPECT_EQ(focused(), s.focus) << "step " << i << " key " << QKeySequence(s.key).toString().toStdString();
            ++i;
        }
    }

    testing::QtMessageCapture messages;
    testing::VirtualClock clock;
    FakeHttpServer server;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<UserViewsRepository> views;
    UserRepository users;
    QQmlEngine& engine = testing::sharedShellEngine();
    std::unique_ptr<NavigationLayoutController> layout;
    std::unique_ptr<QuickConnectCodeDialog> quickConnect;
    std::unique_ptr<QQuickWindow> window;
    QStringList navigated;
    std::unique_ptr<AggregatedItem> queueItem; // the play queue's current item, when set
    ActionSpy actionSpy;
};

TEST_F(ChromeSceneTest, ToolbarWalksAlongTheBarAndDownIntoThePage)
{
    show(NavbarPosition::top);
    ASSERT_TRUE(find(QStringLiteral("topToolbar")));
    EXPECT_FALSE(find(QStringLiteral("leftSidebar")));
    walk({
        {Qt::Key_Up, "toolbar_home"},             // the page's top edge hands focus to the bar
        {Qt::Key_Right, "toolbar_search"},
        {Qt::Key_Right, "toolbar_genres"},
        {Qt::Key_Right, "toolbar_favorites"},
        {Qt::Key_Right, "toolbar_livetv"},
        {Qt::Key_Right, "toolbar_tarsel_requests"},
        {Qt::Key_Right, "toolbar_libraries"},
        {Qt::Key_Right, "toolbar_settings"},
        {Qt::Key_Right, "toolbar_settings"},      // never leaves the bar sideways
        {Qt::Key_Up, "toolbar_settings"},
        {Qt::Key_Down, "pageCard"},               // down hands focus back to the page
        {Qt::Key_Up, "toolbar_home"},
        {Qt::Key_Left, "toolbarAvatar"},
        {Qt::Key_Left, "toolbarAvatar"},
        {Qt::Key_Right, "toolbar_home"},
    });

    // The libraries dropdown: the three non-live libraries; up on the first closes it.
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Right);
    ASSERT_EQ(focused(), "toolbar_libraries");
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), "libraryEntry:lib-movies"); // the first entry, one press later
    QQuickItem* list = find(QStringLiteral("librariesList"));
    EXPECT_EQ(list->property("count").toInt(), 3);
    save(QStringLiteral("toolbar_libraries_dropdown.png"));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "libraryEntry:lib-music");
    press(Qt::Key_Down); // the last entry: left to the toolbar, which hands focus to the page
    EXPECT_EQ(focused(), "pageCard");
    EXPECT_FALSE(find(QStringLiteral("librariesDropdown"))->isVisible());
    press(Qt::Key_Up);
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Right);
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "toolbar_libraries"); // up on the first entry closes the menu
    EXPECT_FALSE(find(QStringLiteral("librariesDropdown"))->isVisible());
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    press(Qt::Key_Return); // the second library opens
    EXPECT_EQ(navigated, QStringList{"/library/lib-shows"});
    EXPECT_FALSE(find(QStringLiteral("librariesDropdown"))->isVisible());

    // Activating Favorites navigates; Search on its own page does nothing.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    ASSERT_EQ(focused(), "toolbar_favorites");
    press(Qt::Key_Return);
    EXPECT_EQ(navigated.last(), "/favorites");
}

TEST_F(ChromeSceneTest, SidebarWalksItsEntriesBehindTheFocusGate)
{
    show(NavbarPosition::left);
    ASSERT_TRUE(find(QStringLiteral("leftSidebar")));
    QQuickItem* sidebar = find(QStringLiteral("leftSidebar"));
    // Focus that lands in the rail while it is being set up does not widen it.
    ASSERT_FALSE(layout->sidebar().expanded());
    ASSERT_FALSE(layout->sidebar().focusGateOpen());
    QMetaObject::invokeMethod(sidebar, "focusHome");
    EXPECT_EQ(focused(), "sidebar-home");
    EXPECT_FALSE(layout->sidebar().expanded());
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), "pageCard");
    clock.advance(600ms); // the gate opens
    walk({{Qt::Key_Left, "sidebar-home"}});
    EXPECT_TRUE(layout->sidebar().expanded());
    clock.advance(100ms);
    EXPECT_TRUE(layout->sidebar().labelsVisible());
    walk({
        {Qt::Key_Down, "sidebar-search"},
        {Qt::Key_Down, "sidebar-genres"},
        {Qt::Key_Down, "sidebar-favorites"},
        {Qt::Key_Down, "sidebar-livetv"},
        {Qt::Key_Down, "sidebar-tarsel-requests"},
        {Qt::Key_Down, "sidebar-libraries"},
        {Qt::Key_Down, "sidebar-settings"},
        {Qt::Key_Down, "sidebar-settings"},        // the last entry: stays in the rail
        {Qt::Key_Up, "sidebar-libraries"},
        {Qt::Key_Return, "sidebar-libraries"},     // opens the group
        {Qt::Key_Down, "sidebar-library:lib-movies"},
        {Qt::Key_Down, "sidebar-library:lib-shows"},
        {Qt::Key_Down, "sidebar-library:lib-music"},
        {Qt::Key_Down, "sidebar-settings"},
        {Qt::Key_Up, "sidebar-library:lib-music"},
    });
    EXPECT_TRUE(layout->sidebar().librariesOpen());
    save(QStringLiteral("sidebar_expanded_libraries.png"));
    for (int i = 0; i < 9; ++i)
        press(Qt::Key_Up);
    EXPECT_EQ(focused(), "sidebar-home");
    walk({
        {Qt::Key_Up, "sidebarProfile"},           // up on Home reaches the user section
        {Qt::Key_Down, "sidebar-home"},
        {Qt::Key_Left, "sidebar-home"},           // left never leaves the rail
        {Qt::Key_Right, "pageCard"},              // right leaves it and narrows it
    });
    EXPECT_FALSE(layout->sidebar().expanded());
    EXPECT_FALSE(layout->sidebar().librariesOpen());

    // Opening a library from the rail, then coming back: returning focus goes to the page.
    walk({{Qt::Key_Left, "sidebar-home"}, {Qt::Key_Down, "sidebar-search"}, {Qt::Key_Down, "sidebar-genres"}});
    press(Qt::Key_Return);
    EXPECT_EQ(navigated.last(), "/genres");
    press(Qt::Key_Right);
    layout->sidebar().returnedToPage();
    QMetaObject::invokeMethod(sidebar, "focusHome");
    settle(50);
    EXPECT_EQ(focused(), "pageCard");
    EXPECT_FALSE(layout->sidebar().expanded());
}

TEST_F(ChromeSceneTest, ScreenshotsOfBothLayoutsInTwoThemes)
{
    for (const char* theme : {"orvane", "neon_pulse"}) {
        ThemeRegistry::setActiveById(QString::fromLatin1(theme));
        show(NavbarPosition::top);
        const QString name = QString::fromLatin1(theme);
        press(Qt::Key_Up);
        press(Qt::Key_Right);
        save(QStringLiteral("toolbar_%1.png").arg(name));
        window.reset();
        show(NavbarPosition::left);
        save(QStringLiteral("sidebar_collapsed_%1.png").arg(name));
        clock.advance(600ms);
        press(Qt::Key_Left);
        clock.advance(100ms);
        press(Qt::Key_Down);
        save(QStringLiteral("sidebar_expanded_%1.png").arg(name));
        window.reset();
    }
}

TEST_F(ChromeSceneTest, MusicBarAndCardWhileATrackPlays)
{
    queueItem = std::make_unique<AggregatedItem>(AggregatedItem::fromServer(
        Json::parse(R"({"Id":"t1","Name":"Clair de lune","Type":"Audio","Artists":["Debussy"]})"), QStringLiteral("s1")));
    show(NavbarPosition::top);
    ASSERT_TRUE(find(QStringLiteral("topMusicBar"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("topToolbar"))->height(), 134);
    walk({
        {Qt::Key_Up, "toolbar_home"},
        {Qt::Key_Down, "musicTitle"},       // down from the row reaches the music bar first
        {Qt::Key_Right, "musicPrevious"},
        {Qt::Key_Right, "musicPlayPause"},
        {Qt::Key_Right, "musicNext"},
        {Qt::Key_Right, "musicStop"},
        {Qt::Key_Right, "musicStop"},       // the bar's end: stays
        {Qt::Key_Left, "musicNext"},
        {Qt::Key_Left, "musicPlayPause"},
        {Qt::Key_Return, "musicPlayPause"},
        {Qt::Key_Up, "toolbar_home"},       // up leaves the music bar for Home
        {Qt::Key_Down, "musicTitle"},
        {Qt::Key_Return, "musicTitle"},
        {Qt::Key_Down, "pageCard"},         // down from the music bar: the page
    });
    EXPECT_EQ(navigated, (QStringList{"pause", "/player/audio"}));
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    save(QStringLiteral("toolbar_music_bar.png"));
    window.reset();

    show(NavbarPosition::left);
    ASSERT_TRUE(find(QStringLiteral("sidebarMusicCard"))->isVisible());
    save(QStringLiteral("sidebar_music_card_collapsed.png"));
    clock.advance(600ms);
    press(Qt::Key_Left);
    clock.advance(100ms);
    settle(50);
    QMetaObject::invokeMethod(find(QStringLiteral("cardPlayPause")), "forceActiveFocus");
    walk({{Qt::Key_Right, "cardNext"}, {Qt::Key_Right, "cardStop"}, {Qt::Key_Left, "cardNext"}});
    save(QStringLiteral("sidebar_music_card_expanded.png"));
    press(Qt::Key_Right);
    press(Qt::Key_Right); // past the card's last button: leaves the rail
    EXPECT_EQ(focused(), "pageCard");
}

TEST_F(ChromeSceneTest, AvatarOpensTheUserMenu)
{
    show(NavbarPosition::top);
    QObject* frame = window->property("frame").value<QObject*>();
    QObject::connect(frame, SIGNAL(userMenuAction(QString, QString, QString)), &actionSpy, SLOT(record(QString, QString, QString)));
    frame->setProperty("accounts", QVariantList{QVariantMap{{"serverId", "s1"}, {"userId", "u1"}, {"name", "Ada"}, {"serverName", "Home"}, {"current", true}}});
    walk({{Qt::Key_Up, "toolbar_home"}, {Qt::Key_Left, "toolbarAvatar"}, {Qt::Key_Return, "userMenu:switch:u1"}});
    // One account: add, settings, remote control, sign out; no "sign out all users".
    EXPECT_TRUE(find(QStringLiteral("userMenu:signOut")));
    EXPECT_FALSE(find(QStringLiteral("userMenu:signOutAll")));
    save(QStringLiteral("user_menu.png"));
    walk({{Qt::Key_Down, "userMenu:add"}, {Qt::Key_Down, "userMenu:settings"}, {Qt::Key_Escape, "toolbarAvatar"}});
    frame->setProperty("accounts", QVariantList{QVariantMap{{"serverId", "s1"}, {"userId", "u1"}, {"name", "Ada"}},
                                                QVariantMap{{"serverId", "s1"}, {"userId", "u2"}, {"name", "Bo"}}});
    press(Qt::Key_Return);
    EXPECT_TRUE(find(QStringLiteral("userMenu:signOutAll")));
    walk({{Qt::Key_Down, "userMenu:switch:u2"}, {Qt::Key_Return, "toolbarAvatar"}});
    EXPECT_EQ(actionSpy.calls, QStringList{"switch s1 u2"});
}

TEST_F(ChromeSceneTest, QuickConnectDialogAuthorisesATypedCode)
{
    show(NavbarPosition::top);
    QQuickItem* dialog = find(QStringLiteral("quickConnectDialog"));
    ASSERT_TRUE(dialog);
    QString shown;
    QObject::connect(quickConnect.get(), &QuickConnectCodeDialog::finished, [&](const QString& m) { shown = m; });
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_EQ(focused(), "quickConnectCode");
    press(Qt::Key_Return); // empty: stays open, nothing sent
    EXPECT_TRUE(dialog->isVisible());
    for (char c : std::string("12-34 5678 90"))
        QTest::keyClick(window.get(), c);
    EXPECT_EQ(find(QStringLiteral("quickConnectCode"))->property("text").toString(), "12345678"); // digits only, at most 8
    save(QStringLiteral("quick_connect_dialog.png"));
    server.clearRequests();
    press(Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, "Quick Connect request authorized.");
    EXPECT_FALSE(dialog->isVisible());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/QuickConnect/Authorize?code=12345678&userId=u1");
}

constexpr const char* kMusicScene = R"(
import QtQuick
import Orvane.Shell
import Orvane.Design

Window {
    id: musicWindow
    width: 720
    height: 420
    visible: true
    color: Theme.colors.background
    property string syncState: "idle"
    property var log: []

    Column {
        x: 24; y: 24; width: 420; spacing: 10
        MusicTrackTile { objectName: "bareTile"; width: parent.width; name: "Intro"; focus: true
                         onNavigate: (key) => log = log.concat(["tile:" + key]) }
        MusicTrackTile { objectName: "currentTile"; width: parent.width; name: "Second song"; subtitle: "Artist · Album"
                         numberText: "2"; current: true; trailingText: "3:41" }
        Row {
            spacing: 10
            MusicPillButton { objectName: "playPill"; icon: "play_arrow"; label: "Play"; primary: true }
            MusicPillButton { objectName: "roundPill"; icon: "shuffle"; label: ""; size: 44 }
            MusicChip { objectName: "chip"; label: "Albums"; selected: true }
            MusicChip { label: "Artists" }
        }
        MusicRailItem { objectName: "railItem"; width: 240; label: "Playlists"; icon: "queue_music"
                        onFocusSidebarRequested: log = log.concat(["sidebar"]) }
        Row {
            spacing: 8
            Text { text: "Sync"; color: "white" }
            SyncIndicator { objectName: "sync"; syncState: musicWindow.syncState }
        }
    }
}
)";

TEST_F(ChromeSceneTest, MusicTilesChipsAndTheSyncIndicator)
{
    QQmlComponent component(&engine);
    component.setData(kMusicScene, QUrl(QStringLiteral("qrc:/music_scene_test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->requestActivate();
    ASSERT_TRUE(testing::waitUntil([&] { return focused() == "bareTile"; }));

    // Neither artwork nor number: the music-note placeholder; a number without artwork: the number.
    EXPECT_TRUE(find(QStringLiteral("bareTile"))->findChild<QQuickItem*>(QStringLiteral("trackArt"))->isVisible());
    QQuickItem* current = find(QStringLiteral("currentTile"));
    EXPECT_FALSE(current->findChild<QQuickItem*>(QStringLiteral("trackArt"))->isVisible());
    QQuickItem* number = current->findChild<QQuickItem*>(QStringLiteral("trackNumber"));
    EXPECT_TRUE(number->property("font").value<QFont>().bold());
    // A pill without a label is round: as wide as its size.
    EXPECT_EQ(find(QStringLiteral("roundPill"))->width(), 44);
    EXPECT_GT(find(QStringLiteral("playPill"))->width(), 44);
    EXPECT_EQ(find(QStringLiteral("chip"))->height(), 36);

    // Directions go to the page's callbacks; left on a rail item asks for the sidebar.
    press(Qt::Key_Down);
    QMetaObject::invokeMethod(find(QStringLiteral("railItem")), "forceActiveFocus");
    press(Qt::Key_Left);
    EXPECT_EQ(window->property("log").toStringList(), (QStringList{QStringLiteral("tile:%1").arg(int(Qt::Key_Down)), "sidebar"}));

    // The sync indicator: nothing while idle, an 18-point icon otherwise.
    QQuickItem* sync = find(QStringLiteral("sync"));
    EXPECT_EQ(sync->width(), 0);
    for (const char* state : {"syncing", "done", "error"}) {
        window->setProperty("syncState", QString::fromLatin1(state));
        EXPECT_EQ(sync->width(), 18) << state;
    }
    window->setProperty("syncState", QStringLiteral("syncing"));
    save(QStringLiteral("music_tiles_chips_sync.png"));
}

} // namespace
} // namespace orvane

#include "chrome_scene_test.moc"
