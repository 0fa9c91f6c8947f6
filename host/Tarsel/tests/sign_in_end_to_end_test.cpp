// The program's first run, end to end: the host window with the application's real start-up
// wiring, offscreen, against a loopback Jellyfin server, driven by synthetic mouse and key
// events. The user adds the server by its address, chooses a user, types the password and
// lands on "/home", whose rows and media bar fill with the server's library and its artwork.
// Every screen on the way, and home in two built-in themes and in the TV layout, is saved as a
// PNG under the build folder's screenshots/signin for review.
#include "main_window.h"

#include "app/ui/screens/auth/tests/fake_jellyfin.h"

#include <app/app_main.h>
#include <toolkit/method_channel.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <jellyfin_library/jellyfin_library.h>
#include <orvane_design/theme_registry.h>
#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>
#include <jellyfin_preference/store/preference_store.h>

#include <functional>

namespace zerivu {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

QQuickItem* findIn(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findIn(child, name))
            return found;
    }
    return nullptr;
}

// The first item under `root` (itself included) that has the property `name`.
QQuickItem* withProperty(QQuickItem* root, const char* name)
{
    if (root->metaObject()->indexOfProperty(name) >= 0)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = withProperty(child, name))
            return found;
    return nullptr;
}

struct ImageCount {
    int ready = 0;
    int pending = 0;
};

// The images under `root` that are shown: loaded, and still loading.
ImageCount imagesUnder(QQuickItem* root)
{
    ImageCount count;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty()) {
            const int status = item->property("status").toInt(); // 1 ready, 2 loading
            count.ready += status == 1;
            count.pending += status == 2;
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return count;
}

class SignInEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Private settings, cache and data folders, and no secret service: the program keeps
        // the token in memory and says so once.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.filePath("no-bus")).toUtf8());
        // The library answers every path; the sign-in routes and Ann's picture go over it.
        server.installRoutes();
        server.serveAvatar("u1", QColor(0x3B, 0x82, 0xC4)); // Ann's picture
        if (!layout.isEmpty()) {
            // The interface layout override, read once at start-up.
            orvane::PreferenceStore store(orvane::PreferenceStore::defaultFilePath());
            orvane::testing::runTask(store.init());
            store.setString(QStringLiteral("pref_interface_layout"), layout);
            orvane::testing::runTask(store.flushPendingWrites());
        }
        window.setUp();
        engineControl.setMethodCallHandler([](const orvane::MethodCall&, orvane::MethodResultReply reply) {
            reply.notImplemented();
        });
        ASSERT_EQ(orvane::appMain(window), 0);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    }

    QQuickItem* find(const QString& name) const { return findIn(window.contentItem(), name); }
    QObject* router() const
    {
        QObject* shell = window.findChild<QObject*>(QStringLiteral("orvaneShell"));
        return shell ? shell->property("router").value<QObject*>() : nullptr;
    }
    QString path() const { return router() ? router()->property("path").toString() : QString(); }
    QString topScreen() const
    {
        QQuickItem* stack = find(QStringLiteral("pageStack"));
        QQuickItem* top = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
        return top ? top->objectName() : QString();
    }
    void settle(std::chrono::milliseconds span = 400ms)
    {
        QTest::qWait(int(span.count()));
    }
    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
    void press(Qt::Key key) { QTest::keyClick(&window, key); }
    QString shoot(const char* name)
    {
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
        const QString file = QStringLiteral(ORVANE_SCREENSHOT_DIR "/") + QLatin1String(name);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // Signs in as Ann by the server's address and her password, and waits for "/home". With
    // `shots`, every screen on the way is saved.
    void signInAndGoHome(bool shots);
    // Waits until home shows its rows and media bar with their artwork loaded.
    void waitForHomeArtwork();
    // Home at the top and with the first row focused, in each of two built-in themes.
    void shootThemes(const std::string& layoutName);

    QString layout; // "pref_interface_layout" before start-up; empty: none stored
    QTemporaryDir dir;
    orvane::testing::FakeJellyfin server;
    orvane::testing::JellyfinLibrary library{server.http};
    MainWindow window;
    orvane::MethodChannel engineControl{QStringLiteral("orvane/ios_nimbra_control")};
};

