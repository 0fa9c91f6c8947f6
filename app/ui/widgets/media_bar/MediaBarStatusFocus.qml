// The loading box or the error panel in place of the slides: a focusable frame (border in the
// accent colour while focused) whose arrows hand focus on and whose select retries.
import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.Components
import Orvane.L10n

FocusScope {
    id: root
    property bool loading: false
    property string title
    property string message
    signal moveUp()
    signal moveDown()
    signal exitLeft()
    signal selected()

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat) return
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) && !root.loading) {
            root.selected(); event.accepted = true
        } else if (event.key === Qt.Key_Up) { root.moveUp(); event.accepted = true }
        else if (event.key === Qt.Key_Down) { root.moveDown(); event.accepted = true }
        else if (event.key === Qt.Key_Left) { root.exitLeft(); event.accepted = true }
        else if (event.key === Qt.Key_Right) { event.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 2.5
        border.color: root.activeFocus ? Theme.colors.accent : "transparent"
        Behavior on border.color { ColorAnimation { duration: 180 } }
    }
    BusyIndicator { anchors.centerIn: parent; visible: root.loading; running: visible }
    Rectangle {
        visible: !root.loading
        anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 12; bottomMargin: 12 }
        radius: 12
        color: Qt.rgba(Theme.colors.scrim.r, Theme.colors.scrim.g, Theme.colors.scrim.b, 0.35)
        border.color: Theme.borders.cardBorder.color
        Row {
            anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 12; bottomMargin: 12 }
            spacing: 12
            AdaptiveIcon { name: "slideshow"; iconColor: Theme.colors.accent; anchors.verticalCenter: parent.verticalCenter }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 160
                Text { text: root.title; color: Theme.colors.onSurface; font.pixelSize: 16; font.weight: Font.Medium }
                Text {
                    visible: root.message.length > 0
                    width: parent.width
                    text: root.message; elide: Text.ElideRight; maximumLineCount: 1
                    color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.85)
                    font.pixelSize: 13
                }
            }
            Text {
                objectName: "retryButton"
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.tr("retry")
                color: Theme.colors.accent
                font.pixelSize: 15; font.weight: Font.DemiBold
                padding: 8
                TapHandler { onTapped: root.selected() }
            }
        }
    }
}
