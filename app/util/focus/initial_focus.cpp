#include "initial_focus.h"

#include "focus_traversal.h"

#include <QQuickWindow>

namespace orvane {

bool scopeHasFocus(const QQuickItem* scope, bool countScopeItself)
{
    if (!scope)
        return false;
    if (scope->isFocusScope() && scope->scopedFocusItem())
        return true;
    const QQuickItem* focused = scope->window() ? scope->window()->activeFocusItem() : nullptr;
    if (!focused)
        return false;
    if (focused == scope)
        return countScopeItself;
    return scope->isAncestorOf(focused);
}

QQuickItem* focusFirstDescendant(QQuickItem* scope, const QList<QQuickItem*>& excluded)
{
    if (!scope || !scope->window() || !scope->isVisible() || !scope->isEnabled())
        return nullptr;
    const auto isExcluded = [&](const QQuickItem* item) {
        for (const QQuickItem* root : excluded) {
            if (root && (root == item || root->isAncestorOf(item)))
                return true;
        }
        return false;
    };
    for (QQuickItem* c : focusChainAfter(scope)) {
        if (!scope->isAncestorOf(c) || !c->isVisible() || !c->isEnabled() || isExcluded(c))
            continue;
        c->forceActiveFocus(Qt::OtherFocusReason);
        if (c->hasActiveFocus())
            return c;
    }
    return nullptr;
}

RequestInitialFocus::RequestInitialFocus(QObject* parent) : QObject(parent), clock_(&defaultClock()) {}

void RequestInitialFocus::componentComplete()
{
    complete_ = true;
    scheduleFrameCheck();
}

void RequestInitialFocus::setScope(QQuickItem* scope)
{
    if (scope == scope_)
        return;
    scope_ = scope;
    emit scopeChanged();
    if (complete_)
        scheduleFrameCheck();
}

void RequestInitialFocus::setTarget(QQuickItem* target)
{
    if (target == target_)
        return;
    target_ = target;
    emit targetChanged();
    if (!target || !complete_ || !canClaim_)
        return;
    // Focus the user already placed inside the screen stays where it is.
    if (scopeHasFocus(scope_) && !chromeHasFocus_)
        return;
    retry_.cancel();
    if (done_) {
        done_ = false;
        emit doneChanged();
    }
    scheduleFrameCheck();
}

void RequestInitialFocus::setCanClaim(bool canClaim)
{
    if (canClaim == canClaim_)
        return;
    canClaim_ = canClaim;
    emit canClaimChanged();
    if (canClaim)
        rebuilt();
}

void RequestInitialFocus::rebuilt()
{
    if (!done_ && !retry_.isActive())
        scheduleFrameCheck();
}

void RequestInitialFocus::scheduleFrameCheck()
{
    if (done_ || frameCheck_.isActive())
        return;
    frameCheck_ = clock_->schedule(Clock::Duration::zero(), this, [this] { tryFocus(0); });
}

void RequestInitialFocus::tryFocus(int attempt)
{
    if (done_ || !canClaim_ || !scope_)
        return;
    bool success = false;
    if (!target_) {
        // Focus on the scope itself keeps keys inside the screen while its content loads, but
        // does not end the series: the first element that arrives takes focus.
        success = scopeHasFocus(scope_, false) || focusFirstDescendant(scope_);
        if (!success && scope_->window() && scope_->isVisible() && !scopeHasFocus(scope_))
            scope_->forceActiveFocus(Qt::OtherFocusReason);
    } else if (target_->hasActiveFocus()) {
        success = true;
    } else if (target_->window() && target_->isVisible() && target_->isEnabled()) {
        target_->forceActiveFocus(Qt::OtherFocusReason);
        success = target_->hasActiveFocus();
    }
    if (success) {
        done_ = true;
        emit doneChanged();
        return;
    }
    if (attempt + 1 < kAttempts)
        retry_ = clock_->schedule(kRetry, this, [this, attempt] { tryFocus(attempt + 1); });
}

FocusRouteObserver::FocusRouteObserver(QObject* parent) : QObject(parent), clock_(&defaultClock()) {}

QList<QQuickItem*> FocusRouteObserver::chromeRoots() const
{
    QList<QQuickItem*> out;
    for (const auto& r : chromeRoots_) {
        if (r)
            out.append(r);
    }
    return out;
}

void FocusRouteObserver::setChromeRoots(const QList<QQuickItem*>& roots)
{
    chromeRoots_.clear();
    for (QQuickItem* r : roots)
        chromeRoots_.append(r);
    emit chromeRootsChanged();
}

void FocusRouteObserver::scheduleFocus(QQuickItem* route)
{
    if (!enabled_ || !route)
        return;
    pending_ = clock_->schedule(Clock::Duration::zero(), this, [this, r = QPointer<QQuickItem>(route)] { tryFocus(r, 0); });
}

void FocusRouteObserver::tryFocus(QPointer<QQuickItem> route, int attempt)
{
    if (!route || !route->window())
        return;
    if (scopeHasFocus(route, false))
        return;
    focusFirstDescendant(route, chromeRoots());
    if (!scopeHasFocus(route, false) && attempt + 1 < kAttempts)
        pending_ = clock_->schedule(kRetry, this, [this, route, attempt] { tryFocus(route, attempt + 1); });
}

} // namespace orvane
