// The tiles of one settings section. Apple idioms: dividers between tiles (0.5 high, indented
// 16, on-surface at 12 %) on a glass pane (radius 12, blur 18) inset 16 at the sides and 18 at
// the top. Elsewhere: the tiles in a column.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: section
    property bool apple: false
    default property list<Item> tiles
    readonly property color onSurface: Theme.colors.onSurface

    implicitWidth: parent ? parent.width : 300
    implicitHeight: apple ? column.implicitHeight + 18 : column.implicitHeight

    AdaptiveGlass {
        visible: section.apple
        x: 16; y: 18
        width: section.width - 32
        height: column.implicitHeight
        radius: 12
        sigma: 18
        color: Qt.rgba(section.onSurface.r, section.onSurface.g, section.onSurface.b, 0.12)
        tint: Qt.rgba(section.onSurface.r, section.onSurface.g, section.onSurface.b, 0.05)
    }
    Column {
        id: column
        x: section.apple ? 16 : 0
        y: section.apple ? 18 : 0
        width: section.apple ? section.width - 32 : section.width
        Repeater {
            model: section.tiles.length
            delegate: Column {
                required property int index
                width: column.width
                Rectangle {
                    objectName: "divider"
                    visible: section.apple && index > 0
                    x: 16
                    width: parent.width - 16
                    height: visible ? 0.5 : 0
                    color: Qt.rgba(section.onSurface.r, section.onSurface.g, section.onSurface.b, 0.12)
                }
                Item {
                    width: column.width
                    height: section.tiles[index].implicitHeight
                    Component.onCompleted: {
                        section.tiles[index].parent = this
                        section.tiles[index].width = Qt.binding(() => width)
                    }
                }
            }
        }
    }
}
