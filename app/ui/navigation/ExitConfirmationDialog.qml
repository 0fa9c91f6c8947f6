// The exit confirmation: "Exit Tarsel?" with Cancel (focused first) and Exit.
import QtQuick

FocusScope {
    id: overlay
    required property QtObject dialog
    visible: dialog.showing
    focus: dialog.showing

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.55) }
    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(500, parent.width - 48)
        height: column.implicitHeight + 48
        radius: 16
        color: "#1A1F29"

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 14
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "logout"; font.family: "Material Icons"; font.pixelSize: 36; color: "#4FC3F7"
            }
            Text {
                width: parent.width; horizontalAlignment: Text.AlignHCenter
                text: overlay.dialog.title; textFormat: Text.PlainText
                color: "#E8EAED"; font.pixelSize: 22; font.weight: Font.DemiBold
            }
            Text {
                width: parent.width; horizontalAlignment: Text.AlignHCenter
                text: overlay.dialog.message; textFormat: Text.PlainText
                color: Qt.rgba(0.91, 0.92, 0.93, 0.7); font.pixelSize: 15; wrapMode: Text.Wrap
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                Repeater {
                    model: [ { label: overlay.dialog.cancelLabel, exit: false }, { label: overlay.dialog.exitLabel, exit: true } ]
                    delegate: Rectangle {
                        id: button
                        required property var modelData
                        required property int index
                        width: 140; height: 44; radius: 10
                        focus: index === 0
                        activeFocusOnTab: true
                        color: activeFocus ? "#E8EAED" : Qt.rgba(1, 1, 1, 0.1)
                        Text {
                            anchors.centerIn: parent
                            text: button.modelData.label; textFormat: Text.PlainText
                            color: button.activeFocus ? "black" : "#E8EAED"; font.pixelSize: 15
                        }
                        Keys.onReturnPressed: overlay.dialog.answer(modelData.exit)
                        Keys.onEnterPressed: overlay.dialog.answer(modelData.exit)
                        KeyNavigation.right: index === 0 ? parent.children[1] : null
                        KeyNavigation.left: index === 1 ? parent.children[0] : null
                        MouseArea { anchors.fill: parent; onClicked: overlay.dialog.answer(button.modelData.exit) }
                    }
                }
            }
        }
    }
}
