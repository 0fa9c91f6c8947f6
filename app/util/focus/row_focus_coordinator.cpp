#include "row_focus_coordinator.h"

#include "locked_focus_row_state.h"

#include <QQuickItem>

namespace orvane {

QList<QObject*> RowFocusCoordinator::entries() const
{
    QList<QObject*> out;
    for (const auto& e : entries_)
        out.append(e.data());
    return out;
}

void RowFocusCoordinator::setEntries(const QList<QObject*>& entries)
{
    entries_.clear();
    for (QObject* e : entries)
        entries_.append(e);
    emit entriesChanged();
}

int RowFocusCoordinator::indexOf(const QObject* entry) const
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == entry)
            return i;
    }
    return -1;
}

bool RowFocusCoordinator::focusEntry(QObject* entry)
{
    if (auto* row = qobject_cast<LockedFocusRowState*>(entry)) {
        if (row->count() < 1)
            return false;
        return row->requestFocusFromMemory();
    }
    if (auto* item = qobject_cast<QQuickItem*>(entry)) {
        if (!item->isVisible() || !item->isEnabled() || !item->window())
            return false;
        item->forceActiveFocus(Qt::TabFocusReason);
        return item->hasActiveFocus();
    }
    return false;
}

bool RowFocusCoordinator::moveVertical(int fromIndex, bool up)
{
    const int step = up ? -1 : 1;
    for (int i = fromIndex + step; i >= 0 && i < entries_.size(); i += step) {
        if (focusEntry(entries_[i])) {
            emit revealRequested(i);
            return true;
        }
    }
    return false;
}

bool RowFocusCoordinator::focusFirst()
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (focusEntry(entries_[i])) {
            emit revealRequested(i);
            return true;
        }
    }
    return false;
}

} // namespace orvane
