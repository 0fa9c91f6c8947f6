// A round transport button of the music bar and the music card: filled with onSurface and the
// icon in surface while focused. Select runs it on key-down; arrows are left to the bar.
import QtQuick
import Orvane.Design
import Orvane.Components

FocusScope {
    id: button
    property string icon
    property real diameter: 32
    property real iconSize: 20
    property bool restingFill: false // the card's buttons keep a faint fill
    signal activated()
    activeFocusOnTab: true
    width: diameter
    height: diameter
    Keys.onPressed: (event) => {
        if (!event.isAutoRepeat && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select)) {
            button.activated(); event.accepted = true
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.activeFocus ? Theme.colors.onSurface
            : button.restingFill ? Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.1)
            : "transparent"
        Behavior on color { ColorAnimation { duration: 90 } }
        AdaptiveIcon {
            anchors.centerIn: parent
            name: button.icon
            size: button.iconSize
            iconColor: button.activeFocus ? Theme.colors.surface : Theme.colors.onSurface
        }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: button.activated() }
}
