#pragma once
// The sheets open over the application, in the order they opened (the last is the topmost),
// and the count of back presses a dialog consumed (so the same press does not also close the
// screen beneath). Sheets are OverlaySheet items; each registers itself while it exists.
#include "app/util/focus/focus_restorer.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>


namespace orvane {

class OverlaySheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasOpenSheet READ hasOpenSheet NOTIFY openSheetsChanged)
    Q_PROPERTY(int openSheetCount READ openSheetCount NOTIFY openSheetsChanged)
public:
    static OverlaySheetController* create(QQmlEngine*, QJSEngine*);
    static OverlaySheetController& instance();

    // Opens a sheet over `overlay` holding `content`. Options: "alignment" (Qt alignment
    // flags, centre by default), "anchor" (a point in the overlay), "barrierColor",
    // "initialFocus" (an item). The sheet's closed(result) signal answers it.
    Q_INVOKABLE QQuickItem* show(QQuickItem* overlay, QQmlComponent* content, const QVariantMap& options = {});
    // Closes the topmost sheet, restoring focus; false when none is open.
    Q_INVOKABLE bool closeTopSheet();
    // Closes the sheet that holds `item` with `result`, restoring focus; nothing outside a sheet.
    Q_INVOKABLE bool closeAdaptive(QQuickItem* item, const QVariant& result = QVariant());
    // Closes every sheet, topmost first, without restoring focus.
    Q_INVOKABLE void closeAllSheets();
    bool hasOpenSheet() const { return !sheets_.isEmpty(); }
    int openSheetCount() const { return static_cast<int>(sheets_.size()); }

    // Called by the sheets themselves.
    Q_INVOKABLE void registerSheet(QQuickItem* sheet);
    Q_INVOKABLE void unregisterSheet(QQuickItem* sheet);

    // Back presses consumed by dialogs: a dialog adds one; the system back request uses one up;
    // every back key-down clears them before it reaches the focused element.
    // One count of back presses dialogs used, shared with the focus-restoring dialogs of the
    // focus system, so the system back request skips each press exactly once.
    Q_INVOKABLE void noteBackConsumedByDialog() { DialogBackPresses::add(); }
    Q_INVOKABLE bool takeConsumedBackPress();
    Q_INVOKABLE void resetConsumedBackPresses() { DialogBackPresses::reset(); }
    int consumedBackPresses() const { return DialogBackPresses::consumed(); }

    // Gives `item` focus when it still exists, is visible and enabled.
    Q_INVOKABLE static void safeRestoreFocus(QQuickItem* item);

Q_SIGNALS:
    void openSheetsChanged();

private:
    explicit OverlaySheetController(QObject* parent = nullptr) : QObject(parent) {}
    QList<QPointer<QQuickItem>> sheets_;
};

} // namespace orvane
