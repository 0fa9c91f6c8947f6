// One button of the toolbar's centre pill: an icon and, while focused, hovered or always
// expanded, its label. Coloured by the entry's navigation colour slot when the theme has a cycle.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.L10n

FocusScope {
    id: button
    required property var entry
    property bool alwaysExpanded: false
    property bool tvLayout: false
    property real rowHeight: 60
    readonly property var accent: Theme.navColorForSlot(entry.accentSlot)
    readonly property bool highlighted: activeFocus || mouse.containsMouse
    readonly property bool showLabel: highlighted || alwaysExpanded
    readonly property color foreground: tvLayout && activeFocus ? "black"
        : highlighted ? (accent ? accent : Theme.colors.onSurface)
        : (accent ? accent : Qt.rgba(1, 1, 1, 0.6))
    signal activated()

    objectName: entry.key
    activeFocusOnTab: true
    implicitWidth: pill.width
    implicitHeight: rowHeight

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat) return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select || event.key === Qt.Key_Space) {
            button.activated()
            event.accepted = true
        }
    }

    Rectangle {
        id: pill
        anchors.verticalCenter: parent.verticalCenter
        height: Math.min(44, button.rowHeight)
        width: content.width + 24
        radius: height / 2
        color: button.tvLayout && button.activeFocus ? "white"
            : button.highlighted ? Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, 0.18)
            : "transparent"
        Behavior on width { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: button.showLabel ? 8 : 0
            AdaptiveIcon {
                name: button.entry.icon
                size: 22
                iconColor: button.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: button.showLabel
                text: button.entry.labelKey ? L10n.tr(button.entry.labelKey) : button.entry.label
                textFormat: Text.PlainText
                color: button.foreground
                font.pixelSize: 14
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                visible: button.entry.badge > 0
                width: 18; height: 18; radius: 9
                color: "#E53935"
                anchors.verticalCenter: parent.verticalCenter
                Text { anchors.centerIn: parent; text: button.entry.badge; color: "white"; font.pixelSize: 11; textFormat: Text.PlainText }
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: pill
        hoverEnabled: !button.tvLayout
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activated()
    }
}
