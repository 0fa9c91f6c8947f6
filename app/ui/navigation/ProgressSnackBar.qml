// The progress snack bar: a spinner and a message while an operation runs.
import QtQuick
import QtQuick.Controls

Rectangle {
    id: bar
    required property QtObject host
    visible: host.visible
    radius: 8
    color: "#323741"
    height: 48
    width: Math.min(560, row.implicitWidth + 32)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 16
        BusyIndicator {
            visible: bar.host.progress
            running: bar.visible && bar.host.progress
            width: 16; height: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: bar.host.message
            textFormat: Text.PlainText
            color: "#E8EAED"
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
