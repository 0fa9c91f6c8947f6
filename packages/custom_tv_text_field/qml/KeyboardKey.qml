// One key of the classic and glass grids: fill, border and scale by focus, its label or icon,
// the alternates dot, and above it the alternates popup or the style picker when they are open.
import QtQuick

Item {
    id: key
    required property string token
    required property int row
    required property int col
    required property QtObject keyboard
    required property QtObject palette
    property bool focused: keyboard.selectedRow === row && keyboard.selectedCol === col

    readonly property var functionTokens: ["SHIFT", "BACKSPACE", "123", "ABC", "SPACE", "CURSORL", "CURSORR", "PASTE", "IME"]
    readonly property bool isFunction: functionTokens.indexOf(token) >= 0
    readonly property bool hasAlternates: ["a","A","c","C","e","E","i","I","n","N","o","O","s","S","u","U","y","Y","z","Z",
                                           ".", ",", "?", "!", "-", "_", "@", "\"", "'", "(", ")", "/", "=", ":"].indexOf(token) >= 0
    readonly property bool glass: palette.isGlass
    readonly property color tone: focused ? palette.focusedLabelColor
                                 : (glass && isFunction ? palette.dimLabelColor : palette.labelColor)
    z: focused ? 2 : 0

    Rectangle {
        id: face
        anchors.fill: parent
        radius: key.palette.keyRadius
        clip: true
        scale: key.focused ? key.palette.focusScale : 1
        color: key.focused ? key.palette.focusedKeyFill
             : (key.glass && key.token === "DONE") ? key.palette.withAlpha(key.palette.accent, 0.2)
             : key.isFunction ? key.palette.functionKeyFill : key.palette.keyFill
        border.color: key.focused ? key.palette.focusedKeyBorderColor : key.palette.keyBorderColor
        border.width: key.focused ? key.palette.focusedKeyBorderWidth : key.palette.keyBorderWidth
        Behavior on color { ColorAnimation { duration: 90; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 90; easing.type: Easing.OutCubic } }

        // Icons
        KeyGlyph {
            anchors.centerIn: parent
            visible: name.length > 0
            name: {
                switch (key.token) {
                case "BACKSPACE": return "backspace"
                case "PASTE": return "content_paste"
                case "CURSORL": return key.glass ? "chevron_left" : "arrow_back"
                case "CURSORR": return key.glass ? "chevron_right" : "arrow_forward"
                case "IME": return "keyboard"
                case "SHIFT": return key.keyboard.shift ? "keyboard_capslock" : "arrow_upward"
                case "DONE": return key.glass ? "" : "check_circle_outline"
                default: return ""
                }
            }
            size: key.token === "CURSORL" || key.token === "CURSORR" ? (key.glass ? 24 : 22)
                : key.token === "PASTE" ? (key.glass ? 17 : 16) : key.token === "BACKSPACE" ? (key.glass ? 20 : 18) : 20
            color: key.focused ? key.palette.focusedLabelColor
                 : (!key.glass && (key.token === "DONE" || key.token === "IME" || (key.token === "SHIFT" && key.keyboard.shift)))
                   ? key.palette.accent
                 : (key.glass && key.token === "SHIFT" && key.keyboard.shift) ? key.palette.labelColor : key.tone
        }
        // The classic space bar: a short bar.
        Rectangle {
            visible: key.token === "SPACE" && !key.glass
            anchors.centerIn: parent
            width: parent.width / 2; height: 4; radius: 2
            color: key.focused ? key.palette.focusedLabelColor : key.palette.dimLabelColor
            opacity: 0.65
        }
        // Text labels
        Text {
            anchors.centerIn: parent
            visible: text.length > 0
            textFormat: Text.PlainText
            text: {
                if (key.token === "SPACE")
                    return key.glass ? key.keyboard.strings.space : ""
                if (key.token === "DONE")
                    return key.glass ? key.keyboard.doneLabel : ""
                if (["BACKSPACE", "PASTE", "CURSORL", "CURSORR", "IME", "SHIFT"].indexOf(key.token) >= 0)
                    return ""
                return key.token
            }
            font.family: key.palette.fontFamily
            font.pixelSize: !key.glass ? 14 : (key.token === "SPACE" || key.token === "DONE" || key.token === "123" || key.token === "ABC") ? 13.5 : 19
            font.weight: !key.glass ? Font.DemiBold : (key.token === "SPACE" || (!key.isFunction && key.token !== "DONE")) ? Font.Medium : Font.DemiBold
            font.letterSpacing: key.glass ? 0 : 0.15
            color: key.focused ? key.palette.focusedLabelColor
                 : key.glass && key.token === "SPACE" ? Qt.rgba(1, 1, 1, 0.45)
                 : key.glass && key.token === "DONE" ? key.palette.accentTint
                 : key.glass && (key.token === "123" || key.token === "ABC") ? key.palette.dimLabelColor
                 : key.tone
        }
        // The alternates dot (not in the glass look).
        Rectangle {
            visible: key.hasAlternates && !key.glass
            width: 3.5; height: 3.5; radius: 1.75
            x: parent.width - 6 - width; y: 5
            color: key.focused ? key.palette.focusedLabelColor : key.palette.dimLabelColor
            opacity: 0.55
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: key.keyboard.tapKey(key.row, key.col)
        onPressAndHold: {
            if (key.hasAlternates || key.token === "BACKSPACE")
                key.keyboard.longPressKey(key.row, key.col)
        }
    }

    Loader {
        active: key.focused && key.keyboard.alternatesOpen && key.keyboard.alternates.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: 4
        sourceComponent: AlternatesPopup {
            alternates: key.keyboard.alternates
            highlighted: key.keyboard.alternateIndex
            palette: key.palette
            onTapped: index => key.keyboard.tapAlternate(index)
        }
    }
    Loader {
        active: key.token === "IME" && key.keyboard.stylePickerIndex >= 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: 4
        sourceComponent: StylePicker {
            highlighted: key.keyboard.stylePickerIndex
            currentStyle: key.keyboard.style
            palette: key.palette
            strings: key.keyboard.strings
            onPicked: style => key.keyboard.pickStyle(style)
        }
    }
}
