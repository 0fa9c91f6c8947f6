// The badges' drop shadow (black at 60 %, 1.5 down, blur 4), drawn as a few soft outlines
// behind the target so that it needs no shader.
import QtQuick

Item {
    id: shadow
    property Item target
    x: target ? target.x : 0
    y: target ? target.y + 1.5 : 0
    width: target ? target.width : 0
    height: target ? target.height : 0
    Repeater {
        // The outlines exist only while the badge shows.
        model: shadow.visible ? 4 : 0
        Rectangle {
            required property int index
            readonly property real grow: (index + 1)
            x: -grow; y: -grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.target ? shadow.target.radius + grow : 0
            color: Qt.rgba(0, 0, 0, 0.6 / (2 * (index + 1)))
        }
    }
}
