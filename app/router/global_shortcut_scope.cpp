#include "global_shortcut_scope.h"

#include "destinations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace orvane {
namespace {

constexpr quint32 kRemoteKeyFirst = 0x0FF00101;
constexpr quint32 kRemoteKeyEnd = 0x0FF00108;
constexpr auto kThumbThrottle = std::chrono::milliseconds(180);

bool isShowShortcutsKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_F1 || event.key() == Qt::Key_Question ||
           (event.key() == Qt::Key_Slash && event.modifiers().testFlag(Qt::ShiftModifier));
}

} // namespace

GlobalShortcutScope::GlobalShortcutScope(AppRouter& router, ExitConfirmation& exitConfirmation,
                                         ShortcutScopeHooks hooks, Clock& clock, QObject* parent)
    : QObject(parent), router_(router), exit_(exitConfirmation), hooks_(std::move(hooks)), clock_(clock)
{
    routerConnection_ = connect(&router_, &AppRouter::changed, this, [this] { history_.record(router_.currentLocation()); });
    if (!router_.currentLocation().isEmpty())
        history_.record(router_.currentLocation());
    connect(&exit_, &ExitConfirmation::finished, this, [this] { exitDialogShowing_ = false; });
}

GlobalShortcutScope::~GlobalShortcutScope() { disconnect(routerConnection_); }

bool GlobalShortcutScope::isBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Back || key == Qt::Key_Backspace;
}

bool GlobalShortcutScope::isRemoteCommand(const QKeyEvent& event)
{
    const quint32 code = event.nativeScanCode();
    return code >= kRemoteKeyFirst && code < kRemoteKeyEnd;
}

bool GlobalShortcutScope::isPlayerRoute() const { return Destinations::isPlayerRoute(router_.currentPath()); }

void GlobalShortcutScope::afterNextFrame(std::function<void()> callback)
{
    if (hooks_.afterNextFrame)
        hooks_.afterNextFrame(std::move(callback));
    else
        QTimer::singleShot(0, this, std::move(callback));
}

bool GlobalShortcutScope::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (handleKeyEvent(static_cast<const QKeyEvent&>(*event)))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        handlePointerDown(static_cast<QMouseEvent*>(event)->buttons());
    }
    return QObject::eventFilter(watched, event);
}

bool GlobalShortcutScope::handleKeyEvent(const QKeyEvent& event)
{
    const bool keyDown = event.type() == QEvent::KeyPress && !event.isAutoRepeat();
    if (keyDown && isBackKey(event.key()))
        SuppressedSystemBacks::count() = 0;
    if (hooks_.tvLayout() && hooks_.screensaverTakesKey(event))
        return true;
    if (!keyDown)
        return false;
    if (isBackKey(event.key()))
        return handleBackKey(event);

    const bool tv = hooks_.tvLayout();
    if (!tv && isShowShortcutsKey(event) && (event.key() == Qt::Key_F1 || !hooks_.isEditingText())) {
        toggleKeyboardShortcuts();
        return true;
    }
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (!tv && !hooks_.phoneLayout() &&
        (event.key() == Qt::Key_F11 || (enter && event.modifiers().testFlag(Qt::AltModifier)))) {
        if (hooks_.toggleFullscreen)
            hooks_.toggleFullscreen();
        return true;
    }
    if (event.key() == Qt::Key_Q && event.modifiers().testFlag(Qt::ControlModifier)) {
        if (hooks_.closeWindow)
            hooks_.closeWindow();
        return true;
    }
    return false;
}

bool GlobalShortcutScope::handleBackKey(const QKeyEvent& event)
{
    if (hooks_.timesUpShowing())
        return true;
    const bool remote = isRemoteCommand(event);
    if (event.key() == Qt::Key_Backspace && hooks_.isEditingText())
        return false;
    if (hooks_.closeTopKeyboard())
        return true;
    if (remote && hooks_.isEditingText() && hooks_.softKeyboardShown()) {
        hooks_.clearFocus();
        return true;
    }
    if (hooks_.closeTopSheet())
        return true;
    // The shortcut reference is a dialog over the screen: Back closes it.
    if (shortcutsShowing_) {
        keyboardShortcutsClosed();
        return true;
    }
    if (InlineBackInterceptor::handleBack())
        return true;
    if (const auto popped = hooks_.popPopup())
        return *popped;
    if (Destinations::routeReadsBackKey(router_.currentPath()))
        return false;
    if (router_.canPop()) {
        scheduleRoutePop();
        return true;
    }
    if (exitDialogShowing_ || remote)
        return true;
    if (leaveAdminArea())
        return true;
    exitDialogShowing_ = true;
    showExitConfirmation();
    return true;
}

