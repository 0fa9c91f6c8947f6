// A choice of an update dialog: icon and label; tapping runs its action, or without one
// answers its value ("download" or "notes") to the dialog holding it.
import QtQuick
import Orvane.Components

Item {
    id: option
    property string icon
    property string label
    property string value
    property var action: null
    signal chosen(string value)

    implicitWidth: row.implicitWidth + 48
    implicitHeight: row.implicitHeight + 24
    Row {
        id: row
        x: 24; y: 12
        spacing: 16
        AdaptiveIcon { name: option.icon; size: 22; iconColor: Qt.rgba(1, 1, 1, 0.7) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: option.label
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: "white"
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: option.action ? option.action() : option.chosen(option.value)
    }
}
