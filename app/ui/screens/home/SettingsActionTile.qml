import QtQuick
import Orvane.Design
import Orvane.Focus

// A settings row that opens a chooser: a leading icon, a title and a subtitle (as a rule the
// current choice). The focus highlight alone shows focus; on TV the focused row inverts, and
// its icon turns dark.
FocusScope {
    id: tile

    property string icon: "\u2699"
    property string title
    property string subtitle
    property bool invertsOnFocus: true
    readonly property bool showsFocus: activeFocus

    signal triggered()

    implicitWidth: 480
    implicitHeight: 64
    activeFocusOnTab: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select
                || event.key === Qt.Key_Space) {
            tile.triggered()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: tile.showsFocus ? (tile.invertsOnFocus ? Theme.colors.onSurface : Theme.colors.surfaceVariant) : "transparent"
    }

    Text {
        id: iconText
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        text: tile.icon
        font.pixelSize: 24
        color: tile.showsFocus && tile.invertsOnFocus ? Qt.rgba(0, 0, 0, 0.54)
                                                      : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.78)
    }
    Column {
        anchors { left: iconText.right; leftMargin: 16; right: parent.right; verticalCenter: parent.verticalCenter }
        Text {
            text: tile.title
            font.pixelSize: 16
            color: tile.showsFocus && tile.invertsOnFocus ? Theme.colors.surface : Theme.colors.onSurface
        }
        Text {
            text: tile.subtitle
            visible: text.length > 0
            font.pixelSize: 13
            opacity: 0.7
            color: tile.showsFocus && tile.invertsOnFocus ? Theme.colors.surface : Theme.colors.onSurface
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: { tile.forceActiveFocus(); tile.triggered() }
    }
}
