// A round 44 button with a glyph (the account switcher's close button). It never takes focus
// by itself.
import QtQuick
import Orvane.Design

FocusScope {
    id: button
    property string glyph: "✕"
    property bool enabledAction: true
    property color highlight: Theme.colors.primary || "#00A4DC"
    readonly property color textColor: Theme.colors.onSurface || "#FFFFFF"
    signal tapped()

    width: 44
    height: 44
    activeFocusOnTab: enabledAction

    function rgba(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: !button.enabledAction ? button.rgba(button.textColor, 0.04)
             : button.activeFocus ? button.rgba(button.highlight, 0.16) : button.rgba(button.textColor, 0.06)
        border.width: button.activeFocus ? 2 : 1
        border.color: button.activeFocus ? button.highlight : button.rgba(button.textColor, 0.12)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Text {
        anchors.centerIn: parent
        text: button.glyph
        font.pixelSize: 18
        color: !button.enabledAction ? button.rgba(button.textColor, 0.45) : button.activeFocus ? button.highlight : button.textColor
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabledAction
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: button.forceActiveFocus()
        onClicked: { button.forceActiveFocus(); button.tapped() }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            if (!event.isAutoRepeat && button.enabledAction)
                button.tapped()
            event.accepted = true
        }
    }
}
