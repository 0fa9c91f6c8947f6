// The large circular play or pause button in the middle of a transport row: the icon at 32 in
// the theme's on-primary colour with 12 around it, on a circle in the primary colour.
import QtQuick
import Orvane.Design
import Orvane.Components

Rectangle {
    id: button
    property string icon: "play_arrow"
    signal tapped()

    width: 32 + 2 * 12
    height: width
    radius: width / 2
    color: Theme.colors.primary
    activeFocusOnTab: true
    border.width: activeFocus ? 3 : 0
    border.color: Theme.colors.onSurface
    Keys.onReturnPressed: button.tapped()
    Keys.onEnterPressed: button.tapped()

    AdaptiveIcon {
        anchors.centerIn: parent
        name: button.icon
        size: 32
        iconColor: Theme.colors.onPrimary
    }
    // Taps count inside the circle only.
    TapHandler {
        onTapped: (point) => {
            const dx = point.position.x - button.width / 2
            const dy = point.position.y - button.height / 2
            if (dx * dx + dy * dy <= button.radius * button.radius)
                button.tapped()
        }
    }
}
