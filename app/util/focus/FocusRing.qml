import QtQuick
import Qt5Compat.GraphicalEffects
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
        RectangularGlow {
            required property var modelData
            x: modelData.offsetX
            y: modelData.offsetY
            width: ring.width
            height: ring.height
            z: -1
            glowRadius: modelData.blurRadius / 2
            spread: Math.min(1, modelData.spreadRadius / Math.max(1, modelData.blurRadius))
            color: modelData.color
            cornerRadius: ring.cornerRadius + glowRadius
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
