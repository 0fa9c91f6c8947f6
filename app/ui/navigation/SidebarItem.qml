// One entry of the left sidebar: its icon (with the unread badge) and, while labels show, its
// label and trailing part. Highlighted on hover or keyboard focus; white with black content when
// focused on TV.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.L10n

FocusScope {
    id: item
    property var entry: ({})
    property string icon: entry.icon || ""
    property string label: entry.labelKey ? L10n.tr(entry.labelKey) : (entry.label || "")
    property bool showLabel: false
    property bool tvLayout: false
    property bool libraryChild: false
    property var accent: entry.accentSlot !== undefined ? Theme.navColorForSlot(entry.accentSlot) : undefined
    property color focusColor: "white"
    property Component trailing: null
    readonly property bool tvFocused: tvLayout && activeFocus
    readonly property bool highlighted: (!tvLayout && mouse.containsMouse) || activeFocus
    readonly property color foreground: tvFocused ? "black"
        : !highlighted ? (accent ? accent : Qt.rgba(1, 1, 1, 0.6))
        : (accent ? accent : focusColor)
    signal activated()

    objectName: entry.key || ""
    activeFocusOnTab: true
    width: parent ? parent.width : 72
    height: (libraryChild ? (tvLayout ? 36 : 40) : (tvLayout ? 40 : 44)) + 2

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat) return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select || event.key === Qt.Key_Space) {
            item.activated(); event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1; anchors.bottomMargin: 1
        radius: item.tvLayout ? Theme.radius(24) : 0
        color: item.tvFocused ? "white"
            : item.highlighted ? Qt.rgba(Qt.color(item.accent ? item.accent : item.focusColor).r,
                                          Qt.color(item.accent ? item.accent : item.focusColor).g,
                                          Qt.color(item.accent ? item.accent : item.focusColor).b, 0.12)
            : "transparent"
        Behavior on color { ColorAnimation { duration: 150 } }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: item.libraryChild ? (item.tvLayout ? 58 : 64) : (item.tvLayout && !item.showLabel ? 12 : 18)
            width: parent.width - x - 18
            spacing: 12
            Item {
                visible: !item.libraryChild
                width: item.tvLayout ? 32 : 36
                height: width
                AdaptiveIcon {
                    anchors.centerIn: parent
                    name: item.icon
                    size: item.tvLayout ? 24 : 28
                    iconColor: item.foreground
                }
                Rectangle {
                    visible: (item.entry.badge || 0) > 0
                    anchors.right: parent.right; anchors.top: parent.top
                    width: 16; height: 16; radius: 8; color: "#E53935"
                    Text { anchors.centerIn: parent; text: item.entry.badge || 0; color: "white"; font.pixelSize: 10; textFormat: Text.PlainText }
                }
            }
            Text {
                visible: item.showLabel
                width: parent.width - (item.libraryChild ? 0 : 48) - (trail.item ? trail.width + 12 : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: item.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: item.libraryChild && !item.highlighted && !item.tvFocused
                    ? (item.accent ? item.accent : Qt.rgba(1, 1, 1, 0.5)) : item.foreground
                font.pixelSize: item.libraryChild ? (item.tvLayout ? 13 : 15) : (item.tvLayout ? 14 : 16)
                font.weight: Font.Medium
            }
            Loader {
                id: trail
                active: item.showLabel && item.trailing !== null
                sourceComponent: item.trailing
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: !item.tvLayout
        cursorShape: Qt.PointingHandCursor
        onClicked: item.activated()
    }
}
