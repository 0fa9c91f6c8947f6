// A full-screen background coloured by a piece of artwork: three large soft blobs of the
// artwork's palette drift slowly under a darkening gradient, behind the content. Without usable
// artwork the colours come from the theme's accent; on pixel themes it is a plain fill.
import QtQuick
import QtQuick.Shapes
import Orvane.Design

Item {
    id: root

    // The artwork (file, qrc, http(s) or image-provider URL); empty for none.
    property url source
    // The drift position, 0 to 1; animated back and forth over 24 s while `animated` is set.
    property bool animated: true
    property real drift: animated ? animatedDrift : 0
    property real animatedDrift
    default property alias content: holder.data

    readonly property var blobColors: [artwork.color1, artwork.color2, artwork.color3]
    readonly property real blobRadius: 1.1 * Math.min(width, height)

    AmbientArtwork {
        id: artwork
        source: root.source
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.background
    }

    Item {
        id: blobs
        anchors.fill: parent
        visible: !Theme.isPixel
        clip: true

        Repeater {
            model: [
                { x0: -0.7, dx: 0.25, y0: -0.75, dy: 0.2 },
                { x0: 0.8, dx: -0.2, y0: -0.35, dy: 0.3 },
                { x0: -0.2, dx: 0.3, y0: 0.85, dy: -0.25 }
            ]
            delegate: Shape {
                id: blob
                required property var modelData
                required property int index
                readonly property color tone: root.blobColors[blob.index]
                anchors.fill: parent
                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        // Alignment frame: (-1, -1) top-left, (1, 1) bottom-right.
                        centerX: (blob.modelData.x0 + blob.modelData.dx * root.drift + 1) / 2 * blobs.width
                        centerY: (blob.modelData.y0 + blob.modelData.dy * root.drift + 1) / 2 * blobs.height
                        focalX: centerX
                        focalY: centerY
                        centerRadius: Math.max(root.blobRadius, 1)
                        GradientStop { position: 0.0; color: Qt.rgba(blob.tone.r, blob.tone.g, blob.tone.b, 0.55) }
                        GradientStop { position: 1.0; color: Qt.rgba(blob.tone.r, blob.tone.g, blob.tone.b, 0) }
                    }
                    PathLine { x: blobs.width; y: 0 }
                    PathLine { x: blobs.width; y: blobs.height }
                    PathLine { x: 0; y: blobs.height }
                    PathLine { x: 0; y: 0 }
                }
            }
        }
    }

    Rectangle {
        id: shade
        anchors.fill: parent
        visible: !Theme.isPixel
        readonly property color bg: Theme.colors.background
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(shade.bg.r, shade.bg.g, shade.bg.b, 0.15) }
            GradientStop { position: 0.55; color: Qt.rgba(shade.bg.r, shade.bg.g, shade.bg.b, 0.4) }
            GradientStop { position: 1.0; color: Qt.rgba(shade.bg.r, shade.bg.g, shade.bg.b, 0.86) }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    SequentialAnimation on animatedDrift {
        running: root.animated && root.visible && !Theme.isPixel
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 24000 }
        NumberAnimation { from: 1; to: 0; duration: 24000 }
    }
}