void GlobalShortcutScope::scheduleRoutePop()
{
    // The pop waits for the frame in progress; a navigation in between cancels it.
    QStringList keys;
    for (const RouterPage& page : router_.pages())
        keys << page.pageKey;
    const QString location = router_.currentLocation();
    QPointer<GlobalShortcutScope> self(this);
    afterNextFrame([self, keys, location] {
        if (!self)
            return;
        QStringList now;
        for (const RouterPage& page : self->router_.pages())
            now << page.pageKey;
        if (now == keys && self->router_.currentLocation() == location && self->router_.canPop())
            self->router_.pop();
    });
}

bool GlobalShortcutScope::leaveAdminArea()
{
    if (!router_.currentPath().startsWith(QLatin1String("/admin")))
        return false;
    router_.go(QStringLiteral("/home"));
    return true;
}

void GlobalShortcutScope::showExitConfirmation()
{
    exitDialogShowing_ = true;
    if (!hooks_.confirmExit()) {
        [&]() -> QCoro::Task<void> { co_await AppExit::closeApp(); }();
        exitDialogShowing_ = false;
        return;
    }
    if (!exit_.show() && !exit_.showing())
        exitDialogShowing_ = false;
}

void GlobalShortcutScope::handlePointerDown(Qt::MouseButtons buttons)
{
    if (hooks_.tvLayout())
        hooks_.screensaverInteraction();
    const bool back = buttons.testFlag(Qt::BackButton);
    const bool forward = buttons.testFlag(Qt::ForwardButton);
    if (back == forward)
        return;
    if (history_.hasPending())
        return;
    const auto now = clock_.now();
    if (lastThumbNavigation_ && now - *lastThumbNavigation_ < kThumbThrottle)
        return;
    lastThumbNavigation_ = now;
    if (back)
        handleMouseBackNavigation();
    else
        handleMouseForwardNavigation();
}

bool GlobalShortcutScope::handleMouseBackNavigation()
{
    if (hooks_.timesUpShowing())
        return true;
    if (isPlayerRoute())
        return false;
    if (hooks_.closeTopSheet())
        return true;
    if (const auto popped = hooks_.popPopup(); popped && *popped)
        return true;
    if (router_.canPop()) {
        router_.pop();
        return true;
    }
    if (!leaveAdminArea() && !exitDialogShowing_) {
        exitDialogShowing_ = true;
        showExitConfirmation();
    }
    return true;
}

bool GlobalShortcutScope::handleMouseForwardNavigation()
{
    if (isPlayerRoute() || !history_.canGoForward())
        return false;
    const auto target = history_.forward();
    router_.go(*target);
    return true;
}

bool GlobalShortcutScope::handlePlatformBack()
{
    if (hooks_.timesUpShowing())
        return true;
    if (hooks_.tvLayout() && hooks_.screensaverDismissIfVisible())
        return true;
    if (SuppressedSystemBacks::count() >= 1) {
        --SuppressedSystemBacks::count();
        return true;
    }
    if (hooks_.closeTopKeyboard() || hooks_.closeTopSheet() || InlineBackInterceptor::handleBack())
        return true;
    if (isPlayerRoute())
        return false;
    if (const auto popped = hooks_.popPopup(); popped && *popped)
        return true;
    if (router_.canPop())
        return false; // the router's own Back handling pops the page
    if (!leaveAdminArea() && !exitDialogShowing_) {
        exitDialogShowing_ = true;
        showExitConfirmation();
    }
    return true;
}

void GlobalShortcutScope::handleApplicationState(Qt::ApplicationState state)
{
    hooks_.screensaverActivityPaused(state != Qt::ApplicationActive);
    if (!hooks_.tvLayout() || (state != Qt::ApplicationSuspended && state != Qt::ApplicationHidden))
        return;
    bool audio = false;
    try {
        audio = hooks_.currentItemIsAudio();
    } catch (...) {
        audio = false; // unreadable counts as not audio: the video is paused rather than left running
    }
    if (!audio && !hooks_.castActive())
        hooks_.pauseForBackground();
}

void GlobalShortcutScope::toggleKeyboardShortcuts()
{
    if (shortcutsShowing_) {
        shortcutsShowing_ = false;
        emit shortcutsShowingChanged();
        return;
    }
    const QString path = router_.currentPath();
    shortcutsContext_ = path.startsWith(QLatin1String("/player/book/")) ? ShortcutContext::reader
                        : isPlayerRoute()                                ? ShortcutContext::player
                                                                         : ShortcutContext::browse;
    shortcutsShowing_ = true;
    emit shortcutsShowingChanged();
}

void GlobalShortcutScope::keyboardShortcutsClosed()
{
    if (!shortcutsShowing_)
        return;
    shortcutsShowing_ = false;
    emit shortcutsShowingChanged();
}

QString GlobalShortcutScope::shortcutsContextName() const
{
    switch (shortcutsContext_) {
    case ShortcutContext::player:
        return QStringLiteral("player");
    case ShortcutContext::reader:
        return QStringLiteral("reader");
    case ShortcutContext::browse:
        break;
    }
    return QStringLiteral("browse");
}

} // namespace orvane
