// One selectable library of the content analytics list: icon, name and item count on the
// first line, the library's share bar below (hidden from accessibility). Selected rows are
// tinted and their name and icon stand out.
import QtQuick
import Orvane.Design
import Orvane.Components

Rectangle {
    id: row
    property string icon: "video_library"
    property string name
    property int itemCount: 0
    property bool selected: false
    default property alias bar: barHolder.data

    signal tapped()

    implicitHeight: content.implicitHeight + 10 + 12
    radius: Theme.radius(10)
    color: selected ? Kit.withAlpha(Theme.colors.primary, 0.14) : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.selected: selected
    TapHandler { onTapped: row.tapped() }

    Column {
        id: content
        x: 12; y: 10
        width: row.width - 24
        spacing: 8
        Row {
            width: parent.width
            spacing: 12
            AdaptiveIcon {
                objectName: "libraryIcon"
                name: row.icon
                size: 20
                iconColor: row.selected ? Theme.colors.primary : Theme.colors.onSurface
            }
            Text {
                objectName: "libraryName"
                width: parent.width - 20 - 12 - 8 - count.implicitWidth - 12
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.text.bodyMedium.size
                font.weight: row.selected ? Font.DemiBold : Font.Normal
                color: Theme.colors.onSurface
            }
            Item { width: 8 - 12; height: 1 }
            Text {
                id: count
                objectName: "libraryCount"
                anchors.verticalCenter: parent.verticalCenter
                text: Kit.formatCount(row.itemCount)
                textFormat: Text.PlainText
                font.pixelSize: Theme.text.bodySmall.size
                color: Kit.withAlpha(Theme.colors.onSurface, 0.7)
            }
        }
        Item {
            id: barHolder
            x: 32
            width: parent.width - 32
            height: childrenRect.height
            Accessible.ignored: true
        }
    }
}
