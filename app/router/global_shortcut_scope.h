#pragma once
// GlobalShortcutScope: the first stop of every key and of the mouse's thumb buttons. Back goes
// to the nearest owner that wants it (on-screen keyboard, sheet, inline handler, popup, page)
// and, at the root of the stack, out of the administration area or to the exit confirmation;
// "?"/F1 open the shortcut reference, F11 and Alt+Enter toggle full screen, Ctrl+Q closes the
// window. It also answers the platform's Back request and keeps the route history behind the
// forward button. Installed as an event filter on the window, it sees keys before the focused
// controls.
#include "app_router.h"
#include "back_handling.h"
#include "route_history.h"

#include <orvane_core/clock.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace orvane {

// What the scope asks of the rest of the shell; defaults leave a hook out.
struct ShortcutScopeHooks {
    std::function<bool()> tvLayout = [] { return false; };
    std::function<bool()> phoneLayout = [] { return false; };
    std::function<bool()> timesUpShowing = [] { return false; };
    // TV layout: offers a key to the screensaver; true when it was visible and took the key.
    std::function<bool(const QKeyEvent&)> screensaverTakesKey = [](const QKeyEvent&) { return false; };
    std::function<void()> screensaverInteraction = [] {};
    std::function<bool()> screensaverDismissIfVisible = [] { return false; };
    std::function<bool()> closeTopKeyboard = [] { return false; };
    std::function<bool()> closeTopSheet = [] { return false; };
    // An open popup over the focus: none without one; else whether it was popped (false when
    // the focus is inside it, so that its own keys close it).
    std::function<std::optional<bool>()> popPopup = [] { return std::optional<bool>(); };
    std::function<bool()> isEditingText = [] { return false; };
    // A remote-control Back while editing with the soft keyboard up drops the focus.
    std::function<bool()> softKeyboardShown = [] { return false; };
    std::function<void()> clearFocus = [] {};
    std::function<bool()> confirmExit = [] { return true; };
    // Runs the argument after the next frame.
    std::function<void(std::function<void()>)> afterNextFrame;
    std::function<void()> toggleFullscreen;
    std::function<void()> closeWindow;
    // Application lifecycle: the screensaver pauses outside the active state; in the TV layout a
    // video pauses when the application goes to the background (music and audiobooks go on,
    // nothing pauses while casting).
    std::function<void(bool paused)> screensaverActivityPaused = [](bool) {};
    std::function<bool()> currentItemIsAudio = [] { return false; };
    std::function<bool()> castActive = [] { return false; };
    std::function<void()> pauseForBackground = [] {};
};

enum class ShortcutContext { browse, player, reader };

class GlobalShortcutScope : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shortcutsShowing READ shortcutsShowing NOTIFY shortcutsShowingChanged)
    Q_PROPERTY(QString shortcutsContext READ shortcutsContextName NOTIFY shortcutsShowingChanged)
public:
    GlobalShortcutScope(AppRouter& router, ExitConfirmation& exitConfirmation, ShortcutScopeHooks hooks,
                        Clock& clock = defaultClock(), QObject* parent = nullptr);
    ~GlobalShortcutScope() override;

    // The hardware key handler: true when the key is handled here and reaches no control.
    bool handleKeyEvent(const QKeyEvent& event);
    // A pointer press: the thumb buttons walk the stack and the history.
    void handlePointerDown(Qt::MouseButtons buttons);
    // The platform asks the application to go back: true when handled.
    bool handlePlatformBack();
    void handleApplicationState(Qt::ApplicationState state);

    bool handleMouseBackNavigation();
    bool handleMouseForwardNavigation();
    bool leaveAdminArea();
    void showExitConfirmation();
    void toggleKeyboardShortcuts();
    Q_INVOKABLE void keyboardShortcutsClosed();

    void setAfterNextFrame(std::function<void(std::function<void()>)> afterNextFrame)
    {
        hooks_.afterNextFrame = std::move(afterNextFrame);
    }

    bool shortcutsShowing() const { return shortcutsShowing_; }
    ShortcutContext shortcutsContext() const { return shortcutsContext_; }
    QString shortcutsContextName() const;
    bool exitDialogShowing() const { return exitDialogShowing_; }
    const RouteHistory& history() const { return history_; }

    static bool isBackKey(int key);
    // A navigation command sent by the server's remote control (not a local key press).
    static bool isRemoteCommand(const QKeyEvent& event);

signals:
    void shortcutsShowingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleBackKey(const QKeyEvent& event);
    bool isPlayerRoute() const;
    void scheduleRoutePop();
    void afterNextFrame(std::function<void()> callback);

    AppRouter& router_;
    ExitConfirmation& exit_;
    ShortcutScopeHooks hooks_;
    Clock& clock_;
    RouteHistory history_;
    std::optional<Clock::TimePoint> lastThumbNavigation_;
    bool exitDialogShowing_ = false;
    bool shortcutsShowing_ = false;
    ShortcutContext shortcutsContext_ = ShortcutContext::browse;
    QMetaObject::Connection routerConnection_;
};

} // namespace orvane
