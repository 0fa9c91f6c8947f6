// One stored account of the account switcher: the avatar in a 130 circle (a person glyph when
// there is none or it fails), the name, the server's name and, for the current account, ACTIVE.
// Enter or Select runs the tap action; on a disabled card the key is swallowed.
import QtQuick
import Orvane.Design

FocusScope {
    id: card
    property string name: ""
    property string subtitle: ""
    property string avatar: ""
    property bool active: false
    property bool enabledAction: true
    property color highlight: Theme.colors.primary || "#00A4DC"
    readonly property color textColor: Theme.colors.onSurface || "#FFFFFF"
    property bool imageFailed: false
    signal tapped()

    width: 140
    height: column.implicitHeight
    activeFocusOnTab: enabledAction
    onAvatarChanged: imageFailed = false

    function rgba(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Column {
        id: column
        width: parent.width
        spacing: 8
        Rectangle {
            width: 130; height: 130; radius: 65
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.colors.surfaceVariant || "#2A2F3A"
            border.width: 3
            border.color: card.activeFocus ? card.highlight : card.rgba(card.textColor, 0.15)
            RoundAvatar {
                id: picture
                anchors.fill: parent
                anchors.margins: 3
                source: card.avatar !== "" && !card.imageFailed ? card.avatar : ""
                glyphColor: card.rgba(card.textColor, 0.55)
                onFailedChanged: if (failed) Qt.callLater(() => card.imageFailed = true)
            }
        }
        Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; elide: Text.ElideRight; text: card.name; textFormat: Text.PlainText; color: card.textColor; font.pixelSize: 20; font.weight: Font.Medium }
        Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; elide: Text.ElideRight; text: card.subtitle; textFormat: Text.PlainText; color: card.rgba(card.textColor, 0.45); font.pixelSize: 14 }
        Text { visible: card.active; anchors.horizontalCenter: parent.horizontalCenter; text: "ACTIVE"; color: Theme.colors.accent || "#00A4DC"; font.pixelSize: 12; font.weight: Font.DemiBold; font.letterSpacing: 0.5 }
    }
    MouseArea {
        anchors.fill: parent
        enabled: card.enabledAction
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: card.forceActiveFocus()
        onClicked: { card.forceActiveFocus(); card.tapped() }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            if (!event.isAutoRepeat && card.enabledAction)
                card.tapped()
            event.accepted = true
        }
    }
}
