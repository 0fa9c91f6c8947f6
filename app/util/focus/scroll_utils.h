#pragma once
// Scrolling helpers for focus navigation (QML singleton ScrollUtils), over the nearest Flickable
// around an item. They set the Flickable's content position; a Behavior on contentY (or contentX)
// animates it where the screen wants an animation.
//
//   Keys.onDownPressed: (event) => { event.accepted = ScrollUtils.stepWithin(biography, true) }
//   onActiveFocusChanged: if (activeFocus) ScrollUtils.reveal(card, 0.5)
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace orvane {

class ScrollUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr qreal kStep = 64.0;
    static constexpr qreal kArrowStep = 120.0;

    using QObject::QObject;

    static QQuickItem* nearestFlickable(QQuickItem* item);
    // Steps 64 pixels through an element taller than the viewport; false when it fits or its
    // end is reached (focus may then move on).
    Q_INVOKABLE static bool stepWithin(QQuickItem* item, bool forward);
    // Places the item at `alignment` of the viewport (0 start, 0.5 centre, 1 end), clamped.
    Q_INVOKABLE static void reveal(QQuickItem* item, qreal alignment = 0.5);
    // Scrolls a Flickable by `step` pixels within its extents (the arrow scroll handler uses
    // +-120); false when it did not move.
    Q_INVOKABLE static bool scrollBy(QQuickItem* flickable, qreal step);
};

} // namespace orvane
