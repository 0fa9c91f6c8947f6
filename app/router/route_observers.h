#pragma once
// The application's own navigator observers: the player route observer, which knows which
// player pages are on the stack, and the route lifecycle hubs, which tell subscribed screens
// when their page is pushed, covered, uncovered or popped.
#include "app_router.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvane {

class PlayerRouteObserver : public QObject, public RouteObserver {
    Q_OBJECT
    Q_PROPERTY(bool isPlayerActive READ isPlayerActive NOTIFY playerActiveChanged)
public:
    explicit PlayerRouteObserver(QObject* parent = nullptr) : QObject(parent) {}

    bool isPlayerActive() const { return active_; }
    // The name of the newest open player page, or none.
    std::optional<QString> activePlayerRoute() const;
    // Page keys of the open player pages, oldest first.
    const std::vector<RouterPage>& playerRoutes() const { return routes_; }

    void didPush(const RouterPage& route, const RouterPage* previous) override;
    void didPop(const RouterPage& route, const RouterPage* previous) override;
    void didReplace(const RouterPage* newRoute, const RouterPage* oldRoute) override;

    static bool isPlayer(const RouterPage& route);

signals:
    void playerActiveChanged(bool active);
    // A player page left the stack (its resources may go).
    void released(const QString& pageKey);

private:
    void remove(const RouterPage& route);
    void setActive(bool active);

    std::vector<RouterPage> routes_;
    bool active_ = false;
};

// What a subscribed screen is told about its page.
class RouteAware {
public:
    virtual ~RouteAware() = default;
    virtual void didPush() {}
    virtual void didPopNext() {}  // the page above was popped: uncovered
    virtual void didPushNext() {} // another page was pushed above: covered
    virtual void didPop() {}
};

// Subscriptions by page key. `pagesOnly` hubs ignore pages that are not plain pages (shells and
// error pages).
class RouteLifecycleObserver : public RouteObserver {
public:
    explicit RouteLifecycleObserver(bool pagesOnly = false) : pagesOnly_(pagesOnly) {}

    void subscribe(RouteAware* subscriber, const QString& pageKey);
    void unsubscribe(RouteAware* subscriber);

    void didPush(const RouterPage& route, const RouterPage* previous) override;
    void didPop(const RouterPage& route, const RouterPage* previous) override;
    void didReplace(const RouterPage* newRoute, const RouterPage* oldRoute) override;

private:
    bool counts(const RouterPage& page) const;
    template <typename F>
    void each(const QString& pageKey, F&& f);

    bool pagesOnly_;
    std::map<QString, std::vector<RouteAware*>> subscribers_;
};

} // namespace orvane
