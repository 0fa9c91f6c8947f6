#pragma once
// The route table's building blocks: a route's inputs (location, path and query values, extra,
// page key), what its builder produces (the screen a page shows and its arguments), and
// the matching of a location's path against nested path patterns.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

enum class PageKind {
    standard,            // the design language's page with the theme's transition
    opaqueFullScreen,    // no transition, black backdrop, kept alive when covered (players)
    shell,               // a shell's frame around a nested stack of pages
    error,               // the router's own error page
};

// A parsed location: its path (still percent-encoded, as matched) and its query values decoded.
struct Location {
    QString location;                       // as given, query included
    QString path;
    std::vector<std::pair<QString, QString>> query; // decoded, in order

    static Location parse(const QString& location);
    // The value of the first occurrence of `key`, or none.
    std::optional<QString> queryValue(const QString& key) const;
};

// What a route's builder and redirect see.
struct RouteState {
    Location location;
    QHash<QString, QString> pathValues; // decoded
    QVariant extra;
    QString pageKey;
    QString fullPattern; // the matched route's pattern, parents included

    QString path() const { return location.path; }
    std::optional<QString> query(const QString& key) const { return location.queryValue(key); }
    QString queryOr(const QString& key, const QString& fallback = QString()) const
    {
        return query(key).value_or(fallback);
    }
    bool queryIs(const QString& key, const QString& exact) const
    {
        const auto v = query(key);
        return v && *v == exact;
    }
    QString pathValue(const QString& name) const { return pathValues.value(name); }
};

// The screen a page shows. `screen` names the screen (a placeholder seam until its screen is
// built); `key` rebuilds the screen's state when it changes while the route stays.
struct PageContent {
    QString screen;
    QVariantMap args;
    std::optional<QString> key;
    std::optional<PageKind> kind; // overrides the route's kind
};

using RouteBuilder = std::function<PageContent(const RouteState&)>;
using RouteRedirect = std::function<std::optional<QString>(const RouteState&)>;
using RedirectDone = std::function<void(std::optional<QString>)>;
using AsyncRouteRedirect = std::function<void(const RouteState&, RedirectDone)>;

struct RouteDef {
    QString pattern;          // absolute at top level, relative for children; empty for a shell
    PageKind kind = PageKind::standard;
    RouteBuilder build;       // none: redirect-only route
    RouteRedirect redirect;
    AsyncRouteRedirect asyncRedirect;
    std::vector<RouteDef> children;
    bool isShell = false;     // a shell route: no path of its own, frames its children's pages
    QString shellScreen;      // the shell's screen name
};

// One matched route of a location, outermost first.
struct RouteMatch {
    const RouteDef* route = nullptr;
    QString fullPattern;
    QString matchedLocation; // the part of the path this route matched
    QHash<QString, QString> pathValues;
};

// Matches `path` against the routes, depth first in table order. Empty when nothing matches.
std::vector<RouteMatch> matchRoutes(const std::vector<RouteDef>& routes, const QString& path);

} // namespace orvane
