#pragma once
// RowFocusCoordinator: moves focus up and down between the rows of a screen, skipping rows that
// cannot take focus. An entry is either a LockedFocusRowState (focus goes back to the card the
// row remembers) or any QQuickItem (the row's first element, focused when visible and enabled).
//
//   RowFocusCoordinator { id: rows; entries: [toolbarButton, continueRow.state, latestRow.state] }
//   LockedFocusRow { id: latestRow; coordinator: rows; ... }   // up and down go to rows
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class RowFocusCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QObject*> entries READ entries WRITE setEntries NOTIFY entriesChanged)
public:
    using QObject::QObject;

    QList<QObject*> entries() const;
    void setEntries(const QList<QObject*>& entries);
    int indexOf(const QObject* entry) const;

    // Tries the entries after (or, going up, before) `fromIndex` in turn; the first that takes
    // focus ends the search. False when none does.
    Q_INVOKABLE bool moveVertical(int fromIndex, bool up);
    Q_INVOKABLE bool moveVerticalFrom(QObject* entry, bool up) { return moveVertical(indexOf(entry), up); }
    Q_INVOKABLE bool focusFirst();

    // Asks one entry to take focus.
    static bool focusEntry(QObject* entry);

signals:
    void entriesChanged();
    // The entry at `index` took focus: the screen scrolls its container into view.
    void revealRequested(int index);

private:
    QList<QPointer<QObject>> entries_;
};

} // namespace orvane
