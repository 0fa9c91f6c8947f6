import QtQuick

// A soft shadow or glow around a rounded rectangle, drawn as fading outlines, so it shows with
// every scene-graph backend (the software one has no shader effects). Fill the item it
// surrounds; blurRadius, spreadRadius and the offset are the shadow's.
Item {
    id: glow
    property color color: "white"
    property real blurRadius: 8
    property real spreadRadius: 0
    property real offsetX: 0
    property real offsetY: 0
    property real cornerRadius: 0

    readonly property int steps: Math.max(1, Math.ceil(blurRadius))

    Repeater {
        model: glow.steps
        Rectangle {
            required property int index
            readonly property real grow: glow.spreadRadius + index + 1
            x: glow.offsetX - grow
            y: glow.offsetY - grow
            width: glow.width + 2 * grow
            height: glow.height + 2 * grow
            radius: glow.cornerRadius + grow
            color: "transparent"
            border.width: 1
            // Strongest next to the edge, fading out over the blur radius.
            border.color: Qt.rgba(glow.color.r, glow.color.g, glow.color.b,
                                  glow.color.a * (1 - index / glow.steps) * (1 - index / glow.steps))
        }
    }
}
