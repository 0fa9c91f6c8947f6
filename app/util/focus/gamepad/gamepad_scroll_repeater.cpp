#include "gamepad_scroll_repeater.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace orvane {

GamepadScrollRepeater::GamepadScrollRepeater(Clock& clock, Fire fire) : clock_(clock), fire_(std::move(fire)) {}

void GamepadScrollRepeater::onAxis(bool horizontal, double value)
{
    const int direction = value <= -kThreshold ? -1 : (value >= kThreshold ? 1 : 0);
    AxisState& axis = axes_[horizontal];
    if (direction == axis.direction)
        return;
    axis.direction = direction;
    axis.timer.cancel();
    if (direction == 0)
        return;
    fire_(horizontal, direction);
    axis.timer = clock_.scheduleRepeating(kInterval, [this, horizontal, direction] { fire_(horizontal, direction); });
}

void GamepadScrollRepeater::stop()
{
    for (auto& [horizontal, axis] : axes_)
        axis.timer.cancel();
    axes_.clear();
}

void scrollFocusedByOneLine(bool horizontal, int direction)
{
    // One line of a list: the step a wheel notch moves a Flickable by default.
    constexpr qreal kLine = 20.0;
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (!window)
        return;
    QQuickItem* item = window->activeFocusItem() ? window->activeFocusItem() : window->contentItem();
    while (item && !item->inherits("QQuickFlickable"))
        item = item->parentItem();
    if (!item)
        return;
    // Vertical: the stick up (positive) scrolls up, towards the start of the content.
    const char* position = horizontal ? "contentX" : "contentY";
    const char* origin = horizontal ? "originX" : "originY";
    const qreal extent = item->property(horizontal ? "contentWidth" : "contentHeight").toReal();
    const qreal view = horizontal ? item->width() : item->height();
    const qreal start = item->property(origin).toReal();
    const qreal step = horizontal ? direction * kLine : -direction * kLine;
    const qreal target = std::clamp(item->property(position).toReal() + step, start,
                                    start + std::max<qreal>(0, extent - view));
    item->setProperty(position, target);
}

} // namespace orvane
