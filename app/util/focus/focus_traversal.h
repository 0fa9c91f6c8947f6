#pragma once
// Directional focus traversal: Qt Quick moves focus only with Tab, so an arrow that no control
// handled moves focus here, to the nearest focusable item in that direction (items that take
// Tab focus, shown and enabled) inside a given scope: a dialog keeps focus inside itself, the
// application's root item offers the whole screen. It is the last handler an arrow reaches:
//
//   Item { // the application's root
//       Keys.onPressed: (event) => { event.accepted = FocusTraversal.move(root, event.key) }
//   }
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace orvane {

// The items of the Tab focus chain after `from`, in order, each once (`from` excluded).
QList<QQuickItem*> focusChainAfter(QQuickItem* from);

class FocusTraversal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Moves focus from the window's focused item in the arrow's direction, staying inside
    // `within`; true when focus moved.
    Q_INVOKABLE static bool move(QQuickItem* within, int key);
    // The item focus would move to, or null.
    static QQuickItem* target(QQuickItem* within, QQuickItem* from, int key);
};

} // namespace orvane
