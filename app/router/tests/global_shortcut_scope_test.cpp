#include "router_fixture.h"

#include "fake_window_manager.h"

#include "app/router/global_shortcut_scope.h"
#include "app/router/system_ui.h"

#include <clock/virtual_clock.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>

namespace orvane {
namespace {

class ShortcutScopeTest : public testing::RouterFixture {
protected:
    testing::VirtualClock clock;
    ExitConfirmation exitDialog;
    std::unique_ptr<GlobalShortcutScope> scope;
    QObject target; // stands for the window: keys sent to it pass through the scope first
    std::vector<std::function<void()>> frame;
    bool keyboardOpen = false, sheetOpen = false, editing = false, timesUp = false;
    std::optional<bool> popup;
    bool confirmExit = true;
    int fullscreenToggles = 0, windowCloses = 0;

    void SetUp() override
    {
        RouterFixture::SetUp();
        InlineBackInterceptor::resetForTesting();
        SuppressedSystemBacks::count() = 0;
        AppExit::resetForTesting();
        ShortcutScopeHooks hooks;
        hooks.timesUpShowing = [this] { return timesUp; };
        hooks.closeTopKeyboard = [this] { return std::exchange(keyboardOpen, false); };
        hooks.closeTopSheet = [this] { return std::exchange(sheetOpen, false); };
        hooks.popPopup = [this] { return std::exchange(popup, std::nullopt); };
        hooks.isEditingText = [this] { return editing; };
        hooks.confirmExit = [this] { return confirmExit; };
        hooks.afterNextFrame = [this](std::function<void()> f) { frame.push_back(std::move(f)); };
        hooks.toggleFullscreen = [this] { ++fullscreenToggles; };
        hooks.closeWindow = [this] { ++windowCloses; };
        signIn(true);
        scope = std::make_unique<GlobalShortcutScope>(*router, exitDialog, hooks, clock);
        target.installEventFilter(scope.get());
    }
    void TearDown() override { InlineBackInterceptor::resetForTesting(); AppExit::resetForTesting(); }

    // Sends a key press (and its release) through the scope; true when the scope took it.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 scanCode = 0)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
        down.ignore();
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0);
        const bool taken = QCoreApplication::sendEvent(&target, &down);
        QCoreApplication::sendEvent(&target, &up);
        return taken;
    }
    void runFrame()
    {
        auto due = std::move(frame);
        frame.clear();
        for (auto& f : due)
            f();
    }
};

TEST_F(ShortcutScopeTest, BackGoesToTheNearestOwnerFirst)
{
    router->go(QStringLiteral("/home"));
    router->push(QStringLiteral("/item/x"));
    keyboardOpen = true;
    sheetOpen = true;
    bool inlineTaken = false;
    InlineBackInterceptor::Token token = 0;
    token = InlineBackInterceptor::add([&] {
        inlineTaken = true;
        InlineBackInterceptor::remove(token);
        return true;
    });
    popup = true;

    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(keyboardOpen);
    EXPECT_TRUE(sheetOpen); // only the keyboard closed
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(sheetOpen);
    EXPECT_FALSE(inlineTaken);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(inlineTaken);
    EXPECT_TRUE(popup.has_value());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(popup.has_value());
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/x"));

    // The page pop waits for the next frame.
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/x"));
    runFrame();
    EXPECT_EQ(router->currentPath(), QStringLiteral("/home"));

    // At the root: one exit confirmation, however often Back is pressed.
    QSignalSpy shown(&exitDialog, &ExitConfirmation::showingChanged);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(press(Qt::Key_Back));
    EXPECT_TRUE(exitDialog.showing());
    EXPECT_EQ(shown.count(), 1);
    exitDialog.answer(false);
    EXPECT_FALSE(scope->exitDialogShowing());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(exitDialog.showing());
}

TEST_F(ShortcutScopeTest, NavigationBeforeTheFrameCancelsTheDeferredPop)
{
    router->go(QStringLiteral("/home"));
    router->push(QStringLiteral("/item/x"));
    EXPECT_TRUE(press(Qt::Key_Escape));
    router->push(QStringLiteral("/item/y"));
    runFrame();
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/y"));
}

