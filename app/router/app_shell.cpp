#include "app_shell.h"

#include "app_routes.h"
#include "destinations.h"
#include "global_redirect.h"
#include "system_ui.h"
#include "window_geometry.h"
#include "window_manager.h"

#include <custom_tv_text_field/tv_text_field_state.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

namespace orvane {

AppShell::AppShell(Options options, QObject* parent)
    : QObject(parent), session_(options.session), clock_(options.clock ? *options.clock : defaultClock())
{
    router_ = std::make_unique<AppRouter>(appRoutes(session_), GlobalRedirect(session_));
    players_ = std::make_unique<PlayerRouteObserver>();
    router_->addObserver(players_.get());
    router_->addObserver(&routeLifecycle_);
    router_->addObserver(&pageRouteLifecycle_);
    connect(router_.get(), &AppRouter::changed, this, &AppShell::chromeFreeChanged);

    exitConfirmation_ = std::make_unique<ExitConfirmation>();
    const auto tv = session_.tvLayout;
    offlineBanner_ = std::make_unique<OfflineBanner>(tv, [this] { router_->go(QStringLiteral("/server-select")); }, clock_);
    notifications_ = std::make_unique<FloatingNotifications>(tv, clock_);
    snackBar_ = std::make_unique<SnackBarHost>(clock_);
    timesUp_ = std::make_unique<TimesUpGate>(*router_, options.timesUp, clock_);

    ShortcutScopeHooks hooks = options.shortcutHooks;
    hooks.tvLayout = tv;
    hooks.timesUpShowing = [this] { return timesUp_->isShowing(); };
    // An open on-screen keyboard takes Back before any sheet, popup or page.
    hooks.closeTopKeyboard = [] { return CustomTVTextFieldState::closeTopKeyboard(); };
    if (!hooks.toggleFullscreen)
        hooks.toggleFullscreen = [] { FullscreenHelper::toggle(); };
    if (!hooks.closeWindow)
        hooks.closeWindow = [this] {
            if (windowManager_)
                windowManager_->close();
        };
    shortcuts_ = std::make_unique<GlobalShortcutScope>(*router_, *exitConfirmation_, hooks, clock_);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, shortcuts_.get(),
                &GlobalShortcutScope::handleApplicationState);

    deepLinkNavigator_ = std::make_unique<DeepLinkNavigator>(*router_, options.deepLinkSession, clock_);
    deepLinks_ = std::make_unique<DeepLinkService>(
        [this](const QString& route) { deepLinkNavigator_->navigateWhenReady(route); });
}

AppShell::~AppShell()
{
    if (window_)
        window_->removeEventFilter(shortcuts_.get());
    router_->removeObserver(players_.get());
    router_->removeObserver(&routeLifecycle_);
    router_->removeObserver(&pageRouteLifecycle_);
}

void AppShell::attachWindow(QQuickWindow* window)
{
    window_ = window;
    window->installEventFilter(shortcuts_.get());
    windowManager_ = std::make_unique<QuickWindowManager>(window);
    AppExit::setWindow(windowManager_.get());
    FullscreenHelper::setWindow(windowManager_.get());
    const auto afterFrame = [this](std::function<void()> task) { afterNextFrame(std::move(task)); };
    shortcuts_->setAfterNextFrame(afterFrame);
    deepLinkNavigator_->setAfterNextFrame(afterFrame);
}

void AppShell::afterNextFrame(std::function<void()> task)
{
    QQuickWindow* window = window_;
    if (!window) {
        QTimer::singleShot(0, this, std::move(task));
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window, &QQuickWindow::frameSwapped, this, [connection, task] {
        QObject::disconnect(*connection);
        task();
    }, Qt::QueuedConnection);
    window->update();
}

void AppShell::restoreAndKeepWindowGeometry(UserPreferences& prefs)
{
    if (!windowManager_ || !window_)
        return;
    restoreWindowGeometry(prefs, *windowManager_, [this](std::function<void()> task) { afterNextFrame(std::move(task)); });
    geometryKeeper_ = std::make_unique<WindowGeometryKeeper>(
        prefs, *windowManager_, [] { return AppExit::prepareForExit(); }, clock_);
    // The window is the application: once its frame is saved and the exit prepared, the
    // process ends (a hidden window does not count as the last one closed).
    connect(geometryKeeper_.get(), &WindowGeometryKeeper::closed, this, [] { QCoreApplication::quit(); });
}

bool AppShell::chromeFree() const
{
    const QString path = router_->currentPath();
    return path.startsWith(QLatin1String("/player/")) || path == QLatin1String("/live-tv/player") ||
           Destinations::isSignedOutRoute(path);
}

void AppShell::start() { router_->go(QStringLiteral("/")); }

void AppShell::setScreens(QVariantMap screens)
{
    screens_ = std::move(screens);
    emit screensChanged();
}

} // namespace orvane