void SignInEndToEndTest::signInAndGoHome(bool shots)
{
    const auto shoot = [&](const char* name) {
        if (shots)
            this->shoot(name);
    };
    // The intro plays first.
    ASSERT_TRUE(waitUntil([&] { return topScreen() == QLatin1String("page:StartupScreen"); }));
    settle(2000ms);
    shoot("01_startup_intro.png");

    // No session and no tenant: the way leads to the server list (after the keychain notice,
    // when the program had no keychain).
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("secureStorageOk")) || topScreen() == QLatin1String("page:ServerSelectScreen"); }, 15s));
    if (QQuickItem* ok = find(QStringLiteral("secureStorageOk"))) {
        settle();
        shoot("02_startup_keychain_notice.png");
        click(ok);
    }
    ASSERT_TRUE(waitUntil([&] { return topScreen() == QLatin1String("page:ServerSelectScreen"); }, 15s));
    EXPECT_EQ(path(), QStringLiteral("/server-select"));
    settle(3000ms); // the LAN discovery pass ends
    shoot("03_server_select.png");

    // Add the server by its address.
    click(find(QStringLiteral("addServerButton")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("addServerPanel")) != nullptr; }));
    settle();
    shoot("04_add_server_empty.png");
    type(server.origin());
    settle();
    shoot("05_add_server_typed.png");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("addServerContinue")) != nullptr; }, 15s));
    settle();
    shoot("06_add_server_found.png");
    click(find(QStringLiteral("addServerContinue")));

    // Choose the user.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("user:Ann")) != nullptr; }, 15s));
    EXPECT_EQ(path(), QStringLiteral("/server"));
    settle();
    shoot("07_server_users.png");
    click(find(QStringLiteral("user:Ann")));

    // Jellyfin opens in Quick Connect; switch to the password.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("quickConnectCode")) != nullptr; }, 15s));
    EXPECT_EQ(path(), QStringLiteral("/login"));
    settle();
    shoot("08_login_quick_connect.png");
    click(find(QStringLiteral("modePassword")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("passwordField")) != nullptr; }));
    settle();
    if (layout == QLatin1String("tv")) {
        // On a TV with the system keyboard style the field hands its input to the platform's own
        // input: the keys type into it and Enter signs in.
        QQuickItem* field = find(QStringLiteral("passwordField"));
        ASSERT_TRUE(field);
        click(field);
        type(QStringLiteral("secret"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/home"); }, 15s));
        return;
    }
    type(QStringLiteral("wrong"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("loginError")) != nullptr; }, 15s));
    settle();
    shoot("09_login_refused.png");
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Backspace);
    type(QStringLiteral("secret"));
    settle();
    shoot("10_login_password.png");
    press(Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/home"); }, 15s));
    EXPECT_EQ(server.hits("POST", "/Users/AuthenticateByName"), 2u);
}

void SignInEndToEndTest::waitForHomeArtwork()
{
    QQuickItem* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = find(QStringLiteral("page:HomeScreen"))) != nullptr; }, 15s));
    QQuickItem* home = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (home = withProperty(page, "rowsView")) != nullptr; }, 15s));
    QQuickItem* rows = home->property("rowsView").value<QQuickItem*>();
    ASSERT_TRUE(rows);
    // The rows are there, the media bar shows its slides, and every image on screen has loaded.
    ASSERT_TRUE(waitUntil([&] {
        const ImageCount images = imagesUnder(home);
        return rows->property("count").toInt() >= 4 && find(QStringLiteral("mediaBarFrame")) && images.ready >= 8 &&
               images.pending == 0;
    }, 30s)) << "rows " << rows->property("count").toInt() << ", images ready " << imagesUnder(home).ready
             << ", loading " << imagesUnder(home).pending;
    settle(1500ms); // the backdrop's cross-fade and the cards' fade-in end
    ASSERT_EQ(imagesUnder(home).pending, 0);
}

void SignInEndToEndTest::shootThemes(const std::string& layoutName)
{
    for (const std::string theme : {"orvane", "neon_pulse"}) {
        orvane::ThemeRegistry::setActiveById(QString::fromStdString(theme));
        settle(1000ms);
        ASSERT_NO_FATAL_FAILURE(waitForHomeArtwork());
        shoot(("12_home_" + theme + "_" + layoutName + ".png").c_str());
        // Down into the rows (from the bar on TV, from nowhere on the desktop), and back up.
        press(Qt::Key_Down);
        settle(1000ms);
        ASSERT_NO_FATAL_FAILURE(waitForHomeArtwork());
        shoot(("13_home_rows_" + theme + "_" + layoutName + ".png").c_str());
        press(Qt::Key_Up);
        settle(1000ms);
    }
    orvane::ThemeRegistry::setActiveById(QStringLiteral("orvane"));
}

TEST_F(SignInEndToEndTest, AddTheServerChooseTheUserTypeThePasswordAndLandHome)
{
    ASSERT_NO_FATAL_FAILURE(signInAndGoHome(true));
    ASSERT_NO_FATAL_FAILURE(waitForHomeArtwork());
    shoot("11_home.png");
    EXPECT_GT(library.imageRequests(), 8u);
    // The media bar shows five of the library's films and series (its "Movies" and "Shows").
    QQuickItem* counter = find(QStringLiteral("counter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->property("text").toString(), QStringLiteral("1 / 5"));

    // The same home in the built-in themes.
    ASSERT_NO_FATAL_FAILURE(shootThemes("desktop"));
}

class SignInEndToEndTvTest : public SignInEndToEndTest {
protected:
    void SetUp() override
    {
        layout = QStringLiteral("tv");
        SignInEndToEndTest::SetUp();
    }
};

TEST_F(SignInEndToEndTvTest, TheTvLayoutSignsInAndShowsHome)
{
    ASSERT_NO_FATAL_FAILURE(signInAndGoHome(false));
    ASSERT_NO_FATAL_FAILURE(waitForHomeArtwork());
    ASSERT_NO_FATAL_FAILURE(shootThemes("tv"));
}

} // namespace
} // namespace zerivu
