// One entry of the category rail beside a music page: an icon, or artwork, and the label.
// Moving left always asks for the left sidebar (focusSidebarRequested); the page decides the rest.
import QtQuick
import Orvane.Design
import Orvane.Components

FocusScope {
    id: item
    property string label
    property string icon
    property string imageUrl
    property bool selected: false
    readonly property color content: selected ? Theme.colors.accent
        : Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.86)
    signal tapped()
    signal navigate(int key)
    signal focusSidebarRequested()
    activeFocusOnTab: true
    implicitHeight: icon.length > 0 ? 44 : 48
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) { item.tapped(); event.accepted = true }
        else if (event.key === Qt.Key_Left) { item.focusSidebarRequested(); event.accepted = true }
        else if ([Qt.Key_Up, Qt.Key_Down, Qt.Key_Right].includes(event.key)) { item.navigate(event.key); event.accepted = true }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: item.selected ? Qt.rgba(Qt.color(Theme.colors.accent).r, Qt.color(Theme.colors.accent).g, Qt.color(Theme.colors.accent).b, 0.16) : "transparent"
        border.width: item.activeFocus ? 2 : 0
        border.color: Theme.borders.focusBorder.color
        Row {
            x: 12; spacing: 12
            anchors.verticalCenter: parent.verticalCenter
            AdaptiveIcon { visible: item.icon.length > 0; name: item.icon; size: 20; iconColor: item.content; anchors.verticalCenter: parent.verticalCenter }
            MusicArt { visible: item.icon.length === 0; width: 32; height: 32; source: item.imageUrl; icon: "queue_music"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: item.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: item.content
                font.pixelSize: item.icon.length > 0 ? 15 : 14
                font.weight: item.selected ? Font.Bold : Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: item.tapped() }
}
