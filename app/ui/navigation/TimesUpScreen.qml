// The times-up screen: covers the application while the access schedule forbids use. Arrow keys
// cannot leave the "Switch User" button; Select and Enter press it.
import QtQuick

FocusScope {
    id: screen
    required property QtObject gate
    property color backgroundColor: "#0E1117"
    objectName: "timesUp"

    Rectangle { anchors.fill: parent; color: screen.backgroundColor }
    MouseArea { anchors.fill: parent }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right || event.key === Qt.Key_Up || event.key === Qt.Key_Down)
            event.accepted = true
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 48)
        spacing: 14
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "schedule"; font.family: "Material Icons"; font.pixelSize: 64; color: "#4FC3F7"
        }
        Text {
            width: parent.width; horizontalAlignment: Text.AlignHCenter
            text: screen.gate.title; textFormat: Text.PlainText
            color: "#E8EAED"; font.pixelSize: 28; font.weight: Font.DemiBold
        }
        Text {
            width: parent.width; horizontalAlignment: Text.AlignHCenter
            text: screen.gate.message; textFormat: Text.PlainText
            color: "#E8EAED"; font.pixelSize: 16; wrapMode: Text.Wrap
        }
        Text {
            width: parent.width; horizontalAlignment: Text.AlignHCenter
            visible: text.length > 0
            text: screen.gate.resumeMessage; textFormat: Text.PlainText
            color: "#9AA0A6"; font.pixelSize: 14; wrapMode: Text.Wrap
        }
        Rectangle {
            id: switchUser
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(200, label.implicitWidth + 48); height: 52; radius: 12
            color: "#4FC3F7"
            focus: true
            border.color: activeFocus ? "white" : "transparent"
            border.width: 2
            Text { id: label; anchors.centerIn: parent; text: screen.gate.switchUserLabel; textFormat: Text.PlainText; color: "black"; font.pixelSize: 16; font.weight: Font.DemiBold }
            Keys.onReturnPressed: screen.gate.openUserPicker()
            Keys.onEnterPressed: screen.gate.openUserPicker()
            Keys.onSelectPressed: screen.gate.openUserPicker()
            MouseArea { anchors.fill: parent; onClicked: screen.gate.openUserPicker() }
        }
    }
}
