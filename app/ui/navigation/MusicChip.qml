// One category chip of the chip bar above a music or book page.
import QtQuick
import Orvane.Design

FocusScope {
    id: chip
    property string label
    property bool selected: false
    signal tapped()
    signal navigate(int key)
    activeFocusOnTab: true
    implicitWidth: text.implicitWidth + 32
    implicitHeight: 36
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) { chip.tapped(); event.accepted = true }
        else if ([Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right].includes(event.key)) { chip.navigate(event.key); event.accepted = true }
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: chip.selected ? Theme.colors.accent : Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.08)
        border.width: chip.activeFocus ? 2 : 0
        border.color: Theme.borders.focusBorder.color
        Text {
            id: text
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: chip.selected ? Font.Bold : Font.DemiBold
            color: chip.selected ? Theme.colors.onAccent : Theme.colors.onSurface
        }
    }
    MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
}