TEST_F(ShortcutScopeTest, BackKeyExceptions)
{
    router->go(QStringLiteral("/admin/users"));
    router->go(QStringLiteral("/admin"));
    EXPECT_TRUE(press(Qt::Key_Escape)); // root of the admin area: home, no dialog
    EXPECT_EQ(router->currentPath(), QStringLiteral("/home"));
    EXPECT_FALSE(exitDialog.showing());

    editing = true;
    EXPECT_FALSE(press(Qt::Key_Backspace)); // the field deletes a character
    router->push(QStringLiteral("/item/x"));
    EXPECT_TRUE(press(Qt::Key_Escape));
    runFrame();
    EXPECT_EQ(router->currentPath(), QStringLiteral("/home"));
    editing = false;

    // A Back from the server's remote control never opens the exit confirmation.
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::NoModifier, 0x0FF00101));
    EXPECT_FALSE(exitDialog.showing());

    // While the time's-up gate shows, Back does nothing at all.
    timesUp = true;
    router->push(QStringLiteral("/item/x"));
    EXPECT_TRUE(press(Qt::Key_Escape));
    runFrame();
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/x"));
    timesUp = false;

    // The video and game players read Back themselves.
    router->push(QStringLiteral("/player/video"));
    EXPECT_FALSE(press(Qt::Key_Escape));
    router->go(QStringLiteral("/game-player/l/g"));
    EXPECT_FALSE(press(Qt::Key_Escape));
}

TEST_F(ShortcutScopeTest, ExitWithoutConfirmationClosesTheWindow)
{
    testing::FakeWindowManager window;
    AppExit::setWindow(&window);
    bool prepared = false;
    AppExit::setPreparation([&]() -> QCoro::Task<void> {
        prepared = true;
        co_return;
    });
    confirmExit = false;
    router->go(QStringLiteral("/home"));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(exitDialog.showing());
    EXPECT_TRUE(prepared);
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("close")});
}

TEST_F(ShortcutScopeTest, OtherAppWideKeys)
{
    router->go(QStringLiteral("/home"));
    EXPECT_TRUE(press(Qt::Key_F1));
    EXPECT_TRUE(scope->shortcutsShowing());
    EXPECT_EQ(scope->shortcutsContextName(), QStringLiteral("browse"));
    editing = true;
    EXPECT_TRUE(press(Qt::Key_F1)); // F1 works inside a text field
    EXPECT_FALSE(scope->shortcutsShowing());
    EXPECT_FALSE(press(Qt::Key_Question)); // "?" is typed
    editing = false;
    router->push(QStringLiteral("/player/book/b"));
    EXPECT_TRUE(press(Qt::Key_Slash, Qt::ShiftModifier));
    EXPECT_EQ(scope->shortcutsContextName(), QStringLiteral("reader"));

    EXPECT_TRUE(press(Qt::Key_F11));
    EXPECT_TRUE(press(Qt::Key_Return, Qt::AltModifier));
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_EQ(fullscreenToggles, 2);
    EXPECT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_EQ(windowCloses, 1);
    EXPECT_FALSE(press(Qt::Key_Q));
}

TEST_F(ShortcutScopeTest, PlatformBackRequest)
{
    router->go(QStringLiteral("/home"));
    router->push(QStringLiteral("/item/x"));
    SuppressedSystemBacks::count() = 1; // a dialog closed itself on this Back
    EXPECT_TRUE(scope->handlePlatformBack());
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/x"));
    EXPECT_FALSE(scope->handlePlatformBack()); // the router pops
    router->pop();
    EXPECT_TRUE(scope->handlePlatformBack());
    EXPECT_TRUE(exitDialog.showing());
    // A Back key-down resets the count of swallowed requests.
    SuppressedSystemBacks::count() = 3;
    press(Qt::Key_Escape);
    EXPECT_EQ(SuppressedSystemBacks::count(), 0);
}

