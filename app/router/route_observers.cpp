#include "route_observers.h"

#include "destinations.h"

#include <algorithm>

namespace orvane {

bool PlayerRouteObserver::isPlayer(const RouterPage& route)
{
    return !route.name.isEmpty() && Destinations::isPlayerRoute(route.name);
}

std::optional<QString> PlayerRouteObserver::activePlayerRoute() const
{
    if (routes_.empty())
        return std::nullopt;
    return routes_.back().name;
}

void PlayerRouteObserver::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    emit playerActiveChanged(active);
}

void PlayerRouteObserver::remove(const RouterPage& route)
{
    const auto it = std::find_if(routes_.begin(), routes_.end(),
                                 [&](const RouterPage& page) { return page.pageKey == route.pageKey; });
    if (it != routes_.end())
        routes_.erase(it);
}

void PlayerRouteObserver::didPush(const RouterPage& route, const RouterPage*)
{
    if (!isPlayer(route))
        return;
    routes_.push_back(route);
    setActive(true);
}

void PlayerRouteObserver::didPop(const RouterPage& route, const RouterPage*)
{
    if (!isPlayer(route))
        return;
    remove(route);
    setActive(!routes_.empty());
    emit released(route.pageKey);
}

void PlayerRouteObserver::didReplace(const RouterPage* newRoute, const RouterPage* oldRoute)
{
    if (oldRoute && isPlayer(*oldRoute)) {
        remove(*oldRoute);
        emit released(oldRoute->pageKey);
    }
    if (newRoute && isPlayer(*newRoute))
        routes_.push_back(*newRoute);
    setActive(!routes_.empty());
}

void RouteLifecycleObserver::subscribe(RouteAware* subscriber, const QString& pageKey)
{
    auto& list = subscribers_[pageKey];
    if (std::find(list.begin(), list.end(), subscriber) == list.end())
        list.push_back(subscriber);
}

void RouteLifecycleObserver::unsubscribe(RouteAware* subscriber)
{
    for (auto it = subscribers_.begin(); it != subscribers_.end();) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), subscriber), list.end());
        it = list.empty() ? subscribers_.erase(it) : std::next(it);
    }
}

bool RouteLifecycleObserver::counts(const RouterPage& page) const
{
    return !pagesOnly_ || page.kind == PageKind::standard || page.kind == PageKind::opaqueFullScreen;
}

template <typename F>
void RouteLifecycleObserver::each(const QString& pageKey, F&& f)
{
    const auto it = subscribers_.find(pageKey);
    if (it == subscribers_.end())
        return;
    const std::vector<RouteAware*> copy = it->second;
    for (RouteAware* subscriber : copy)
        f(subscriber);
}

void RouteLifecycleObserver::didPush(const RouterPage& route, const RouterPage* previous)
{
    if (counts(route))
        each(route.pageKey, [](RouteAware* s) { s->didPush(); });
    if (previous && counts(*previous))
        each(previous->pageKey, [](RouteAware* s) { s->didPushNext(); });
}

void RouteLifecycleObserver::didPop(const RouterPage& route, const RouterPage* previous)
{
    if (counts(route))
        each(route.pageKey, [](RouteAware* s) { s->didPop(); });
    if (previous && counts(*previous))
        each(previous->pageKey, [](RouteAware* s) { s->didPopNext(); });
}

void RouteLifecycleObserver::didReplace(const RouterPage* newRoute, const RouterPage* oldRoute)
{
    if (oldRoute && counts(*oldRoute))
        each(oldRoute->pageKey, [](RouteAware* s) { s->didPop(); });
    if (newRoute && counts(*newRoute))
        each(newRoute->pageKey, [](RouteAware* s) { s->didPush(); });
}

} // namespace orvane
