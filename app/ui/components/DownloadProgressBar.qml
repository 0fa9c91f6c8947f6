// The strip under the screen content while the downloads service fetches something: what is
// downloading, its progress (indeterminate while finalising or unknown), the time left of a
// transcode, and a trailing percentage or state. A tap asks for the downloads panel.
// `entries` are the service's active downloads in map order (see Kit.downloadStrip).
import QtQuick
import QtQuick.Shapes
import Orvane.Design
import Orvane.Components

Rectangle {
    id: strip
    property var entries: []
    property int batchCount: 0
    property int batchCompleted: 0
    readonly property var view: Kit.downloadStrip(entries, batchCount, batchCompleted)

    signal openDownloads()

    visible: view.visible
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    color: Kit.withAlpha(Theme.colors.accent, 0.9)

    TapHandler { onTapped: strip.openDownloads() }

    Row {
        id: content
        x: 16; y: 8
        width: strip.width - 32
        spacing: 12
        // A spinning arc, 16 square with a stroke of 2.
        Shape {
            width: 16; height: 16
            anchors.verticalCenter: parent.verticalCenter
            ShapePath {
                strokeColor: Theme.colors.onAccent
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 8; centerY: 8; radiusX: 7; radiusY: 7; startAngle: 0; sweepAngle: 270 }
            }
            RotationAnimator on rotation {
                from: 0; to: 360; duration: 1000
                loops: Animation.Infinite
                running: strip.visible
            }
        }
        Column {
            width: content.width - 16 - 24 - trailing.width
            Text {
                objectName: "downloadTitle"
                width: parent.width
                text: strip.view.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.colors.onAccent
            }
            Item { width: 1; height: 2; visible: timeLine.visible }
            Text {
                id: timeLine
                objectName: "downloadTimeLine"
                visible: strip.view.timeLine.length > 0
                width: parent.width
                text: strip.view.timeLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Kit.withAlpha(Theme.colors.onAccent, 0.8)
            }
            Item { width: 1; height: 4 }
            Rectangle {
                objectName: "downloadBar"
                width: parent.width
                height: 3
                radius: 2
                clip: true
                color: Kit.withAlpha(Theme.colors.onAccent, 0.24)
                readonly property bool indeterminate: strip.view.value < 0
                Rectangle {
                    id: fill
                    height: parent.height
                    radius: 2
                    color: Theme.colors.onAccent
                    width: parent.indeterminate ? parent.width * 0.3 : parent.width * strip.view.value
                    x: 0
                    SequentialAnimation on x {
                        running: fill.parent.indeterminate && strip.visible
                        loops: Animation.Infinite
                        NumberAnimation { from: -fill.width; to: fill.parent.width; duration: 1200 }
                    }
                }
            }
        }
        Text {
            id: trailing
            objectName: "downloadTrailing"
            anchors.verticalCenter: parent.verticalCenter
            text: strip.view.trailing
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.colors.onAccent
        }
    }
}
