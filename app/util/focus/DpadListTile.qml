import QtQuick
import Orvane.Design
import Orvane.Focus

// A settings-like list row that works the same under a D-pad as under a mouse: optional leading
// icon, title, subtitle and trailing text, and an action. Highlighted while focused in keyboard
// mode; a disabled row is dimmed and passes select on. Select acts on its key-down; the key's
// repeats and release are swallowed so they do not reach the screen around it.
FocusScope {
    id: tile
    property url leadingSource
    property string title
    property string subtitle
    property string trailing
    property bool hasAction: true
    signal tapped()

    readonly property bool highlighted: InputMode.showFocusVisuals(activeFocus)
    readonly property color foreground: highlighted ? FocusTheme.solidFocusForeground : Theme.colors.onSurface

    implicitWidth: parent ? parent.width : 480
    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    activeFocusOnTab: true
    opacity: enabled ? 1.0 : 0.45

    Rectangle {
        anchors { fill: parent; leftMargin: 12; rightMargin: 12; topMargin: 2; bottomMargin: 2 }
        radius: Theme.radius(12)
        color: tile.highlighted ? FocusTheme.solidFill : "transparent"

        Image {
            id: leading
            visible: tile.leadingSource.toString() !== ""
            source: tile.leadingSource
            width: 24; height: 24
            sourceSize: Qt.size(24, 24)
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        }
        Column {
            id: texts
            anchors { left: leading.visible ? leading.right : parent.left; leftMargin: 16
                      right: trailingText.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            Text { text: tile.title; textFormat: Text.PlainText; font.pixelSize: 16; color: tile.foreground
                   width: parent.width; elide: Text.ElideRight }
            Text { visible: tile.subtitle !== ""; text: tile.subtitle; textFormat: Text.PlainText; font.pixelSize: 13
                   color: tile.foreground; opacity: 0.7; width: parent.width; elide: Text.ElideRight }
        }
        Text {
            id: trailingText
            text: tile.trailing
            textFormat: Text.PlainText
            color: tile.foreground
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        }
    }

    TapHandler { enabled: tile.enabled && tile.hasAction; onTapped: tile.tapped() }

    Keys.onPressed: (event) => {
        if (!DpadKeys.isSelect(event.key) || !tile.enabled || !tile.hasAction) return
        if (!event.isAutoRepeat) tile.tapped()
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        event.accepted = DpadKeys.isSelect(event.key) && tile.enabled && tile.hasAction
    }
}
