// The PIN entry dialog: lock icon, title, subtitle, four dots, the message, a 3-by-4 keypad
// (digits, clear, backspace) and the bottom row (Forgot PIN? and Cancel). Everything it shows and
// does goes through the view model `dialog` (PinEntryDialog); it closes on dialog.finished.
import QtQuick
import Orvane.Design

FocusScope {
    id: root
    required property QtObject dialog
    visible: dialog.isOpen
    focus: dialog.isOpen

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function focusKey(index) {
        const cell = keys.itemAt(index)
        if (cell)
            cell.children[0].forceActiveFocus()
    }

    // Hardware keys: back keys close, digit keys type (no keypad debounce).
    Keys.onPressed: event => { event.accepted = root.dialog.hardwareKey(event.isAutoRepeat ? 1 : 0, event.key) }
    Keys.onReleased: event => { event.accepted = root.dialog.hardwareKey(2, event.key) }

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.6) }
    MouseArea { anchors.fill: parent } // the barrier does not close the dialog

    Rectangle {
        id: panel
        objectName: "pinDialogPanel"
        anchors.centerIn: parent
        width: content.implicitWidth + 48
        height: content.implicitHeight + 48
        radius: Theme.radius(16)
        color: Theme.colors.dialogBackground

        Column {
            id: content
            anchors.centerIn: parent
            spacing: 0

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "lock"; font.family: "Material Icons"; font.pixelSize: 40
                color: Theme.colors.primary
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "pinTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.dialog.title; textFormat: Text.PlainText
                font.family: Theme.text.headlineSmall.family
                font.pixelSize: Theme.text.headlineSmall.size
                font.weight: Theme.text.headlineSmall.weight
                color: Theme.colors.onSurface
            }
            Item { width: 1; height: 4 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.dialog.subtitle; textFormat: Text.PlainText
                font.family: Theme.text.bodyMedium.family
                font.pixelSize: Theme.text.bodyMedium.size
                color: root.withAlpha(Theme.colors.onSurface, 0.7)
            }
            Item { width: 1; height: 20 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: root.dialog.pinLength
                    delegate: Item {
                        required property int index
                        width: 32; height: 16
                        Rectangle {
                            anchors.centerIn: parent
                            width: 16; height: 16; radius: 8
                            color: index < root.dialog.enteredCount ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
                            border.width: 1.5
                            border.color: Theme.borders.chipBorder.color
                        }
                    }
                }
            }
            Item { width: 1; height: root.dialog.errorMessage.length > 0 ? 8 : 0 }
            Text {
                objectName: "pinError"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.dialog.errorMessage.length > 0
                text: root.dialog.errorMessage; textFormat: Text.PlainText
                font.family: Theme.text.bodySmall.family
                font.pixelSize: Theme.text.bodySmall.size
                color: Theme.colors.error
            }
            Item { width: 1; height: 20 }
            Grid {
                id: keypad
                objectName: "pinKeypad"
                anchors.horizontalCenter: parent.horizontalCenter
                columns: 3
                Repeater {
                    id: keys
                    model: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11]
                    delegate: Item {
                        id: cell
                        required property int modelData
                        required property int index
                        width: 72; height: 64
                        Rectangle {
                            id: key
                            objectName: "pinKey" + cell.modelData
                            anchors.centerIn: parent
                            width: 64; height: 56
                            radius: Theme.radius(12)
                            focus: cell.modelData === 1
                            activeFocusOnTab: true
                            color: activeFocus ? Theme.colors.onSurface
                                 : mouse.pressed ? root.withAlpha(Theme.colors.onSurface, 0.92)
                                 : Theme.colors.surfaceContainerHighest
                            Accessible.role: Accessible.Button
                            Accessible.name: cell.modelData === 10 ? root.dialog.label("pinClear")
                                           : cell.modelData === 11 ? root.dialog.label("pinBackspace")
                                           : String(cell.modelData)
                            Text {
                                anchors.centerIn: parent
                                text: cell.modelData === 10 ? "clear_all" : cell.modelData === 11 ? "backspace" : String(cell.modelData)
                                font.family: cell.modelData >= 10 ? "Material Icons" : Theme.fontFamily
                                font.pixelSize: 22
                                font.weight: Font.Medium
                                color: key.activeFocus || mouse.pressed ? "black" : Theme.colors.onSurface
                            }
                            MouseArea { id: mouse; anchors.fill: parent; onClicked: root.dialog.pressKeypad(cell.modelData) }
                            Keys.onReturnPressed: root.dialog.pressKeypad(cell.modelData)
                            Keys.onEnterPressed: root.dialog.pressKeypad(cell.modelData)
                            Keys.onSpacePressed: root.dialog.pressKeypad(cell.modelData)
                            Keys.onRightPressed: if (cell.index % 3 < 2) root.focusKey(cell.index + 1)
                            Keys.onLeftPressed: if (cell.index % 3 > 0) root.focusKey(cell.index - 1)
                            Keys.onUpPressed: if (cell.index >= 3) root.focusKey(cell.index - 3)
                            Keys.onDownPressed: {
                                if (cell.index < 9)
                                    root.focusKey(cell.index + 3)
                                else
                                    cancelButton.forceActiveFocus()
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 16 }
            Item {
                width: keypad.width; height: 40
                TextButton {
                    id: forgotButton
                    anchors.left: parent.left
                    visible: root.dialog.showsForgot
                    label: root.dialog.label("pinForgot")
                    onActivated: root.dialog.forgotPin()
                    KeyNavigation.right: cancelButton
                    Keys.onUpPressed: root.focusKey(9)
                }
                TextButton {
                    id: cancelButton
                    anchors.right: parent.right
                    label: root.dialog.label("cancel")
                    onActivated: root.dialog.cancel()
                    KeyNavigation.left: forgotButton
                    Keys.onUpPressed: root.focusKey(10)
                }
            }
        }
    }

    component TextButton: Rectangle {
        id: button
        property string label
        signal activated()
        width: caption.implicitWidth + 24; height: 40; radius: 8
        activeFocusOnTab: true
        color: activeFocus ? root.withAlpha(Theme.colors.onSurface, 0.16) : "transparent"
        Text {
            id: caption
            anchors.centerIn: parent
            text: button.label; textFormat: Text.PlainText
            color: Theme.colors.primary; font.pixelSize: 15; font.weight: Font.DemiBold
        }
        MouseArea { anchors.fill: parent; onClicked: button.activated() }
        Keys.onReturnPressed: button.activated()
        Keys.onEnterPressed: button.activated()
    }
}
