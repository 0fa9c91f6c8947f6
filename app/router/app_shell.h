#pragma once
// AppShell: the application shell's objects, built once and handed to the root QML scene as
// one object: the router with its observers, the Back and shortcut handling, the app-wide
// overlays, the times-up gate and the deep-link navigation. The start-up wiring passes in the
// session answers (RouterSession, DeepLinkSession) and the sources of the overlays.
#include "app_overlays.h"
#include "app_router.h"
#include "back_handling.h"
#include "deep_link_navigator.h"
#include "deep_links.h"
#include "global_shortcut_scope.h"
#include "route_observers.h"
#include "router_session.h"
#include "times_up_gate.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class QQuickWindow;

namespace orvane {

class HomeRefreshBus;
class UserPreferences;
class WindowGeometryKeeper;
class WindowManager;

class AppShell : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* router READ routerObject CONSTANT)
    Q_PROPERTY(QObject* offlineBanner READ offlineBannerObject CONSTANT)
    Q_PROPERTY(QObject* notifications READ notificationsObject CONSTANT)
    Q_PROPERTY(QObject* snackBar READ snackBarObject CONSTANT)
    Q_PROPERTY(QObject* timesUp READ timesUpObject CONSTANT)
    Q_PROPERTY(QObject* exitConfirmation READ exitConfirmationObject CONSTANT)
    Q_PROPERTY(QObject* shortcuts READ shortcutsObject CONSTANT)
    Q_PROPERTY(QObject* players READ playersObject CONSTANT)
    Q_PROPERTY(bool chromeFree READ chromeFree NOTIFY chromeFreeChanged)
    Q_PROPERTY(bool tvLayout READ tvLayout CONSTANT)
    Q_PROPERTY(QVariantMap screens READ screens NOTIFY screensChanged)
public:
    struct Options {
        RouterSession session;
        DeepLinkSession deepLinkSession;
        TimesUpGate::Sources timesUp;
        ShortcutScopeHooks shortcutHooks;
        Clock* clock = nullptr;
    };

    explicit AppShell(Options options, QObject* parent = nullptr);
    ~AppShell() override;

    AppRouter& router() { return *router_; }
    OfflineBanner& offlineBanner() { return *offlineBanner_; }
    FloatingNotifications& notifications() { return *notifications_; }
    SnackBarHost& snackBar() { return *snackBar_; }
    TimesUpGate& timesUp() { return *timesUp_; }
    ExitConfirmation& exitConfirmation() { return *exitConfirmation_; }
    GlobalShortcutScope& shortcuts() { return *shortcuts_; }
    PlayerRouteObserver& players() { return *players_; }
    RouteLifecycleObserver& routeLifecycle() { return routeLifecycle_; }
    RouteLifecycleObserver& pageRouteLifecycle() { return pageRouteLifecycle_; }
    DeepLinkService& deepLinks() { return *deepLinks_; }
    DeepLinkNavigator& deepLinkNavigator() { return *deepLinkNavigator_; }

    // Keys and thumb buttons of the window pass through the shortcut scope first; the window's
    // manager serves full screen and the orderly exit.
    void attachWindow(QQuickWindow* window);
    WindowManager* windowManager() const { return windowManager_.get(); }
    // Restores the window where the user left it (full screen after the first frame) and keeps
    // the stored frame up to date from then on; closing the window saves it and exits in order.
    void restoreAndKeepWindowGeometry(UserPreferences& prefs);

    // Runs `task` once the window has drawn its next frame (at once without a window).
    void afterNextFrame(std::function<void()> task);

    bool chromeFree() const;
    bool tvLayout() const { return session_.tvLayout(); }

    QObject* routerObject() { return router_.get(); }
    QObject* offlineBannerObject() { return offlineBanner_.get(); }
    QObject* notificationsObject() { return notifications_.get(); }
    QObject* snackBarObject() { return snackBar_.get(); }
    QObject* timesUpObject() { return timesUp_.get(); }
    QObject* exitConfirmationObject() { return exitConfirmation_.get(); }
    QObject* shortcutsObject() { return shortcuts_.get(); }
    QObject* playersObject() { return players_.get(); }

    // The screens built so far: the router's screen name -> the QML file that shows it. Pages of
    // other screens show the named placeholder.
    QVariantMap screens() const { return screens_; }
    void setScreens(QVariantMap screens);

    // The start-up screen: the router's first location.
    Q_INVOKABLE void start();

signals:
    void chromeFreeChanged();
    void screensChanged();

private:
    RouterSession session_;
    Clock& clock_;
    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<PlayerRouteObserver> players_;
    RouteLifecycleObserver routeLifecycle_;
    RouteLifecycleObserver pageRouteLifecycle_{true};
    std::unique_ptr<ExitConfirmation> exitConfirmation_;
    std::unique_ptr<OfflineBanner> offlineBanner_;
    std::unique_ptr<FloatingNotifications> notifications_;
    std::unique_ptr<SnackBarHost> snackBar_;
    std::unique_ptr<TimesUpGate> timesUp_;
    std::unique_ptr<GlobalShortcutScope> shortcuts_;
    std::unique_ptr<DeepLinkNavigator> deepLinkNavigator_;
    std::unique_ptr<DeepLinkService> deepLinks_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<WindowGeometryKeeper> geometryKeeper_;
    QPointer<QQuickWindow> window_;
    QVariantMap screens_;
};

} // namespace orvane
