// One track row of song lists, album track lists and playlists: an optional rank, the artwork or
// the track number, the title and subtitle, and the trailing text (the duration). The current
// track is tinted; focus fills the row (inverted when the settings tiles invert on focus).
import QtQuick
import Orvane.Design

FocusScope {
    id: tile
    property string name
    property string subtitle
    property string imageUrl
    property string numberText
    property string rankText
    property string trailingText
    property bool current: false
    property bool invertOnFocus: false
    readonly property bool inverted: activeFocus && invertOnFocus
    readonly property color titleColor: inverted ? Qt.rgba(0, 0, 0, 0.87) : Theme.colors.onSurface
    readonly property color secondaryColor: inverted ? Qt.rgba(0, 0, 0, 0.6)
        : Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.65)
    signal tapped()
    signal navigate(int key)
    signal gainedFocus()
    activeFocusOnTab: true
    implicitHeight: 56
    onActiveFocusChanged: if (activeFocus) gainedFocus()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) { tile.tapped(); event.accepted = true }
        else if ([Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right].includes(event.key)) { tile.navigate(event.key); event.accepted = true }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: tile.activeFocus ? (tile.inverted ? Theme.colors.buttonFocused
                                  : Qt.rgba(Qt.color(Theme.colors.buttonFocused).r, Qt.color(Theme.colors.buttonFocused).g, Qt.color(Theme.colors.buttonFocused).b, 0.14))
            : tile.current ? Qt.rgba(Qt.color(Theme.colors.accent).r, Qt.color(Theme.colors.accent).g, Qt.color(Theme.colors.accent).b, 0.16)
            : "transparent"
        Behavior on color { ColorAnimation { duration: 90 } }
        Row {
            x: 8; width: parent.width - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Text {
                visible: tile.rankText.length > 0
                width: 30
                text: tile.rankText
                textFormat: Text.PlainText
                font.pixelSize: 18; font.weight: Font.ExtraBold
                color: tile.inverted ? tile.titleColor : Theme.colors.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            MusicArt {
                objectName: "trackArt"
                visible: tile.imageUrl.length > 0 || tile.numberText.length === 0
                width: 44; height: 44
                source: tile.imageUrl
                icon: "music_note"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "trackNumber"
                visible: tile.imageUrl.length === 0 && tile.numberText.length > 0
                width: 28
                horizontalAlignment: Text.AlignRight
                text: tile.numberText
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.bold: tile.current
                color: tile.current && !tile.inverted ? Theme.colors.accent : tile.secondaryColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                width: parent.width - x - (trailing.visible ? trailing.width + 14 : 0)
                anchors.verticalCenter: parent.verticalCenter
                Text { width: parent.width; text: tile.name; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 15; font.weight: Font.DemiBold; color: tile.titleColor }
                Text { visible: tile.subtitle.length > 0; width: parent.width; text: tile.subtitle; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 13; color: tile.secondaryColor }
            }
            Text {
                id: trailing
                visible: tile.trailingText.length > 0
                text: tile.trailingText
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: tile.secondaryColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
}
