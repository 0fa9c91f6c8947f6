// The last card of the account switcher: a 130 circle with a plus that starts adding a user.
import QtQuick
import Orvane.Design

FocusScope {
    id: card
    property string label: ""
    property bool enabledAction: true
    property color highlight: Theme.colors.primary || "#00A4DC"
    readonly property color textColor: Theme.colors.onSurface || "#FFFFFF"
    signal tapped()

    width: 140
    height: column.implicitHeight
    activeFocusOnTab: enabledAction

    function rgba(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Column {
        id: column
        width: parent.width
        spacing: 12
        Rectangle {
            width: 130; height: 130; radius: 65
            anchors.horizontalCenter: parent.horizontalCenter
            color: card.activeFocus ? card.rgba(card.highlight, 0.14) : card.rgba(card.textColor, 0.06)
            border.width: 3
            border.color: card.activeFocus ? card.highlight : card.rgba(card.textColor, 0.25)
            Text { anchors.centerIn: parent; text: "+"; font.pixelSize: 48; color: card.activeFocus ? card.highlight : card.rgba(card.textColor, 0.54) }
        }
        Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; elide: Text.ElideRight; text: card.label; textFormat: Text.PlainText; color: card.textColor; font.pixelSize: 20; font.weight: Font.Medium }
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
