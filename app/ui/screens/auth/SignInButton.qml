// A button of the sign-in screens: filled with the accent when primary, else outlined; the
// focused button draws a 2-wide accent border and an accent label. Enter, Return, Space and
// Select press it.
import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.SignIn

FocusScope {
    id: button
    property string text: ""
    property bool primary: false
    property bool busy: false
    property real minWidth: 120
    readonly property color foreground: SignInLook.foreground
    readonly property color accent: SignInLook.accent
    readonly property color onAccent: SignInLook.onAccent
    readonly property bool highlighted: activeFocus || mouse.containsMouse
    signal clicked()

    implicitWidth: Math.max(minWidth, label.implicitWidth + 40)
    implicitHeight: 44
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.primary ? button.accent : (button.highlighted ? Qt.rgba(button.accent.r, button.accent.g, button.accent.b, 0.12) : "transparent")
        border.width: button.activeFocus ? 2 : 1
        border.color: button.primary ? (button.activeFocus ? button.foreground : button.accent)
                                     : (button.highlighted ? button.accent : Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, 0.2))
    }
    Text {
        id: label
        anchors.centerIn: parent
        visible: !button.busy
        text: button.text
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: button.primary ? button.onAccent : (button.highlighted ? button.accent : Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, 0.85))
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: button.busy
        running: visible
        width: 22; height: 22
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: { button.forceActiveFocus(); if (button.enabled && !button.busy) button.clicked() }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space || event.key === Qt.Key_Select) {
            if (button.enabled && !button.busy && !event.isAutoRepeat)
                button.clicked()
            event.accepted = true
        }
    }
}
