// The favourite mark: a circle in the theme's recording-active colour, bordered in white, with
// the badge shadow and a white heart of 0.58 of the diameter (within 12 and 22).
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: badge
    property real size: 22
    implicitWidth: size
    implicitHeight: size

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
                color: Theme.colors.recordingActive
                border.width: 1.5
                border.color: "white"
                AdaptiveIcon {
                    anchors.centerIn: parent
                    name: "favorite_rounded"
                    size: Math.max(12, Math.min(22, badge.size * 0.58))
                    iconColor: "white"
                }
            }
        }
    }
}
