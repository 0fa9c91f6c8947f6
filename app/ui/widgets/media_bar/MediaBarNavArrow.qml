// A round previous or next arrow; drawn faint and inert without an action. Never takes focus.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: root
    property string icon: "chevron_right"
    property bool enabledAction: true
    signal tapped()
    width: 64; height: 48
    opacity: enabledAction ? 1.0 : 0.3
    Behavior on opacity { NumberAnimation { duration: 200 } }
    Rectangle {
        anchors.centerIn: parent
        width: 48; height: 48; radius: 24
        color: Qt.rgba(Theme.colors.scrim.r, Theme.colors.scrim.g, Theme.colors.scrim.b, 0.4)
        border.color: Theme.borders.cardBorder.color
        border.width: Math.max(1, Theme.borders.cardBorder.width)
        AdaptiveIcon {
            anchors.centerIn: parent
            name: root.icon
            size: 28
            iconColor: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.9)
        }
    }
    TapHandler { enabled: root.enabledAction; onTapped: root.tapped() }
}
