#pragma once
// Focus given back after a dialog: FocusRestorer notes the element that had focus when a dialog
// opened and, once the dialog has closed however it closed, gives focus back to it when that
// element still exists, is shown and enabled. FocusRestoringDialog.qml is built on it.
//
// The same file keeps the count of back presses consumed by dialogs: a dialog that closes on a
// back key-down counts it, and the system back request uses up one count instead of acting, so a
// single press does not also close the screen beneath. The application's key handler clears the
// count on every back key-down before the focused element sees it.
#include "dpad_keys.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

namespace orvane {

class DialogBackPresses {
public:
    static int consumed();
    static void add();
    // For the system back request: true (and one count less) when a dialog already used the press.
    static bool takeOne();
    static void reset();
};

class FocusRestorer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* savedItem READ savedItem NOTIFY savedItemChanged)
public:
    // What a dialog does with a key on its way up from the focused element.
    enum BackAction { PassOn, Swallow, Close };
    Q_ENUM(BackAction)

    using QObject::QObject;

    QQuickItem* savedItem() const;

    // Notes the element that has focus now in the window of `context`.
    Q_INVOKABLE void capture(QQuickItem* context);
    // Gives focus back to the noted element when it still can take it; true when it did.
    Q_INVOKABLE bool restore();
    static bool safeRestoreFocus(QQuickItem* item);

    // Back key handling of a focus-restoring dialog: a back key-down closes it (and is counted as
    // consumed) unless the focused element is an editable text field, its key-up is swallowed,
    // every other key passes on.
    Q_INVOKABLE static int backAction(int key, bool autoRepeat, bool pressed,
                                                                    QQuickItem* context);
    Q_INVOKABLE static void noteBackConsumed() { DialogBackPresses::add(); }

signals:
    void savedItemChanged();

private:
    QPointer<QQuickItem> saved_;
};

} // namespace orvane
