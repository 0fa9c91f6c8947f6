#pragma once
// AppRouter: the application's one router. It maps a location (a path with query values) to the
// pages of the route table, runs the global redirect and then the matched routes' redirects
// before every navigation (at most `redirectLimit` redirects, else the error page), keeps the
// stack of pages, and reports every change to its observers and to the QML stack that shows it.
// It decides; the QML StackView only shows what it is told.
#include "route_table.h"

#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// One page on the router's stack.
struct RouterPage {
    QString pageKey;     // unique per page the router built
    QString name;        // the declared pattern (standard pages) or the location's path (opaque)
    QString location;    // the location this page stands for, query included for the top match
    QString path;
    QString screen;
    QVariantMap args;
    std::optional<QString> screenKey;
    PageKind kind = PageKind::standard;
    QVariant extra;
    std::vector<RouterPage> nested; // a shell page's own stack, bottom first

    QVariantMap toVariant() const;
};

// Told about every change of the stack, synchronously with it.
class RouteObserver {
public:
    virtual ~RouteObserver() = default;
    virtual void didPush(const RouterPage& route, const RouterPage* previous) { (void)route, (void)previous; }
    virtual void didPop(const RouterPage& route, const RouterPage* previous) { (void)route, (void)previous; }
    virtual void didReplace(const RouterPage* newRoute, const RouterPage* oldRoute) { (void)newRoute, (void)oldRoute; }
};

class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ currentLocation NOTIFY changed)
    Q_PROPERTY(QString path READ currentPath NOTIFY changed)
    Q_PROPERTY(bool canPop READ canPop NOTIFY changed)
    Q_PROPERTY(QVariantList pages READ pagesVariant NOTIFY changed)
public:
    using GlobalRedirect = std::function<std::optional<QString>(const RouteState&)>;
    static constexpr int kDefaultRedirectLimit = 5;

    AppRouter(std::vector<RouteDef> routes, GlobalRedirect redirect, int redirectLimit = kDefaultRedirectLimit,
              QObject* parent = nullptr);
    ~AppRouter() override;

    // Navigation. `go` replaces the stack with the location's pages; `push` adds the location's
    // page on top; `pushReplacement` replaces the top page. A location whose redirects are
    // asynchronous is applied when they answer, unless a later navigation came first.
    Q_INVOKABLE void go(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void push(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void pushReplacement(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void pop();
    bool canPop() const;

    // The top page's location (query included) and the innermost matched path.
    QString currentLocation() const;
    QString currentPath() const;
    const std::vector<RouterPage>& pages() const { return pages_; }
    QVariantList pagesVariant() const;
    const RouterPage* top() const;
    // The innermost page (inside a shell page when the top is a shell).
    const RouterPage* innermostTop() const;

    void addObserver(RouteObserver* observer);
    void removeObserver(RouteObserver* observer);
    int redirectLimit() const { return redirectLimit_; }

    // The last navigation that ended on the error page: its location and reason.
    QString lastError() const { return lastError_; }

signals:
    void changed();
    // For the QML stack: exactly one of these per change.
    void pushed(const QVariantMap& page);
    void popped();
    void replaced(const QVariantMap& page);
    void reset(const QVariantList& pages);
    void navigationFailed(const QString& location, const QString& reason);

private:
    enum class Op { go, push, replace };
    struct Resolution;
    struct Pending;
    void navigate(Op op, const QString& location, const QVariant& extra);
    void resolveFrom(const std::shared_ptr<Pending>& pending, QString location, int redirects);
    void continueChain(const std::shared_ptr<Pending>& pending, const QString& location,
                       std::vector<RouteMatch> matches, std::size_t index, int redirects);
    bool countRedirect(const std::shared_ptr<Pending>& pending, int& redirects, const QString& from);
    void finish(const std::shared_ptr<Pending>& pending, const QString& location, std::vector<RouteMatch> matches);
    void fail(const std::shared_ptr<Pending>& pending, const QString& location, const QString& reason);
    std::vector<RouterPage> buildPages(const QString& location, const std::vector<RouteMatch>& matches,
                                       const QVariant& extra, bool leafOnly);
    RouterPage buildPage(const RouteMatch& match, const Location& location, bool leaf, const QVariant& extra);
    RouterPage errorPage(const QString& location, const QString& reason);
    void applyGo(std::vector<RouterPage> pages);
    void applyPush(RouterPage page);
    void applyReplace(RouterPage page);
    RouteState stateFor(const Location& location, const RouteMatch* match, const QVariant& extra) const;
    QString nextPageKey();

    std::vector<RouteDef> routes_;
    GlobalRedirect globalRedirect_;
    int redirectLimit_;
    std::vector<RouterPage> pages_;
    std::vector<RouteObserver*> observers_;
    quint64 generation_ = 0;
    quint64 pageCounter_ = 0;
    QString lastError_;
};

} // namespace orvane
