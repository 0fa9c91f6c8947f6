import QtQuick
import Orvane.Design
import Orvane.Focus

// A list row with a switch. Select (key-down) or a tap toggles it while it is active (enabled
// and with someone listening: `active` true); the key's repeats and release are swallowed.
DpadListTile {
    id: row
    property bool value: false
    property bool active: true
    signal toggled(bool value)

    hasAction: active
    onTapped: row.toggled(!row.value)

    Rectangle {
        id: track
        width: 44; height: 24; radius: 12
        anchors { right: parent.right; rightMargin: 28; verticalCenter: parent.verticalCenter }
        color: row.value ? Theme.colors.accent : Qt.rgba(0.5, 0.5, 0.5, 0.5)
        opacity: row.active ? 1.0 : 0.5
        Rectangle {
            width: 20; height: 20; radius: 10
            y: 2
            x: row.value ? parent.width - width - 2 : 2
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
}
