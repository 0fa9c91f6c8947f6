// The full-screen backdrop behind the application shell of glass themes: three soft colour
// blobs under a white veil and a dimming gradient, or one static gradient when the glass
// policy asks for a cheap backdrop. Nothing animates.
import QtQuick
import QtQuick.Shapes
import Orvane.Design

Item {
    id: backdrop

    readonly property real shortestSide: Math.min(width, height)

    // Cheap: a diagonal gradient from the top-right to the bottom-left corner.
    Shape {
        anchors.fill: parent
        visible: Theme.cheapBackdrop
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: backdrop.width; y1: 0
                x2: 0; y2: backdrop.height
                GradientStop { position: 0.0; color: "#FF16395E" }
                GradientStop { position: 0.55; color: "#FF0B0F17" }
                GradientStop { position: 1.0; color: "#FF241E42" }
            }
            PathLine { x: backdrop.width; y: 0 }
            PathLine { x: backdrop.width; y: backdrop.height }
            PathLine { x: 0; y: backdrop.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Item {
        anchors.fill: parent
        visible: !Theme.cheapBackdrop

        Rectangle {
            anchors.fill: parent
            color: "#FF05080F"
        }
        Repeater {
            // Radii are fixed in logical pixels whatever the window size.
            model: [
                { cx: 1.0, cy: 0.0, r: 1100, color: "#8C0A85FF" },
                { cx: 0.0, cy: 1.0, r: 1000, color: "#6B7D59F2" },
                { cx: 0.5, cy: 0.5, r: 900, color: "#4700C7C7" }
            ]
            delegate: Shape {
                id: blob
                required property var modelData
                anchors.fill: parent
                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: blob.modelData.cx * backdrop.width
                        centerY: blob.modelData.cy * backdrop.height
                        focalX: centerX
                        focalY: centerY
                        centerRadius: backdrop.shortestSide > 0 ? blob.modelData.r : backdrop.shortestSide
                        GradientStop { position: 0.0; color: blob.modelData.color }
                        GradientStop {
                            position: 1.0
                            color: Qt.rgba(Qt.color(blob.modelData.color).r, Qt.color(blob.modelData.color).g,
                                           Qt.color(blob.modelData.color).b, 0)
                        }
                    }
                    PathLine { x: backdrop.width; y: 0 }
                    PathLine { x: backdrop.width; y: backdrop.height }
                    PathLine { x: 0; y: backdrop.height }
                    PathLine { x: 0; y: 0 }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            color: "#33FFFFFF"
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#38000000" }
                GradientStop { position: 1.0; color: "#80000000" }
            }
        }
    }
}
