// The toolbar's second row while an audio item is current: the thumbnail, the title (select opens
// the audio player) and previous, play or pause, next and stop, in a pill. Always left to right.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: bar
    objectName: "topMusicBar"
    required property QtObject nowPlaying
    property bool phoneLayout: false
    readonly property color onSurface: Theme.colors.onSurface
    visible: nowPlaying.shown
    implicitHeight: visible ? 44 : 0
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    function focusFirst() { title.forceActiveFocus() }

    Rectangle {
        id: pill
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height
        width: row.implicitWidth + 32
        radius: 24
        color: Theme.isGlass ? "transparent" : Qt.rgba(0, 0, 0, 0.5)
        border.width: Theme.isNeonPulse ? 1.5 : 1
        border.color: Theme.isNeonPulse ? "#00F0FF" : Qt.rgba(Qt.color(bar.onSurface).r, Qt.color(bar.onSurface).g, Qt.color(bar.onSurface).b, 0.15)
        Row {
            id: row
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            MusicArt {
                width: 32; height: 32; radius: 6
                source: bar.nowPlaying.artUrl
                icon: "music_note"
                anchors.verticalCenter: parent.verticalCenter
            }
            Item { width: 8; height: 1 }
            FocusScope {
                id: title
                objectName: "musicTitle"
                activeFocusOnTab: true
                width: Math.min(titleText.implicitWidth, 280) + 16
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                Keys.onPressed: (event) => {
                    if (!event.isAutoRepeat && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select)) {
                        bar.nowPlaying.openPlayer(); event.accepted = true
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: title.activeFocus ? Qt.rgba(Qt.color(bar.onSurface).r, Qt.color(bar.onSurface).g, Qt.color(bar.onSurface).b, 0.22) : "transparent"
                    Behavior on color { ColorAnimation { duration: 90 } }
                }
                Text {
                    id: titleText
                    x: 8; width: parent.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.nowPlaying.barTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: bar.onSurface
                    font.pixelSize: 13; font.weight: Font.DemiBold
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: bar.nowPlaying.openPlayer() }
            }
            Item { width: 16; height: 1 }
            MusicBarButton { objectName: "musicPrevious"; icon: "skip_previous"; anchors.verticalCenter: parent.verticalCenter; onActivated: bar.nowPlaying.previous() }
            MusicBarButton { objectName: "musicPlayPause"; icon: bar.nowPlaying.playing ? "pause" : "play_arrow"; anchors.verticalCenter: parent.verticalCenter; onActivated: bar.nowPlaying.playPause() }
            MusicBarButton { objectName: "musicNext"; icon: "skip_next"; anchors.verticalCenter: parent.verticalCenter; onActivated: bar.nowPlaying.next() }
            MusicBarButton { objectName: "musicStop"; icon: "stop"; anchors.verticalCenter: parent.verticalCenter; onActivated: bar.nowPlaying.stop() }
        }
    }
}
