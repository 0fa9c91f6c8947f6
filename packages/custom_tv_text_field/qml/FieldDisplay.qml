// What a TV text field shows: the frame (resting or active, red with an error), an optional
// leading icon, and one line of text or hint in a strip that scrolls only to keep the cursor in
// view, with the blinking cursor at the keyboard's cursor position and bullets for passwords.
import QtQuick

Rectangle {
    id: display
    required property QtObject field
    property string hintText
    property color textColor: "white"
    property color hintColor: "grey"
    property real textSize: 16
    property string prefixIcon
    property real borderRadius: 12
    property var borderColor: undefined
    property var focusedBorderColor: undefined
    property real borderWidth: 1
    property real focusedBorderWidth: 2
    property color backgroundColor: "transparent"
    property real padding: 16
    property real blink: 1

    readonly property bool hasError: field.errorText.length > 0
    readonly property color errorColor: "#FF5252"
    readonly property color restingBorder: hasError ? errorColor : (borderColor !== undefined ? borderColor : "#121212")
    readonly property string shownText: field.obscured ? "•".repeat(field.text.length) : field.text
    readonly property int split: Math.max(0, Math.min(field.cursorPosition, field.text.length))

    radius: borderRadius
    color: backgroundColor
    border.width: field.active ? focusedBorderWidth : borderWidth
    border.color: field.active ? (focusedBorderColor !== undefined ? focusedBorderColor : hasError ? errorColor : "white")
                               : restingBorder
    implicitHeight: Math.max(textSize * 1.4, 18) + 2 * padding
    Behavior on border.color { ColorAnimation { duration: 200 } }
    Behavior on border.width { NumberAnimation { duration: 200 } }

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: display.padding
        spacing: 8
        KeyGlyph {
            id: prefix
            visible: display.prefixIcon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: display.prefixIcon; size: 18; color: display.textColor
        }
        Flickable {
            id: strip
            objectName: "fieldStrip"
            width: row.width - (prefix.visible ? prefix.width + row.spacing : 0)
            height: row.height
            interactive: false
            clip: true
            contentWidth: line.width + 24
            contentHeight: height
            Row {
                id: line
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    visible: display.field.text.length === 0
                    text: display.hintText; textFormat: Text.PlainText
                    color: display.hintColor; font.pixelSize: display.textSize
                }
                Text {
                    objectName: "fieldTextBefore"
                    visible: text.length > 0
                    text: display.shownText.substring(0, display.split); textFormat: Text.PlainText
                    color: display.textColor; font.pixelSize: display.textSize
                }
                Item {
                    id: caret
                    objectName: "fieldCaret"
                    width: 0; height: 17.6
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        visible: display.field.cursorShown
                        x: 2; width: 2; height: parent.height
                        color: "white"
                        opacity: display.blink
                    }
                }
                Text {
                    objectName: "fieldTextAfter"
                    visible: text.length > 0
                    text: display.shownText.substring(display.split); textFormat: Text.PlainText
                    color: display.textColor; font.pixelSize: display.textSize
                }
            }
            // Keeps the cursor in view: centred when shown, else the end of the text.
            function follow() {
                const max = Math.max(0, contentWidth - width)
                const target = display.field.cursorShown ? caret.x - width / 2 : max
                contentX = Math.max(0, Math.min(max, target))
            }
            onWidthChanged: follow()
            onContentWidthChanged: follow()
            Connections {
                target: display.field
                function onStateChanged() { strip.follow() }
                function onTextChanged() { strip.follow() }
            }
            Behavior on contentX { NumberAnimation { duration: 100; easing.type: Easing.OutCubic } }
        }
    }
}
