// One cell of the docked key block or number pad. A key spanning several cells is one cell here,
// lit whenever the selected token is its token.
import QtQuick

Item {
    id: cellItem
    required property var cell
    required property QtObject keyboard
    required property QtObject palette
    required property bool pad
    required property string selectedKey
    readonly property string token: cell.token
    readonly property bool focused: selectedKey.length > 0 && selectedKey === token
    readonly property bool rail: !pad && cell.col === 0
    readonly property bool activeMode: token === keyboard.activeMode
    readonly property bool hasAlternates: ["a","A","c","C","e","E","i","I","n","N","o","O","s","S","u","U","y","Y","z","Z",
                                           ".", ",", "?", "!", "-", "_", "@", "\"", "'", "(", ")", "/", "=", ":"].indexOf(token) >= 0
    function tone(c) { return focused ? palette.focusedLabelColor : c }
    x: cell.x; y: cell.y; width: cell.w; height: cell.h
    z: focused ? 2 : 0

    Rectangle {
        anchors.fill: parent
        radius: cellItem.rail || cellItem.token === "SPACE" ? 12 : 14
        color: cellItem.focused ? cellItem.palette.focusedKeyFill
             : cellItem.activeMode && cellItem.rail ? Qt.rgba(1, 1, 1, 0.07)
             : (cellItem.token === "BACKSPACE" && !cellItem.pad) ? cellItem.palette.functionKeyFill
             : (cellItem.token === "DONE" && !cellItem.pad) ? cellItem.palette.withAlpha(cellItem.palette.accent, 0.14)
             : "transparent"
        border.width: cellItem.focused ? 0 : ((cellItem.token === "DONE" && !cellItem.pad) || cellItem.token === "SPACE") ? 1 : 0
        border.color: cellItem.token === "DONE" ? cellItem.palette.withAlpha(cellItem.palette.accent, 0.38) : Qt.rgba(1, 1, 1, 0.10)
        Behavior on color { ColorAnimation { duration: 90; easing.type: Easing.OutCubic } }
    }

    // Rail labels, plain keys and the space caption.
    Text {
        anchors.centerIn: parent
        visible: text.length > 0
        textFormat: Text.PlainText
        readonly property bool railLabel: cellItem.token.startsWith("MODE_")
        text: cellItem.token === "MODE_LOWER" ? "abc" : cellItem.token === "MODE_UPPER" ? "ABC" : cellItem.token === "MODE_NUM" ? "123"
            : cellItem.token === "SPACE" ? cellItem.keyboard.strings.space
            : ["IME", "CURSORL", "CURSORR", "PASTE", "BACKSPACE", "DONE"].indexOf(cellItem.token) >= 0 ? "" : cellItem.token
        font.family: cellItem.palette.fontFamily
        font.pixelSize: railLabel ? 14 : cellItem.token === "SPACE" ? 13 : 21
        font.letterSpacing: railLabel ? 0.3 : cellItem.token === "SPACE" ? 0.4 : 0
        font.weight: railLabel ? (cellItem.activeMode || cellItem.focused ? Font.DemiBold : Font.Medium)
                   : cellItem.token === "SPACE" ? Font.Normal : (cellItem.focused ? Font.DemiBold : Font.Normal)
        color: railLabel ? (cellItem.focused ? cellItem.palette.focusedLabelColor : cellItem.activeMode ? "white" : cellItem.palette.dimLabelColor)
             : cellItem.token === "SPACE" ? cellItem.tone(cellItem.palette.dimLabelColor)
             : cellItem.tone(cellItem.palette.labelColor)
    }
    // Icons of the function keys.
    KeyGlyph {
        anchors.centerIn: parent
        visible: name.length > 0 && !stacked.visible
        name: cellItem.token === "IME" ? "keyboard" : cellItem.token === "CURSORL" ? "chevron_left"
            : cellItem.token === "CURSORR" ? "chevron_right" : cellItem.token === "PASTE" ? "content_paste" : ""
        size: cellItem.token === "IME" ? 22 : cellItem.token === "PASTE" ? 19 : 24
        color: cellItem.token === "IME" ? cellItem.tone(cellItem.palette.dimLabelColor) : cellItem.tone(Qt.rgba(1, 1, 1, 0.70))
    }
    // Delete and done: icon with a caption (icon only on the number pad).
    Column {
        id: stacked
        anchors.centerIn: parent
        visible: cellItem.token === "BACKSPACE" || cellItem.token === "DONE"
        spacing: 8
        readonly property color base: cellItem.token === "DONE" ? cellItem.palette.accentTint : Qt.rgba(1, 1, 1, 0.78)
        KeyGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            name: cellItem.token === "BACKSPACE" ? "backspace" : (cellItem.keyboard.purpose === 1 ? "search" : "check")
            size: cellItem.pad ? 22 : 24
            color: cellItem.tone(stacked.base)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !cellItem.pad
            text: cellItem.token === "BACKSPACE" ? cellItem.keyboard.strings.delete : cellItem.keyboard.doneLabel
            textFormat: Text.PlainText
            font.family: cellItem.palette.fontFamily
            font.pixelSize: 13
            font.weight: cellItem.token === "DONE" ? Font.DemiBold : Font.Medium
            color: cellItem.tone(stacked.base)
        }
    }
    Rectangle {
        visible: cellItem.hasAlternates
        width: 3; height: 3; radius: 1.5
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom; anchors.bottomMargin: 6
        color: cellItem.focused ? cellItem.palette.withAlpha(cellItem.palette.focusedLabelColor, 0.4) : Qt.rgba(1, 1, 1, 0.24)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: cellItem.keyboard.tapKey(cellItem.cell.row, cellItem.cell.col)
        onPressAndHold: {
            if (cellItem.hasAlternates || cellItem.token === "BACKSPACE")
                cellItem.keyboard.longPressKey(cellItem.cell.row, cellItem.cell.col)
        }
    }
    Loader {
        active: cellItem.focused && cellItem.keyboard.alternatesOpen && cellItem.keyboard.alternates.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top; anchors.bottomMargin: 6
        sourceComponent: AlternatesPopup {
            alternates: cellItem.keyboard.alternates
            highlighted: cellItem.keyboard.alternateIndex
            palette: cellItem.palette
            onTapped: index => cellItem.keyboard.tapAlternate(index)
        }
    }
    Loader {
        active: cellItem.token === "IME" && cellItem.keyboard.stylePickerIndex >= 0
        anchors.left: parent.left
        anchors.bottom: parent.top; anchors.bottomMargin: 6
        sourceComponent: StylePicker {
            highlighted: cellItem.keyboard.stylePickerIndex
            currentStyle: 3
            palette: cellItem.palette
            strings: cellItem.keyboard.strings
            onPicked: style => cellItem.keyboard.pickStyle(style)
        }
    }
}
