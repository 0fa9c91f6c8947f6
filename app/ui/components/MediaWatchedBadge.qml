// The check-mark badge of a played item: a circle in the theme's watched colour with a border
// and a check in its badge text colour.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: badge
    property real diameter: 22

    implicitWidth: diameter
    implicitHeight: diameter

    // Drawn only while shown: most cards carry the badge hidden.
    Loader {
        anchors.fill: parent
        active: badge.visible
        sourceComponent: Item {
            BadgeShadow { target: disc }
            Rectangle {
                id: disc
                anchors.fill: parent
                radius: width / 2
                color: Theme.colors.badgeWatched
                border.width: 1.5
                border.color: Theme.colors.onBadge
                AdaptiveIcon {
                    objectName: "check"
                    anchors.centerIn: parent
                    name: "check_rounded"
                    size: Kit.watchedBadgeIconSize(badge.diameter)
                    iconColor: Theme.colors.onBadge
                }
            }
        }
    }
}
