// The focus look of a card: the theme's focus glow and a 3-wide ring in the ring colour, both
// reaching 5 beyond the card with its corner radius plus 5. The card decides when it shows
// (focused or hovered, unless suppressed); the TV focus system drives `focused` on the card.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: look
    property bool ringVisible: false
    property bool glowVisible: false
    property color ringColor: Theme.colors.primary
    property real outlineRadius: 0

    anchors.fill: parent
    anchors.margins: -5

    // The glow: the first of the theme's focus shadows, drawn as soft outlines fading outwards.
    Item {
        objectName: "focusGlow"
        anchors.fill: parent
        visible: look.glowVisible
        readonly property var shadow: Theme.focusGlow.length > 0 ? Theme.focusGlow[0] : null
        readonly property real reach: shadow ? Math.max(2, shadow.blurRadius / 2 + shadow.spreadRadius) : 0
        Repeater {
            // The outlines exist only while the glow shows.
            model: look.glowVisible ? 4 : 0
            Rectangle {
                required property int index
                readonly property real grow: (index + 1) * parent.reach / 4
                x: -grow; y: -grow
                width: parent.width + 2 * grow
                height: parent.height + 2 * grow
                radius: look.outlineRadius + grow
                color: "transparent"
                border.width: parent.reach / 4 + 1
                border.color: parent.shadow ? Kit.withAlpha(parent.shadow.color, parent.shadow.color.a * (0.55 - index * 0.12))
                                            : "transparent"
            }
        }
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        visible: look.ringVisible
        color: "transparent"
        radius: look.outlineRadius
        border.width: 3
        border.color: look.ringColor
    }
}
