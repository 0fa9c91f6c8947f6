// The root scene offscreen: the router's pages in the stack, the offline banner, a notification
// card, Back through the window's key handling, and the times-up screen. Grabbed to PNG for review
// under the build folder's screenshots/shell; any QML warning fails the test.
#include "app/router/app_shell.h"
#include "app/ui/navigation/shell_qml.h"
#include "app/ui/navigation/chrome/navigation_layout_controller.h"
#include "chrome_test_support.h"

#include <orvane/testing/quick_scene.h>
#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kScene = R"(
import QtQuick
import Orvane.Shell

Window {
    id: window
    width: 1440
    height: 810
    visible: true
    color: "black"
    property QtObject appShell
    property QtObject chromeLayout: null
    RootShell { anchors.fill: parent; shell: appShell; chromeLayout: window.chromeLayout }
}
)";

class RootShellTest : public ::testing::Test {
protected:
    std::optional<QString> userId = QStringLiteral("u1");
    bool allowed = true;
    QQmlEngine& engine = testing::sharedShellEngine();
    std::unique_ptr<NavigationLayoutController> chrome;
    std::unique_ptr<AppShell> shell;
    std::unique_ptr<QQuickWindow> window;

    void SetUp() override
    {
        AppShell::Options options;
        options.session.currentUserId = [this] { return userId; };
        options.timesUp.status = [this] {
            return TimesUpAccessStatus{allowed, QDateTime::currentDateTime().addDays(1)};
        };
        shell = std::make_unique<AppShell>(options);
        shell->router().go(QStringLiteral("/home"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/root_shell_test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        ChromeDataFeed::Sources sources;
        sources.settings = [] { return ChromeSettings{}; };
        chrome = std::make_unique<NavigationLayoutController>(ChromeIdiom::desktop, sources, ChromeHooks{});
        QObject* created = component.createWithInitialProperties(
            {{QStringLiteral("appShell"), QVariant::fromValue<QObject*>(shell.get())},
             {QStringLiteral("chromeLayout"), QVariant::fromValue<QObject*>(chrome.get())}});
        window.reset(qobject_cast<QQuickWindow*>(created));
        ASSERT_TRUE(window);
        shell->attachWindow(window.get());
        ASSERT_TRUE(testing::waitUntil([&] { return window->isExposed(); }));
    }

    QQuickItem* find(const char* name) const { return testing::findItem(*window, QString::fromLatin1(name)); }
    QString topScreen() const
    {
        auto* stack = find("pageStack");
        auto* top = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
        return top ? top->objectName() : QString();
    }
    // Lets the entrance animations finish before a grab.
    void settle() { testing::settleFor(450); }
    QString save(const char* name)
    {
        return testing::saveGrab(*window, QStringLiteral(ORVANE_SCREENSHOT_DIR), QString::fromLatin1(name));
    }
};

TEST_F(RootShellTest, HomeWithTheOfflineBannerAndANotificationCard)
{
    EXPECT_EQ(topScreen(), QStringLiteral("page:HomeScreen"));
    shell->offlineBanner().update(false, true);
    shell->notifications().show(QStringLiteral("New message"), QStringLiteral("Sam: are we still on for movie night?"),
                                [] {}, QStringLiteral("chat"));
    settle();
    QQuickItem* banner = find("offlineBanner");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_DOUBLE_EQ(banner->opacity(), 1.0);
    QQuickItem* card = find("notificationCard");
    ASSERT_TRUE(card);
    EXPECT_GT(card->x(), window->width() / 2.0); // top right
    save("root_offline_banner_notification.png");

    shell->offlineBanner().update(true, false);
    settle();
    save("root_server_unreachable.png");
}

TEST_F(RootShellTest, PagesFollowTheRouterAndBackKeysPopThem)
{
    shell->router().push(QStringLiteral("/item/abc?serverId=s1"));
    ASSERT_TRUE(testing::waitUntil([&] { return topScreen() == QLatin1String("page:ItemDetailScreen"); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    ASSERT_TRUE(testing::waitUntil([&] { return shell->router().currentPath() == QLatin1String("/home"); }));
    ASSERT_TRUE(testing::waitUntil([&] { return topScreen() == QLatin1String("page:HomeScreen"); }));

    shell->router().go(QStringLiteral("/library/L/genres"));
    ASSERT_TRUE(testing::waitUntil([&] { return topScreen() == QLatin1String("page:LibraryGenresScreen"); }));
    EXPECT_EQ(find("pageStack")->property("depth").toInt(), 2);
}

TEST_F(RootShellTest, TimesUpScreenCoversTheApplication)
{
    allowed = false;
    shell->timesUp().statusChanged();
    settle();
    QQuickItem* gate = find("timesUp");
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->isVisible());
    save("root_times_up.png");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_EQ(shell->router().currentPath(), QStringLiteral("/home"));
    EXPECT_FALSE(shell->exitConfirmation().showing());
}

TEST_F(RootShellTest, ShellPagesShowTheChromeAndTheDiagnosticsPageShowsItsCards)
{
    settle();
    QQuickItem* toolbar = find("topToolbar");
    ASSERT_TRUE(toolbar); // "/home" is a page with chrome
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(chrome->toolbar().currentPath(), QStringLiteral("/home"));
    save("root_home_with_toolbar.png");

    // The failure card by the query's reason (trimmed, any letter case); a blank url adds no line.
    struct Case {
        const char* location;
        bool card;
        const char* title;
        bool urlLine;
    };
    const Case cases[] = {
        {"/_diag", false, "", false},
        {"/_diag?reason=%20CORS%20&url=http://media.example:8096/&detail=preflight%20blocked", true,
         "Detected CORS/Preflight Failure", true},
        {"/_diag?reason=mixed-content&url=%20%20", true, "Detected Mixed-Content Failure", false},
        {"/_diag?reason=timeout", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        shell->router().go(QStringLiteral("/home"));
        shell->router().go(QString::fromLatin1(c.location));
        ASSERT_TRUE(testing::waitUntil([&] { return find("diagFailureCard") != nullptr; }));
        QQuickItem* card = find("diagFailureCard");
        EXPECT_EQ(card->isVisible(), c.card);
        if (c.card) {
            EXPECT_EQ(card->property("title").toString(), QString::fromUtf8(c.title));
            EXPECT_EQ(find("diagTargetUrl")->isVisible(), c.urlLine);
        }
        EXPECT_FALSE(find("topToolbar")); // reachable signed out: no chrome
    }
    shell->router().go(QStringLiteral("/_diag?reason=cors&url=http://media.example:8096/&detail=preflight%20blocked"));
    settle();
    save("root_web_diagnostics.png");
    QMetaObject::invokeMethod(find("diagBackToServerSelect"), "clicked");
    ASSERT_TRUE(testing::waitUntil([&] { return shell->router().currentPath() == QLatin1String("/server-select"); }));
}

TEST_F(RootShellTest, BackClosesTheUserMenuBeforeAnythingElse)
{
    settle();
    emit chrome->toolbar().actionRequested(QStringLiteral("userMenu"));
    QQuickItem* menu = find("userMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(shell->exitConfirmation().showing());
    // The libraries dropdown likewise (the shell's chrome has no libraries here: opened directly).
    QQuickItem* toolbar = find("topToolbar");
    toolbar->setProperty("librariesOpen", true);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &back);
    EXPECT_FALSE(toolbar->property("librariesOpen").toBool());
    EXPECT_FALSE(shell->exitConfirmation().showing());
    // With both closed, Back on the first page asks to exit as before.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &again);
    EXPECT_TRUE(shell->exitConfirmation().showing());
}

TEST_F(RootShellTest, HelpKeyShowsTheShortcutReference)
{
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &f1);
    settle();
    QQuickItem* dialog = find("keyboardShortcutsDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    save("root_keyboard_shortcuts.png");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_FALSE(shell->shortcuts().shortcutsShowing());
    EXPECT_FALSE(shell->exitConfirmation().showing());
    ASSERT_TRUE(testing::waitUntil([&] { return !find("keyboardShortcutsDialog"); }, 2s));
    EXPECT_FALSE(shell->shortcuts().shortcutsShowing());
    EXPECT_EQ(shell->router().currentPath(), QStringLiteral("/home")); // the dialog took the key
}

} // namespace
} // namespace orvane
