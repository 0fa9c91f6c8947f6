// The favourite mark of a card's badge column: a heart on a dark disc.
import QtQuick
import Orvane.Design
import Orvane.Components

Rectangle {
    property real size: 22
    width: size
    height: size
    radius: Theme.radius(size / 2)
    color: Kit.withAlpha(Theme.colors.scrim, 0.6)
    AdaptiveIcon {
        anchors.centerIn: parent
        name: "favorite"
        size: parent.size * 0.62
        iconColor: "#FF4D6D"
    }
}
