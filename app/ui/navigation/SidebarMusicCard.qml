// The now-playing card at the foot of the sidebar while an audio item is current: a 48 round
// artwork while the rail is narrow; with labels, the artwork, title and artists (select opens the
// audio player) over the four transport buttons.
import QtQuick
import Orvane.Design
import Orvane.Components

FocusScope {
    id: card
    objectName: "sidebarMusicCard"
    required property QtObject nowPlaying
    property bool expanded: false
    readonly property color onSurface: Theme.colors.onSurface
    function faint(a) { return Qt.rgba(Qt.color(onSurface).r, Qt.color(onSurface).g, Qt.color(onSurface).b, a) }
    visible: nowPlaying.shown
    implicitHeight: !visible ? 0 : expanded ? panel.height + 24 : 64

    // Narrow rail: one round artwork.
    FocusScope {
        id: circle
        objectName: "musicCardCircle"
        visible: !card.expanded
        activeFocusOnTab: visible
        width: 48; height: 48
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        Keys.onPressed: (event) => {
            if (!event.isAutoRepeat && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select)) {
                card.nowPlaying.openPlayer(); event.accepted = true
            }
        }
        MusicArt {
            anchors.fill: parent
            radius: 24
            source: card.nowPlaying.artUrl
            icon: "music_note"
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "transparent"
            border.width: 2
            border.color: circle.activeFocus ? Theme.colors.accent : "transparent"
        }
        MouseArea { anchors.fill: parent; onClicked: card.nowPlaying.openPlayer() }
    }

    // Wide rail: the card.
    Rectangle {
        id: panel
        visible: card.expanded
        x: 16; y: 12
        width: parent.width - 32
        height: content.implicitHeight + 24
        radius: 16
        color: Qt.rgba(Qt.color(Theme.colors.surfaceVariant).r, Qt.color(Theme.colors.surfaceVariant).g, Qt.color(Theme.colors.surfaceVariant).b, 0.3)
        border.width: Theme.isNeonPulse ? 1.5 : 1
        border.color: Theme.isNeonPulse ? "#00F0FF" : card.faint(0.15)
        Column {
            id: content
            x: 12; y: 12
            width: parent.width - 24
            spacing: 12
            FocusScope {
                id: header
                objectName: "musicCardHeader"
                activeFocusOnTab: card.expanded
                width: parent.width
                height: 56
                Keys.onPressed: (event) => {
                    if (!event.isAutoRepeat && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select)) {
                        card.nowPlaying.openPlayer(); event.accepted = true
                    }
                }
                Rectangle { anchors.fill: parent; radius: 10; color: header.activeFocus ? card.faint(0.15) : "transparent" }
                Row {
                    x: 4; spacing: 10
                    anchors.verticalCenter: parent.verticalCenter
                    MusicArt { width: 48; height: 48; radius: 8; source: card.nowPlaying.artUrl; icon: "music_note" }
                    Column {
                        width: header.width - 70
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text { width: parent.width; text: card.nowPlaying.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: card.onSurface; font.pixelSize: 13; font.bold: true }
                        Text { visible: text.length > 0; width: parent.width; text: card.nowPlaying.artists; textFormat: Text.PlainText; elide: Text.ElideRight; color: card.faint(0.6); font.pixelSize: 11 }
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: card.nowPlaying.openPlayer() }
            }
            Row {
                id: buttons
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: (content.width - 3 * 32 - 38) / 3
                MusicBarButton { objectName: "cardPrevious"; icon: "skip_previous"; diameter: 32; iconSize: 18; restingFill: true; anchors.verticalCenter: parent.verticalCenter; onActivated: card.nowPlaying.previous() }
                MusicBarButton { objectName: "cardPlayPause"; icon: card.nowPlaying.playing ? "pause" : "play_arrow"; diameter: 38; iconSize: 22; restingFill: true; anchors.verticalCenter: parent.verticalCenter; onActivated: card.nowPlaying.playPause() }
                MusicBarButton { objectName: "cardNext"; icon: "skip_next"; diameter: 32; iconSize: 18; restingFill: true; anchors.verticalCenter: parent.verticalCenter; onActivated: card.nowPlaying.next() }
                MusicBarButton { objectName: "cardStop"; icon: "stop"; diameter: 32; iconSize: 18; restingFill: true; anchors.verticalCenter: parent.verticalCenter; onActivated: card.nowPlaying.stop() }
            }
        }
    }
}
