// The shortcut reference over the current screen, opened with "?" or F1: a dark panel at most
// 560 wide with the title and the scrolling list; the arrow keys scroll it, Escape closes it.
import QtQuick
import Orvane.Design
import Orvane.L10n

FocusScope {
    id: dialog
    objectName: "keyboardShortcutsDialog"
    property var sections: []
    signal closeRequested()

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.6) }
    MouseArea { anchors.fill: parent; onClicked: dialog.closeRequested() }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 48)
        height: Math.min(parent.height - 48, body.contentHeight + 90)
        radius: 18
        color: Qt.rgba(0.07, 0.07, 0.09, 1)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        MouseArea { anchors.fill: parent }
        Text {
            x: 20; y: 18
            text: L10n.tr("keyboardShortcutsTitle")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20; font.weight: Font.Bold
        }
        Flickable {
            id: body
            objectName: "keyboardShortcutsBody"
            x: 20; y: 60
            width: parent.width - 40
            height: parent.height - 76
            contentHeight: shortcutList.implicitHeight + 16
            clip: true
            focus: true
            Keys.onUpPressed: contentY = Math.max(0, contentY - 60)
            Keys.onDownPressed: contentY = Math.min(Math.max(0, contentHeight - height), contentY + 60)
            Keys.onEscapePressed: dialog.closeRequested()
            KeyboardShortcutList {
                id: shortcutList
                width: body.width
                sections: dialog.sections
                darkBackdrop: true
            }
        }
    }
}
