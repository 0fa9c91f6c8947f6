import QtQuick
import Orvane.Design
import Orvane.Focus

// A dialog over its parent (usually the window's content) that gives focus back to the element
// that had it when the dialog opened, however it closes: a button calling close(), a tap on the
// barrier (when dismissible) or the back key. A back key-down on its way up from the focused
// element closes the dialog unless that element is an editable text field; the press is counted
// as consumed, so the same press does not also close the screen beneath.
//
//   FocusRestoringDialog { id: confirm
//       FocusableWrapper { focus: true; onSelected: confirm.close() ... } }
//   confirm.open()
Item {
    id: dialog

    property bool dismissible: true
    property color barrierColor: Qt.rgba(0, 0, 0, 0.6)
    default property alias content: panel.data
    property alias panelWidth: panel.width
    property alias panelHeight: panel.height
    // What takes focus each time the dialog opens; without one, whatever inside last had focus
    // (the first time: the item declared with focus: true).
    property Item initialFocus: null
    readonly property bool isOpen: visible

    signal opened()
    signal closed()

    anchors.fill: parent
    visible: false
    z: 1000

    FocusRestorer { id: restorer }

    function open() {
        if (visible) return
        restorer.capture(dialog)
        visible = true
        scope.forceActiveFocus()
        if (initialFocus) initialFocus.forceActiveFocus()
        opened()
    }

    function close() {
        if (!visible) return
        visible = false
        closed()
        restorer.restore()
    }

    Rectangle {
        anchors.fill: parent
        color: dialog.barrierColor
        TapHandler { enabled: dialog.dismissible; onTapped: dialog.close() }
    }

    FocusScope {
        id: scope
        anchors.centerIn: parent
        width: panel.width
        height: panel.height

        Rectangle {
            id: panel
            width: 360
            height: 200
            radius: Theme.dialogRadius
            color: Theme.colors.surface
        }

        Keys.onPressed: (event) => {
            const action = restorer.backAction(event.key, event.isAutoRepeat, true, scope)
            if (action === FocusRestorer.Close) {
                event.accepted = true
                dialog.close()
            } else if (action === FocusRestorer.Swallow) {
                event.accepted = true
            } else {
                // Arrows nothing inside handled move focus, but never out of the dialog.
                event.accepted = FocusTraversal.move(scope, event.key)
            }
        }
        Keys.onReleased: (event) => {
            event.accepted = restorer.backAction(event.key, event.isAutoRepeat, false, scope) === FocusRestorer.Swallow
        }
    }
}
