#pragma once
// LockedFocusRowState: the state of a horizontal row of cards that is a single focus target.
// Focus never enters the cards: the row keeps a focused index, left and right move it, up and
// down go to the row's coordinator (or the verticalNavigationRequested signal), select activates
// the focused card. The index is remembered under the hub key (HubFocusMemory), so a row built
// again under the same key starts on the card the user left.
//
// QML binds it through LockedFocusRow.qml: the row's FocusScope is `focusItem`, its ListView
// follows `focusedIndex`, and each delegate draws its focus look from
// `state.hasRowFocus && index === state.focusedIndex`.
//
// With `hasContextMenu`, select acts on release and a 500 ms hold asks for the context menu
// instead (on the injected clock); without it, select acts on the key-down.
#include "dpad_keys.h"
#include "row_focus_coordinator.h"
#include "row_glide.h"

#include <orvane_core/clock.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

namespace orvane {



class LockedFocusRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString hubKey READ hubKey WRITE setHubKey NOTIFY hubKeyChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    // The row's model (a count, a list, an item model or a QML model with a `count`): the count
    // follows its changes as they happen, not the list view's, which publishes a new count only
    // at its next layout; a key pressed right after a page of cards arrived reaches them.
    Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY focusedIndexChanged)
    Q_PROPERTY(bool hasRowFocus READ hasRowFocus NOTIFY hasRowFocusChanged)
    Q_PROPERTY(bool hasContextMenu READ hasContextMenu WRITE setHasContextMenu NOTIFY hasContextMenuChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rightToLeftChanged)
    Q_PROPERTY(QQuickItem* focusItem READ focusItem WRITE setFocusItem NOTIFY focusItemChanged)
    Q_PROPERTY(orvane::RowFocusCoordinator* coordinator READ coordinator WRITE setCoordinator NOTIFY coordinatorChanged)
    // With a glide the row scrolls by the spring simulation (scrollOffsetRequested on every
    // tick of the clock) instead of scrollRequested; the geometry below feeds it.
    Q_PROPERTY(orvane::RowGlide* glide READ glide WRITE setGlide NOTIFY glideChanged)
    Q_PROPERTY(qreal itemExtent MEMBER itemExtent_ NOTIFY geometryChanged)
    Q_PROPERTY(qreal spacing MEMBER spacing_ NOTIFY geometryChanged)
    Q_PROPERTY(qreal leadingPadding MEMBER leadingPadding_ NOTIFY geometryChanged)
    Q_PROPERTY(qreal maxScroll MEMBER maxScroll_ NOTIFY geometryChanged)
    // The list's present offset (from its start), read when a glide begins.
    Q_PROPERTY(qreal currentScroll MEMBER currentScroll_ NOTIFY geometryChanged)
public:
    static constexpr Clock::Duration kGlideFrame{16};

    static constexpr Clock::Duration kLongPress{500};

    explicit LockedFocusRowState(QObject* parent = nullptr);
    ~LockedFocusRowState() override;

    void setClock(Clock& clock) { clock_ = &clock; }

    QString hubKey() const { return hubKey_; }
    // The first key set starts the row on the remembered index.
    void setHubKey(const QString& key);
    int count() const { return count_; }
    // A new length clamps the focused index.
    void setCount(int count);
    QVariant model() const { return model_; }
    void setModel(const QVariant& model);
    int focusedIndex() const { return focusedIndex_; }
    bool hasRowFocus() const { return hasRowFocus_; }
    bool hasContextMenu() const { return hasContextMenu_; }
    void setHasContextMenu(bool value);
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool value);
    QQuickItem* focusItem() const;
    void setFocusItem(QQuickItem* item);
    RowFocusCoordinator* coordinator() const;
    void setCoordinator(RowFocusCoordinator* coordinator);
    RowGlide* glide() const;
    void setGlide(RowGlide* glide);
    void setGeometry(qreal itemExtent, qreal spacing, qreal leadingPadding, qreal maxScroll);
    void setCurrentScroll(qreal offset) { currentScroll_ = offset; }

    // The row's key handler; true when the key was handled. QML passes Keys.onPressed events
    // with pressed = true and Keys.onReleased events with pressed = false.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat, bool pressed);
    KeyResult handleKey(int key, KeyKind kind);

    // Focuses the row on `index` (clamped); false when the row is empty or cannot take focus.
    Q_INVOKABLE bool requestFocusAt(int index);
    Q_INVOKABLE bool requestFocusFromMemory();
    // The card now under the focused index is another item (the data changed): reports it.
    Q_INVOKABLE void focusedItemReplaced();
    // Tells the row its focus scope gained or lost focus (done by itself when focusItem is set).
    void setHasRowFocus(bool focused);

    // The list offset that puts the card at `index` at the row's start, within 0 .. maxOffset.
    Q_INVOKABLE static qreal scrollTargetFor(int index, qreal itemExtent, qreal spacing, qreal leadingPadding,
                                             qreal maxOffset);

signals:
    void hubKeyChanged();
    void countChanged();
    void modelChanged();
    void focusedIndexChanged();
    void hasRowFocusChanged();
    void hasContextMenuChanged();
    void rightToLeftChanged();
    void focusItemChanged();
    void coordinatorChanged();
    void glideChanged();
    void geometryChanged();
    // With a glide: the list's offset from its start for this frame.
    void scrollOffsetRequested(qreal offset);

    void selected(int index);
    void contextMenuRequested(int index);
    // The focused card changed, or the row gained focus.
    void itemFocused(int index);
    void rowFocusChanged(bool focused);
    // Left at the row's visual left end.
    void leftEdge();
    // Up or down with no coordinator (or none that moved): the owner may move focus itself.
    void verticalNavigationRequested(bool up);
    // The row asks to take focus; emitted when no focusItem is set.
    void focusRequested();
    // The list should scroll to show `index`.
    void scrollRequested(int index);

private slots:
    void countFromModel();

private:
    void setFocusedIndex(int index);
    void moveBy(int step);
    bool verticalNavigation(bool up);
    void scrollToIndex(int index);
    void runGlide();
    void glideTick();
    qreal glideOffset() const;

    Clock* clock_;
    QString hubKey_;
    int count_ = 0;
    QVariant model_;
    QPointer<QObject> modelObject_;
    QList<QMetaObject::Connection> modelConnections_;
    int focusedIndex_ = 0;
    bool hasRowFocus_ = false;
    bool hasContextMenu_ = false;
    bool rightToLeft_ = false;
    QPointer<QQuickItem> focusItem_;
    QMetaObject::Connection focusConnection_;
    QPointer<RowFocusCoordinator> coordinator_;
    ScopedTimer longPress_;
    bool longPressFired_ = false;
    bool selectDown_ = false;
    QPointer<RowGlide> glide_;
    qreal itemExtent_ = 0, spacing_ = 0, leadingPadding_ = 0, maxScroll_ = 0, currentScroll_ = 0;
    ScopedTimer glideTicker_;
    Clock::TimePoint lastTick_{};
};

} // namespace orvane
