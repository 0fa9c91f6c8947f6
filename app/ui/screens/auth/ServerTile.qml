// One server row: the type logo, the name and a second line. Click or a short press of the
// select key activates it; holding the select key for 500 ms (or its first repeat), or a long
// mouse press, runs the long-press action instead.
import QtQuick
import Orvane.Design
import Orvane.SignIn
import Orvane.Components as Components

FocusScope {
    id: tile
    property string type: "jellyfin"
    property string name: ""
    property string detail: ""
    property bool canActivate: true
    property bool canLongPress: false
    readonly property color foreground: SignInLook.foreground
    readonly property color accent: SignInLook.accent
    property bool selectDown: false
    property bool longPressFired: false
    signal activated()
    signal longPressed()

    implicitHeight: 64
    activeFocusOnTab: true
    opacity: canActivate ? 1 : 0.6

    function fg(o) { return Qt.rgba(foreground.r, foreground.g, foreground.b, o) }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: tile.activeFocus ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.18) : tile.fg(0.05)
        border.width: 2
        border.color: tile.activeFocus ? tile.accent : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        spacing: 14
        Components.ServerTypeIcon {
            anchors.verticalCenter: parent.verticalCenter
            serverType: tile.type
            size: 24
            logoColor: tile.fg(0.7)
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: tile.name
                textFormat: Text.PlainText
                color: tile.fg(0.9)
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Text {
                text: tile.detail
                textFormat: Text.PlainText
                color: tile.fg(0.5)
                font.pixelSize: 13
            }
        }
    }
    Timer {
        id: longPress
        interval: 500
        onTriggered: { tile.longPressFired = true; tile.longPressed() }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        pressAndHoldInterval: 500
        onPressAndHold: if (tile.canLongPress) { tile.longPressFired = true; tile.longPressed() }
        onPressed: tile.longPressFired = false
        onClicked: { tile.forceActiveFocus(); if (tile.canActivate && !tile.longPressFired) tile.activated() }
    }
    function isSelect(key) { return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select || key === Qt.Key_Space }
    Keys.onPressed: (event) => {
        if (!tile.canActivate || !isSelect(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat) {
            if (!tile.selectDown) {
                tile.selectDown = true
                tile.longPressFired = false
                longPress.stop()
                if (tile.canLongPress)
                    longPress.start()
            }
        } else if (tile.canLongPress && !tile.longPressFired) {
            tile.longPressFired = true
            longPress.stop()
            tile.longPressed()
        }
    }
    Keys.onReleased: (event) => {
        if (!tile.canActivate || !isSelect(event.key) || event.isAutoRepeat)
            return
        event.accepted = true
        const wasDown = tile.selectDown
        tile.selectDown = false
        longPress.stop()
        if (wasDown && !tile.longPressFired)
            tile.activated()
        tile.longPressFired = false
    }
}
