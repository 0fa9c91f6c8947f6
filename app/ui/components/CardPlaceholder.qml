// What a card draws where artwork is missing: for a person the person icon, otherwise a
// diagonal wash of the primary and secondary colours with the title in capitals.
import QtQuick
import QtQuick.Shapes
import Orvane.Design
import Orvane.Components

Item {
    id: placeholder
    property string itemType
    property string title
    property real radius: 0

    AdaptiveIcon {
        visible: placeholder.itemType === "Person"
        anchors.centerIn: parent
        name: Kit.iconForType("Person")
        size: 32
        iconColor: Kit.withAlpha(Theme.colors.onSurface, 0.38)
    }

    Shape {
        objectName: "placeholderWash"
        visible: placeholder.itemType !== "Person"
        anchors.fill: parent
        ShapePath {
            id: wash
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: placeholder.width; y2: placeholder.height
                GradientStop { position: 0; color: Kit.withAlpha(Theme.colors.primary, 0.25) }
                GradientStop { position: 0.5; color: Kit.withAlpha(Theme.colors.secondary, 0.05) }
                GradientStop { position: 1; color: "transparent" }
            }
            readonly property real r: Math.min(placeholder.radius, placeholder.width / 2, placeholder.height / 2)
            startX: r; startY: 0
            PathLine { x: placeholder.width - wash.r; y: 0 }
            PathArc { x: placeholder.width; y: wash.r; radiusX: wash.r; radiusY: wash.r }
            PathLine { x: placeholder.width; y: placeholder.height - wash.r }
            PathArc { x: placeholder.width - wash.r; y: placeholder.height; radiusX: wash.r; radiusY: wash.r }
            PathLine { x: wash.r; y: placeholder.height }
            PathArc { x: 0; y: placeholder.height - wash.r; radiusX: wash.r; radiusY: wash.r }
            PathLine { x: 0; y: wash.r }
            PathArc { x: wash.r; y: 0; radiusX: wash.r; radiusY: wash.r }
        }
    }

    Text {
        objectName: "placeholderTitle"
        visible: placeholder.itemType !== "Person" && placeholder.title.length > 0
        anchors.fill: parent
        anchors.margins: 12
        text: placeholder.title.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.Bold
        font.letterSpacing: 2.5
        color: Kit.withAlpha(Theme.colors.onSurface, 0.5)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
    }
}
