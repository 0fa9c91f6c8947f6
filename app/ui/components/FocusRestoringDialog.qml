// A dialog that gives focus back to where it was when it opened, however it ends. Back closes
// it (without a result) unless a text field inside has focus; the press is counted as consumed
// so that it does not also close the screen beneath.
import QtQuick
import QtQuick.Controls
import Orvane.Components

Dialog {
    id: dialog

    property bool barrierDismissible: true
    property color barrierColor: Qt.rgba(0, 0, 0, 0.54)
    property Item previousFocus: null
    default property alias body: holder.data

    modal: true
    anchors.centerIn: parent
    closePolicy: barrierDismissible ? Popup.CloseOnPressOutside : Popup.NoAutoClose
    focus: true

    Overlay.modal: Rectangle { color: dialog.barrierColor }

    function openFrom(window) {
        previousFocus = window ? window.activeFocusItem : null
        open()
    }

    function focusIsInTextField() {
        const item = dialog.contentItem.Window.activeFocusItem
        return item && (item instanceof TextInput || item instanceof TextEdit)
    }

    contentItem: FocusScope {
        implicitWidth: holder.childrenRect.width
        implicitHeight: holder.childrenRect.height
        focus: true
        Item {
            id: holder
            anchors.fill: parent
        }
        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back)
                return
            if (event.isAutoRepeat || dialog.focusIsInTextField())
                return
            OverlaySheetController.noteBackConsumedByDialog()
            dialog.reject()
            event.accepted = true
        }
        Keys.onReleased: (event) => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
                event.accepted = true
        }
    }

    onClosed: OverlaySheetController.safeRestoreFocus(previousFocus)
}
