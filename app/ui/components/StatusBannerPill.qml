// An app-wide banner: glass (radius 16, reinforced, surfaceVariant at 95 %) holding an icon
// tile in the accent colour, a title and optional subtitle, then the trailing pieces.
import QtQuick
import Orvane.Design
import Orvane.Components

GlassPane {
    id: pill
    property string icon
    property color accent: Theme.colors.accent
    property string title
    property string subtitle
    default property alias trailing: trailingRow.data
    readonly property color onSurface: Theme.colors.onSurface

    radius: 16
    reinforced: true
    tint: Qt.rgba(Theme.colors.surfaceVariant.r, Theme.colors.surfaceVariant.g, Theme.colors.surfaceVariant.b, 0.95)
    color: tint
    implicitWidth: row.implicitWidth + 12 + 10
    implicitHeight: row.implicitHeight + 20

    Row {
        id: row
        x: 12; y: 10
        spacing: 12
        Rectangle {
            width: 34; height: 34; radius: 10
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(pill.accent.r, pill.accent.g, pill.accent.b, 0.16)
            AdaptiveIcon { anchors.centerIn: parent; name: pill.icon; size: 18; iconColor: pill.accent }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, pill.width - 12 - 10 - 34 - 12 - (trailingRow.width > 0 ? trailingRow.width + 12 : 0))
            Text {
                width: parent.width
                text: pill.title
                textFormat: Text.PlainText
                font.pixelSize: 14; font.weight: Font.DemiBold
                color: pill.onSurface
                elide: Text.ElideRight; maximumLineCount: 1
            }
            Text {
                width: parent.width
                visible: pill.subtitle.length > 0
                text: pill.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Qt.rgba(pill.onSurface.r, pill.onSurface.g, pill.onSurface.b, 0.6)
                elide: Text.ElideRight; maximumLineCount: 1
            }
        }
        Row {
            id: trailingRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }
}
