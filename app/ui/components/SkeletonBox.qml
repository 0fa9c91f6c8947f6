// A placeholder shape of a loading screen: white at 16 % under a glass theme, otherwise the
// theme's on-surface colour at 14 %. Without a width or height it fills what its parent gives.
import QtQuick
import Orvane.Design
import Orvane.Components

Rectangle {
    property real boxWidth: -1
    property real boxHeight: -1
    implicitWidth: boxWidth
    implicitHeight: boxHeight
    width: boxWidth >= 0 ? boxWidth : (parent ? parent.width : 0)
    height: boxHeight >= 0 ? boxHeight : (parent ? parent.height : 0)
    color: Theme.isGlass ? Qt.rgba(1, 1, 1, 0.16) : Kit.withAlpha(Theme.colors.onSurface, 0.14)
}
