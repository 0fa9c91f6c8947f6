// How far the media server has got downloading a title requested through Seerr: a label that
// fits the width it gets (sizes, "Downloading" or the percentage alone) over a bar that eases
// to each new fraction. `summary`: fraction, importing, totalBytes, downloadedBytes.
import QtQuick
import Orvane.Design
import Orvane.Components

Column {
    id: bar
    property var summary: ({fraction: 0, importing: false, totalBytes: 0, downloadedBytes: 0})
    property string prefix
    property real scale_: Kit.seerrBarScale()
    readonly property real fontSize: (Theme.text.labelMedium.size || 12) * scale_
    readonly property var label: Kit.seerrDownloadLabel(summary, width, prefix)

    width: Kit.layout === "phone" ? (parent ? parent.width : 320) : Math.min(320, parent ? parent.width : 320)
    spacing: 4 * scale_

    // Importing: the status alone. Otherwise the leading text (shrinks first), " · " and the
    // percentage; without a leading text the percentage alone at the end.
    Text {
        objectName: "seerrImporting"
        visible: bar.label.importing.length > 0
        width: parent.width
        text: bar.label.importing
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: bar.fontSize
        font.weight: Font.Medium
        color: Kit.withAlpha(Theme.colors.onSurface, 0.7)
    }
    Row {
        visible: bar.label.importing.length === 0
        x: bar.label.leading.length === 0 ? bar.width - width : 0
        width: bar.label.leading.length === 0 ? percentText.implicitWidth : bar.width
        Text {
            objectName: "seerrLeading"
            visible: bar.label.leading.length > 0
            width: Math.min(implicitWidth, bar.width - percentText.implicitWidth - separator.implicitWidth)
            text: bar.label.leading
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: bar.fontSize
            font.weight: Font.Medium
            color: Kit.withAlpha(Theme.colors.onSurface, 0.7)
        }
        Text {
            id: separator
            visible: bar.label.leading.length > 0
            text: " · "
            textFormat: Text.PlainText
            font.pixelSize: bar.fontSize
            font.weight: Font.Medium
            color: Kit.withAlpha(Theme.colors.onSurface, 0.7)
        }
        Text {
            id: percentText
            objectName: "seerrPercent"
            text: bar.label.percent
            textFormat: Text.PlainText
            font.pixelSize: bar.fontSize
            font.weight: Font.Medium
            color: Kit.withAlpha(Theme.colors.onSurface, 0.7)
        }
    }

    Rectangle {
        width: parent.width
        height: 6 * bar.scale_
        radius: Theme.radius(4)
        color: Kit.withAlpha(Theme.colors.onSurface, 0.12)
        Rectangle {
            objectName: "seerrFill"
            height: parent.height
            radius: parent.radius
            color: Theme.colors.accent
            property real value: Math.max(0, Math.min(1, bar.summary.fraction || 0))
            width: parent.width * value
            Behavior on value { NumberAnimation { duration: 600; easing.type: Easing.OutQuad } }
        }
    }
}
