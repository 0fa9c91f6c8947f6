// How long a banner stays: a 56 by 3 bar whose fill shrinks from full to nothing over the
// duration, starting when it is created.
import QtQuick
import Orvane.Design

Rectangle {
    id: bar
    property int duration: 7000
    property color tint: Theme.colors.accent
    readonly property color onSurface: Theme.colors.onSurface
    implicitWidth: 56
    implicitHeight: 3
    radius: 2
    color: Qt.rgba(onSurface.r, onSurface.g, onSurface.b, 0.14)
    Rectangle {
        id: fill
        height: parent.height
        radius: 2
        color: Qt.rgba(bar.tint.r, bar.tint.g, bar.tint.b, 0.7)
        NumberAnimation on width { from: bar.implicitWidth; to: 0; duration: bar.duration; running: true }
    }
}
