import QtQuick
import Orvane.Design
import Orvane.Focus

// One full-width action row of a dialog in the solid focus style. It fires exactly once per
// press of the select key: on release for a short press, at the hold time for a long one (the
// release then does nothing). A key-up whose key-down it never saw runs nothing. Focused, it
// scrolls itself to the middle of the dialog's list.
FocusScope {
    id: row
    property url iconSource
    property string label
    property bool muted: false
    property alias holdDuration: hold.duration
    signal tapped()

    readonly property bool focused: activeFocus
    readonly property bool hovered: hover.hovered
    readonly property bool highlighted: InputMode.keyboard ? focused : hovered
    readonly property color foreground: highlighted ? FocusTheme.solidFocusForeground
        : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, muted ? 0.5 : 0.8)

    implicitWidth: parent ? parent.width : 320
    implicitHeight: content.implicitHeight + 26
    activeFocusOnTab: true

    SelectHold {
        id: hold
        onHeld: if (row.activeFocus) row.tapped()
    }
    onActiveFocusChanged: {
        if (!activeFocus) hold.cancel()
        else Qt.callLater(() => { if (row.activeFocus) ScrollUtils.reveal(row, 0.5) })
    }


    Rectangle {
        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
        radius: Theme.radius(10)
        color: row.highlighted ? FocusTheme.solidFill : "transparent"
        border.width: 1
        border.color: row.highlighted ? Theme.borders.focusBorder.color : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }

        Row {
            id: content
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 15; rightMargin: 15 }
            spacing: 16
            Image {
                visible: row.iconSource.toString() !== ""
                source: row.iconSource
                width: 20; height: 20
                sourceSize: Qt.size(20, 20)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: parent.width - (row.iconSource.toString() !== "" ? 36 : 0)
                text: row.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                color: row.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler {
        onTapped: row.tapped()
        onLongPressed: row.tapped()
    }

    Keys.onPressed: (event) => {
        if (!DpadKeys.isSelect(event.key)) return
        if (!event.isAutoRepeat) hold.press()
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        if (!DpadKeys.isSelect(event.key)) return
        if (!event.isAutoRepeat && hold.release()) row.tapped()
        event.accepted = true
    }
}
