#include "focus_traversal.h"

#include "dpad_keys.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

bool canTakeFocus(const QQuickItem* item)
{
    return item->isVisible() && item->isEnabled() && item->activeFocusOnTab();
}

// The focus stop that holds `item`: the item itself or its nearest ancestor that takes Tab focus.
QQuickItem* stopOf(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (i->activeFocusOnTab())
            return i;
    }
    return item;
}

} // namespace

QList<QQuickItem*> focusChainAfter(QQuickItem* from)
{
    QList<QQuickItem*> chain;
    QSet<QQuickItem*> seen;
    for (QQuickItem* c = from ? from->nextItemInFocusChain(true) : nullptr; c && c != from && !seen.contains(c);
         c = c->nextItemInFocusChain(true)) {
        seen.insert(c);
        chain.append(c);
    }
    return chain;
}

QQuickItem* FocusTraversal::target(QQuickItem* within, QQuickItem* from, int key)
{
    if (!within || !from || !dpad::isDirectional(key))
        return nullptr;
    from = stopOf(from);
    const QRectF origin = from->mapRectToScene(QRectF(0, 0, from->width(), from->height()));
    const QPointF o = origin.center();

    QQuickItem* best = nullptr;
    double bestScore = std::numeric_limits<double>::max();
    for (QQuickItem* c : focusChainAfter(from)) {
        if (!canTakeFocus(c) || !within->isAncestorOf(c) || c->isAncestorOf(from) || from->isAncestorOf(c))
            continue;
        const QRectF r = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
        const QPointF p = r.center();
        double primary = 0;
        double secondary = 0;
        if (dpad::isDownKey(key)) {
            primary = r.top() - origin.bottom() + 0.5;
            secondary = std::abs(p.x() - o.x());
        } else if (dpad::isUpKey(key)) {
            primary = origin.top() - r.bottom() + 0.5;
            secondary = std::abs(p.x() - o.x());
        } else if (dpad::isRightKey(key)) {
            primary = r.left() - origin.right() + 0.5;
            secondary = std::abs(p.y() - o.y());
        } else {
            primary = origin.left() - r.right() + 0.5;
            secondary = std::abs(p.y() - o.y());
        }
        if (primary <= 0)
            continue;
        const double score = primary + 2.0 * secondary;
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

bool FocusTraversal::move(QQuickItem* within, int key)
{
    if (!within || !within->window())
        return false;
    QQuickItem* to = target(within, within->window()->activeFocusItem(), key);
    if (!to)
        return false;
    to->forceActiveFocus(Qt::TabFocusReason);
    return to->hasActiveFocus();
}

} // namespace orvane