TEST_F(ShortcutScopeTest, ThumbButtonsAreThrottledAndReplayTheHistory)
{
    router->go(QStringLiteral("/home"));
    router->push(QStringLiteral("/item/a"));
    router->push(QStringLiteral("/item/b"));
    scope->handlePointerDown(Qt::BackButton);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/a"));
    clock.advance(std::chrono::milliseconds(100));
    scope->handlePointerDown(Qt::BackButton); // too soon
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/a"));
    clock.advance(std::chrono::milliseconds(80));
    scope->handlePointerDown(Qt::BackButton | Qt::ForwardButton); // both: nothing
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/a"));
    scope->handlePointerDown(Qt::ForwardButton);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/b"));
    clock.advance(std::chrono::milliseconds(200));
    scope->handlePointerDown(Qt::ForwardButton); // no newer entry
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/b"));
}

TEST_F(ShortcutScopeTest, BackgroundPausesVideoOnlyInTheTvLayout)
{
    bool tv = false, audio = false, casting = false;
    int pauses = 0;
    std::vector<bool> screensaver;
    ShortcutScopeHooks hooks;
    hooks.tvLayout = [&] { return tv; };
    hooks.currentItemIsAudio = [&] { return audio; };
    hooks.castActive = [&] { return casting; };
    hooks.pauseForBackground = [&] { ++pauses; };
    hooks.screensaverActivityPaused = [&](bool paused) { screensaver.push_back(paused); };
    GlobalShortcutScope lifecycle(*router, exitDialog, hooks, clock);
    lifecycle.handleApplicationState(Qt::ApplicationHidden);
    EXPECT_EQ(pauses, 0); // desktop layout: nothing pauses
    tv = true;
    lifecycle.handleApplicationState(Qt::ApplicationInactive);
    EXPECT_EQ(pauses, 0);
    lifecycle.handleApplicationState(Qt::ApplicationSuspended);
    EXPECT_EQ(pauses, 1);
    audio = true;
    lifecycle.handleApplicationState(Qt::ApplicationHidden);
    audio = false;
    casting = true;
    lifecycle.handleApplicationState(Qt::ApplicationHidden);
    EXPECT_EQ(pauses, 1);
    lifecycle.handleApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(screensaver, (std::vector<bool>{true, true, true, true, true, false}));
}

TEST(RouteHistory, KeepsTwoHundredEntriesAndFollowsPops)
{
    RouteHistory history;
    history.record(QStringLiteral("A"));
    history.record(QStringLiteral("B"));
    history.record(QStringLiteral("A"));
    EXPECT_EQ(history.entries(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(history.index(), 0);
    history.record(QStringLiteral("C"));
    EXPECT_EQ(history.entries(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

    RouteHistory many;
    for (int i = 0; i < 201; ++i)
        many.record(QString::number(i));
    EXPECT_EQ(many.entries().size(), 200);
    EXPECT_EQ(many.entries().front(), QStringLiteral("1"));
    EXPECT_EQ(many.index(), 199);
}

TEST(SystemUi, HoldsAreCounted)
{
    SystemUi::resetForTesting();
    std::vector<SystemUi::Mode> applied;
    SystemUi::setApply([&](SystemUi::Mode mode) { applied.push_back(mode); });
    int video = 0, photo = 0, stranger = 0;
    SystemUi::hold(&video);
    SystemUi::hold(&photo);
    SystemUi::release(&video);
    EXPECT_TRUE(SystemUi::immersive());
    SystemUi::release(&stranger); // never held: nothing applied
    EXPECT_EQ(applied.size(), 3u);
    SystemUi::release(&photo);
    EXPECT_FALSE(SystemUi::immersive());
    EXPECT_EQ(applied.back(), SystemUi::Mode::edgeToEdge);
    SystemUi::resetForTesting();
}

TEST(FullscreenHelper, AsksBeforeSwitching)
{
    testing::FakeWindowManager window;
    window.fullScreen = true;
    FullscreenHelper::setWindow(&window);
    FullscreenHelper::setFullscreen(true);
    EXPECT_TRUE(window.calls.isEmpty());
    FullscreenHelper::toggle();
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("setFullScreen 0")});
    FullscreenHelper::setWindow(nullptr);
}

} // namespace
} // namespace orvane
