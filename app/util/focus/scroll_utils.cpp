#include "scroll_utils.h"

#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

struct Vertical {
    QQuickItem* flick;
    qreal origin() const { return flick->property("originY").toReal(); }
    qreal offset() const { return flick->property("contentY").toReal(); }
    qreal maxOffset() const
    {
        return origin() + std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
    }
    qreal clamp(qreal v) const { return std::clamp(v, origin(), std::max(origin(), maxOffset())); }
    void set(qreal v) const { flick->setProperty("contentY", v); }
};

} // namespace

QQuickItem* ScrollUtils::nearestFlickable(QQuickItem* item)
{
    for (QQuickItem* i = item ? item->parentItem() : nullptr; i; i = i->parentItem()) {
        if (i->inherits("QQuickFlickable"))
            return i;
    }
    return nullptr;
}

bool ScrollUtils::stepWithin(QQuickItem* item, bool forward)
{
    QQuickItem* flick = nearestFlickable(item);
    if (!flick || !item->window())
        return false;
    const Vertical v{flick};
    QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
    if (!content)
        return false;
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    const qreal lo = v.clamp(top);
    const qreal hi = v.clamp(top + item->height() - flick->height());
    if (hi - lo < 0.5)
        return false;
    const qreal current = v.offset();
    const qreal target = std::clamp(current + (forward ? kStep : -kStep), lo, hi);
    if (std::abs(target - current) < 0.5)
        return false;
    v.set(target);
    return true;
}

void ScrollUtils::reveal(QQuickItem* item, qreal alignment)
{
    QQuickItem* flick = nearestFlickable(item);
    if (!flick)
        return;
    QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
    if (!content)
        return;
    const Vertical v{flick};
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    v.set(v.clamp(top - alignment * (flick->height() - item->height())));
}

bool ScrollUtils::scrollBy(QQuickItem* flickable, qreal step)
{
    if (!flickable || !flickable->inherits("QQuickFlickable"))
        return false;
    const Vertical v{flickable};
    const qreal target = v.clamp(v.offset() + step);
    if (target == v.offset())
        return false;
    v.set(target);
    return true;
}

} // namespace orvane
