#pragma once
// Focus placed when a screen shows, and again when a route above it closes.
//
// RequestInitialFocus: after the first frame puts focus into its screen's scope, on `target`
// when given, else on the first focusable element, retrying every 50 ms (60 attempts, about 3 s)
// because content often arrives after loading. Only a screen that may claim focus (its route is
// the top one: `canClaim`) takes it. A new target moves focus only while focus is outside the
// screen or in the navigation chrome (`chromeHasFocus`).
//
//   RequestInitialFocus { scope: page; target: playButton; canClaim: page.StackView.status === StackView.Active }
//
// FocusRouteObserver: under the TV layout, after a route is pushed or popped, focuses the first
// content element of the route that is now on top unless something in it already has focus,
// never an element of the navigation chrome (chromeRoots), retrying up to 8 times every 50 ms.
#include <orvane_core/clock.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace orvane {

// Whether focus lies inside `scope`: its remembered focused child, or the window's focus on the
// scope or below it (`countScopeItself` false: strictly below it).
bool scopeHasFocus(const QQuickItem* scope, bool countScopeItself = true);
// Asks the focusable descendants of `scope`, in focus-chain order, to take focus; the first
// that does ends the walk. Items under one of `excluded` are skipped.
QQuickItem* focusFirstDescendant(QQuickItem* scope, const QList<QQuickItem*>& excluded = {});

class RequestInitialFocus : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool canClaim READ canClaim WRITE setCanClaim NOTIFY canClaimChanged)
    Q_PROPERTY(bool chromeHasFocus MEMBER chromeHasFocus_ NOTIFY chromeHasFocusChanged)
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)
public:
    static constexpr int kAttempts = 60;
    static constexpr Clock::Duration kRetry{50};

    explicit RequestInitialFocus(QObject* parent = nullptr);
    void setClock(Clock& clock) { clock_ = &clock; }

    QQuickItem* scope() const { return scope_; }
    void setScope(QQuickItem* scope);
    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);
    bool canClaim() const { return canClaim_; }
    // Claiming again (the route came back on top) starts a new series when not done.
    void setCanClaim(bool canClaim);
    void setChromeHasFocus(bool focused) { chromeHasFocus_ = focused; }
    bool done() const { return done_; }
    bool retryPending() const { return retry_.isActive(); }

    void classBegin() override {}
    void componentComplete() override;
    // What a rebuild does: starts a series when not done and none is pending.
    Q_INVOKABLE void rebuilt();

signals:
    void scopeChanged();
    void targetChanged();
    void canClaimChanged();
    void chromeHasFocusChanged();
    void doneChanged();

private:
    void scheduleFrameCheck();
    void tryFocus(int attempt);

    Clock* clock_;
    QPointer<QQuickItem> scope_;
    QPointer<QQuickItem> target_;
    bool canClaim_ = true;
    bool chromeHasFocus_ = false;
    bool done_ = false;
    bool complete_ = false;
    ScopedTimer frameCheck_;
    ScopedTimer retry_;
};

class FocusRouteObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled MEMBER enabled_ NOTIFY enabledChanged)
    Q_PROPERTY(QList<QQuickItem*> chromeRoots READ chromeRoots WRITE setChromeRoots NOTIFY chromeRootsChanged)
public:
    static constexpr int kAttempts = 8;
    static constexpr Clock::Duration kRetry{50};

    explicit FocusRouteObserver(QObject* parent = nullptr);
    void setClock(Clock& clock) { clock_ = &clock; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    QList<QQuickItem*> chromeRoots() const;
    void setChromeRoots(const QList<QQuickItem*>& roots);

    // The router pushed a route (its page's scope), or popped back to one.
    Q_INVOKABLE void didPush(QQuickItem* routeScope) { scheduleFocus(routeScope); }
    Q_INVOKABLE void didPop(QQuickItem* nowOnTop) { scheduleFocus(nowOnTop); }

signals:
    void enabledChanged();
    void chromeRootsChanged();

private:
    void scheduleFocus(QQuickItem* route);
    void tryFocus(QPointer<QQuickItem> route, int attempt);

    Clock* clock_;
    bool enabled_ = false;
    QList<QPointer<QQuickItem>> chromeRoots_;
    ScopedTimer pending_;
};

} // namespace orvane
