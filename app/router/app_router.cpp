#include "app_router.h"

#include <QPointer>

#include <algorithm>

namespace orvane {

QVariantMap RouterPage::toVariant() const
{
    QVariantMap map{
        {QStringLiteral("pageKey"), pageKey},
        {QStringLiteral("name"), name},
        {QStringLiteral("location"), location},
        {QStringLiteral("path"), path},
        {QStringLiteral("screen"), screen},
        {QStringLiteral("args"), args},
        {QStringLiteral("screenKey"), screenKey ? QVariant(*screenKey) : QVariant()},
        {QStringLiteral("opaque"), kind == PageKind::opaqueFullScreen},
        {QStringLiteral("shell"), kind == PageKind::shell},
        {QStringLiteral("error"), kind == PageKind::error},
    };
    if (!nested.empty()) {
        QVariantList inner;
        for (const RouterPage& page : nested)
            inner << page.toVariant();
        map.insert(QStringLiteral("nested"), inner);
    }
    return map;
}

struct AppRouter::Pending {
    Op op;
    QVariant extra;
    quint64 generation;
    QString requested;
};

AppRouter::AppRouter(std::vector<RouteDef> routes, GlobalRedirect redirect, int redirectLimit, QObject* parent)
    : QObject(parent), routes_(std::move(routes)), globalRedirect_(std::move(redirect)), redirectLimit_(redirectLimit)
{
}

AppRouter::~AppRouter() = default;

void AppRouter::go(const QString& location, const QVariant& extra) { navigate(Op::go, location, extra); }
void AppRouter::push(const QString& location, const QVariant& extra) { navigate(Op::push, location, extra); }
void AppRouter::pushReplacement(const QString& location, const QVariant& extra)
{
    navigate(Op::replace, location, extra);
}

bool AppRouter::canPop() const
{
    if (pages_.size() > 1)
        return true;
    return !pages_.empty() && pages_.back().nested.size() > 1;
}

void AppRouter::pop()
{
    if (!canPop())
        return;
    RouterPage& topPage = pages_.back();
    if (topPage.nested.size() > 1) {
        const RouterPage gone = topPage.nested.back();
        topPage.nested.pop_back();
        for (RouteObserver* observer : observers_)
            observer->didPop(gone, &topPage.nested.back());
        emit replaced(topPage.toVariant());
        emit changed();
        return;
    }
    const RouterPage gone = pages_.back();
    pages_.pop_back();
    for (RouteObserver* observer : observers_)
        observer->didPop(gone, &pages_.back());
    emit popped();
    emit changed();
}

const RouterPage* AppRouter::top() const { return pages_.empty() ? nullptr : &pages_.back(); }

const RouterPage* AppRouter::innermostTop() const
{
    const RouterPage* page = top();
    if (page && !page->nested.empty())
        return &page->nested.back();
    return page;
}

QString AppRouter::currentLocation() const
{
    const RouterPage* page = innermostTop();
    return page ? page->location : QString();
}

QString AppRouter::currentPath() const
{
    const RouterPage* page = innermostTop();
    return page ? page->path : QString();
}

QVariantList AppRouter::pagesVariant() const
{
    QVariantList list;
    for (const RouterPage& page : pages_)
        list << page.toVariant();
    return list;
}

void AppRouter::addObserver(RouteObserver* observer) { observers_.push_back(observer); }

void AppRouter::removeObserver(RouteObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

QString AppRouter::nextPageKey() { return QStringLiteral("page-%1").arg(++pageCounter_); }

RouteState AppRouter::stateFor(const Location& location, const RouteMatch* match, const QVariant& extra) const
{
    RouteState state;
    state.location = location;
    state.extra = extra;
    if (match) {
        state.pathValues = match->pathValues;
        state.fullPattern = match->fullPattern;
    }
    return state;
}

void AppRouter::navigate(Op op, const QString& location, const QVariant& extra)
{
    auto pending = std::make_shared<Pending>(Pending{op, extra, ++generation_, location});
    resolveFrom(pending, location, 0);
}

bool AppRouter::countRedirect(const std::shared_ptr<Pending>& pending, int& redirects, const QString& from)
{
    ++redirects;
    if (redirects > redirectLimit_) {
        fail(pending, from, QStringLiteral("too many redirects (more than %1)").arg(redirectLimit_));
        return false;
    }
    return true;
}

void AppRouter::resolveFrom(const std::shared_ptr<Pending>& pending, QString location, int redirects)
{
    for (;;) {
        const Location parsed = Location::parse(location);
        if (globalRedirect_) {
            const auto target = globalRedirect_(stateFor(parsed, nullptr, pending->extra));
            if (target && *target != location) {
                if (!countRedirect(pending, redirects, location))
                    return;
                location = *target;
                continue;
            }
        }
        std::vector<RouteMatch> matches = matchRoutes(routes_, parsed.path);
        if (matches.empty()) {
            fail(pending, location, QStringLiteral("no route for %1").arg(parsed.path));
            return;
        }
        continueChain(pending, location, std::move(matches), 0, redirects);
        return;
    }
}

void AppRouter::continueChain(const std::shared_ptr<Pending>& pending, const QString& location,
                              std::vector<RouteMatch> matches, std::size_t index, int redirects)
{
    const Location parsed = Location::parse(location);
    for (; index < matches.size(); ++index) {
        const RouteMatch& match = matches[index];
        if (match.route->redirect) {
            const auto target = match.route->redirect(stateFor(parsed, &match, pending->extra));
            if (target && *target != location) {
                if (!countRedirect(pending, redirects, location))
                    return;
                resolveFrom(pending, *target, redirects);
                return;
            }
        }
        if (match.route->asyncRedirect) {
            const RouteState state = stateFor(parsed, &match, pending->extra);
            QPointer<AppRouter> self(this);
            match.route->asyncRedirect(state, [self, pending, location, matches, index, redirects](
                                                  std::optional<QString> target) mutable {
                if (!self || pending->generation != self->generation_)
                    return; // a later navigation came first
                if (target && *target != location) {
                    if (!self->countRedirect(pending, redirects, location))
                        return;
                    self->resolveFrom(pending, *target, redirects);
                    return;
                }
                self->continueChain(pending, location, std::move(matches), index + 1, redirects);
            });
            return;
        }
    }
    finish(pending, location, std::move(matches));
}

void AppRouter::finish(const std::shared_ptr<Pending>& pending, const QString& location,
                       std::vector<RouteMatch> matches)
{
    if (!matches.back().route->build && !matches.back().route->isShell) {
        fail(pending, location, QStringLiteral("route %1 shows no page").arg(matches.back().fullPattern));
        return;
    }
    switch (pending->op) {
    case Op::go:
        applyGo(buildPages(location, matches, pending->extra, false));
        break;
    case Op::push:
        applyPush(buildPages(location, matches, pending->extra, true).front());
        break;
    case Op::replace:
        applyReplace(buildPages(location, matches, pending->extra, true).front());
        break;
    }
}

void AppRouter::fail(const std::shared_ptr<Pending>& pending, const QString& location, const QString& reason)
{
    lastError_ = reason;
    RouterPage page = errorPage(location, reason);
    emit navigationFailed(location, reason);
    if (pending->op == Op::go)
        applyGo({page});
    else if (pending->op == Op::push)
        applyPush(page);
    else
        applyReplace(page);
}

RouterPage AppRouter::errorPage(const QString& location, const QString& reason)
{
    RouterPage page;
    page.pageKey = nextPageKey();
    page.location = location;
    page.path = Location::parse(location).path;
    page.name = page.path;
    page.screen = QStringLiteral("RouterErrorScreen");
    page.args = {{QStringLiteral("location"), location}, {QStringLiteral("reason"), reason}};
    page.kind = PageKind::error;
    return page;
}

RouterPage AppRouter::buildPage(const RouteMatch& match, const Location& location, bool leaf, const QVariant& extra)
{
    const RouteDef& route = *match.route;
    RouterPage page;
    page.pageKey = nextPageKey();
    page.location = leaf ? location.location : match.matchedLocation;
    page.path = leaf ? location.path : match.matchedLocation;
    page.extra = leaf ? extra : QVariant();
    RouteState state = stateFor(location, &match, extra);
    state.pageKey = page.pageKey;
    PageContent content = route.build(state);
    page.kind = content.kind.value_or(route.kind);
    page.screen = content.screen;
    page.args = content.args;
    page.screenKey = content.key;
    page.name = page.kind == PageKind::opaqueFullScreen ? location.path : route.pattern;
    return page;
}

std::vector<RouterPage> AppRouter::buildPages(const QString& location, const std::vector<RouteMatch>& matches,
                                              const QVariant& extra, bool leafOnly)
{
    const Location parsed = Location::parse(location);
    std::vector<RouterPage> out;
    RouterPage* shell = nullptr;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const RouteMatch& match = matches[i];
        const bool leaf = i + 1 == matches.size();
        if (match.route->isShell) {
            RouterPage page;
            page.pageKey = nextPageKey();
            page.kind = PageKind::shell;
            page.screen = match.route->shellScreen;
            page.location = location;
            page.path = parsed.path;
            page.name = page.screen;
            out.push_back(page);
            shell = &out.back();
            continue;
        }
        if (!match.route->build || (leafOnly && !leaf))
            continue;
        RouterPage page = buildPage(match, parsed, leaf, extra);
        if (shell)
            shell->nested.push_back(page);
        else
            out.push_back(page);
    }
    if (shell) {
        shell->location = location;
        shell->path = parsed.path;
    }
    return out;
}

namespace {

bool samePage(const RouterPage& a, const RouterPage& b)
{
    return a.kind == b.kind && a.name == b.name && a.location == b.location && a.screen == b.screen &&
           a.screenKey == b.screenKey && a.nested.size() == b.nested.size() &&
           std::equal(a.nested.begin(), a.nested.end(), b.nested.begin(), samePage);
}

} // namespace

void AppRouter::applyGo(std::vector<RouterPage> pages)
{
    // Pages that stay the same keep their key (and with it their screen state).
    std::size_t kept = 0;
    while (kept < pages.size() && kept < pages_.size() && samePage(pages[kept], pages_[kept])) {
        pages[kept] = pages_[kept];
        ++kept;
    }
    std::vector<RouterPage> old = std::move(pages_);
    pages_ = std::move(pages);
    for (std::size_t i = old.size(); i > kept; --i) {
        const RouterPage* below = i - 1 > 0 ? &old[i - 2] : nullptr;
        for (RouteObserver* observer : observers_)
            observer->didPop(old[i - 1], below);
    }
    for (std::size_t i = kept; i < pages_.size(); ++i) {
        const RouterPage* previous = i > 0 ? &pages_[i - 1] : nullptr;
        for (RouteObserver* observer : observers_)
            observer->didPush(pages_[i], previous);
    }
    emit reset(pagesVariant());
    emit changed();
}

void AppRouter::applyPush(RouterPage page)
{
    pages_.push_back(std::move(page));
    const RouterPage* previous = pages_.size() > 1 ? &pages_[pages_.size() - 2] : nullptr;
    for (RouteObserver* observer : observers_)
        observer->didPush(pages_.back(), previous);
    emit pushed(pages_.back().toVariant());
    emit changed();
}

void AppRouter::applyReplace(RouterPage page)
{
    if (pages_.empty()) {
        applyPush(std::move(page));
        return;
    }
    const RouterPage old = pages_.back();
    pages_.back() = std::move(page);
    for (RouteObserver* observer : observers_)
        observer->didReplace(&pages_.back(), &old);
    emit replaced(pages_.back().toVariant());
    emit changed();
}

} // namespace orvane
