// The count of unplayed children of a series or season: a pill at least 22 square that grows
// with its text ("99+" from 100 upwards).
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: badge
    property int count: 0

    implicitWidth: Math.max(22, label.implicitWidth + 12)
    implicitHeight: Math.max(22, 11.5 * 1.2 + 2) // one text line plus 1 above and below

    BadgeShadow { target: pill }
    Rectangle {
        id: pill
        anchors.fill: parent
        radius: Theme.radius(11)
        color: Theme.colors.badgeUnplayed
        border.width: 1.5
        border.color: Theme.colors.onBadge
        Text {
            id: label
            objectName: "count"
            anchors.centerIn: parent
            text: Kit.unplayedBadgeLabel(badge.count)
            textFormat: Text.PlainText
            font.pixelSize: Math.round(11.5)
            font.weight: Font.Bold
            lineHeight: 1.2
            color: Theme.colors.onBadge
        }
    }
}
