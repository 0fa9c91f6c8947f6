import QtQuick
import Orvane.Design
import Orvane.Focus

// The focus ring over a focused element: the theme's focus-border side in the ring colour, with
// the theme's glow behind it unless suppressed. Lay it over the content with anchors.fill.
Item {
    id: ring
    property bool shown: false
    property color ringColor: FocusTheme.focusColor
    property real radius: 8
    property bool suppressGlow: false

    readonly property real cornerRadius: Theme.radius(radius)

    visible: shown
    enabled: false

    Repeater {
        model: ring.suppressGlow ? [] : Theme.focusGlow
        SoftGlow {
            required property var modelData
            anchors.fill: parent
            color: modelData.color
            blurRadius: modelData.blurRadius
            spreadRadius: modelData.spreadRadius
            offsetX: modelData.offsetX
            offsetY: modelData.offsetY
            cornerRadius: ring.cornerRadius
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: ring.cornerRadius
        border.color: ring.ringColor
        border.width: FocusTheme.borderWidth
    }
}
