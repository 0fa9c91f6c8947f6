// The program's first run, end to end: the host window with the application's real start-up
// wiring, offscreen, against a loopback Jellyfin server, driven by synthetic mouse and key
// events. The user adds the server by its address, chooses a user, types the password and
// lands on "/home". Every screen on the way is saved as a PNG under the build folder's
// screenshots/signin for review.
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

#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/wait_until.h>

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
        server.serveAvatar("u1", QColor(0x3B, 0x82, 0xC4)); // Ann's picture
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

    QTemporaryDir dir;
    orvane::testing::FakeJellyfin server;
    MainWindow window;
    orvane::MethodChannel engineControl{QStringLiteral("orvane/ios_nimbra_control")};
};

TEST_F(SignInEndToEndTest, AddTheServerChooseTheUserTypeThePasswordAndLandHome)
{
    // This server answers sign-in only: home's sections find no library there and say so.
    orvane::testing::QtMessageCapture messages;
    messages.expect(QStringLiteral("[Home] Failed to load section"));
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
    settle();
    shoot("11_home.png");
    EXPECT_EQ(server.hits("POST", "/Users/AuthenticateByName"), 2u);
}

} // namespace
} // namespace zerivu
