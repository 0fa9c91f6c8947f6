// The docked look: the echo of the typed text with its cursor and inline completion, the key
// hints, the suggestion strip, and the fixed key block (mode rail, 10 key columns, tall delete
// and done keys) or the number pad.
import QtQuick

Column {
    id: docked
    objectName: "dockedKeyboard"
    required property QtObject keyboard
    required property QtObject palette
    readonly property bool pad: keyboard.isNumberPad
    readonly property var layout: keyboard.layout
    readonly property string selectedKey: keyboard.selectedKey
    width: pad ? 260 : 824
    spacing: 0

    // --- Echo line ---
    Item {
        width: docked.width
        height: 40
        Item {
            id: echoArea
            anchors.left: parent.left
            anchors.right: hints.visible ? hints.left : parent.right
            anchors.rightMargin: hints.visible ? 16 : 0
            height: parent.height
            clip: true
            readonly property string shown: docked.keyboard.obscureText ? "•".repeat(docked.keyboard.text.length) : docked.keyboard.text
            readonly property int cursorAt: Math.max(0, Math.min(docked.keyboard.cursorPosition, shown.length))
            readonly property string completion: {
                const t = docked.keyboard.text
                if (docked.keyboard.obscureText || t.length === 0 || docked.keyboard.cursorPosition < t.length)
                    return ""
                const chips = docked.keyboard.chips
                for (let i = 0; i < chips.length; ++i) {
                    const c = chips[i]
                    if ((c.submitOnTap || c.replaceOnTap) && c.label.length > t.length
                            && c.label.toLowerCase().startsWith(t.toLowerCase()))
                        return c.label.substring(t.length)
                }
                return ""
            }
            Row {
                id: echoLine
                objectName: "dockedEcho"
                anchors.verticalCenter: parent.verticalCenter
                x: width <= echoArea.width ? 0 : echoArea.width - width
                EchoText { text: echoArea.shown.substring(0, echoArea.cursorAt) }
                Item {
                    width: 6; height: 30
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle { x: 2; width: 2; height: 30; color: docked.palette.accent }
                }
                EchoText { text: echoArea.shown.substring(echoArea.cursorAt) }
                EchoText { objectName: "dockedCompletion"; text: echoArea.completion; color: Qt.rgba(1, 1, 1, 0.28) }
            }
        }
        Row {
            id: hints
            visible: !docked.pad
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16
            KeyHint { caption: docked.keyboard.strings.holdForAccents }
            KeyHint { backGlyph: true; caption: docked.keyboard.strings.close }
        }
    }

    // --- Suggestion strip ---
    Item { width: 1; height: docked.keyboard.chips.length > 0 ? 10 : 0 }
    ListView {
        id: strip
        visible: docked.keyboard.chips.length > 0
        width: docked.width
        height: visible ? 28 : 0
        orientation: ListView.Horizontal
        spacing: 4
        clip: true
        model: docked.keyboard.chips
        readonly property string query: docked.keyboard.text.trim().toLowerCase()
        delegate: Rectangle {
            id: suggestion
            required property var modelData
            required property int index
            readonly property bool lit: docked.keyboard.selectedRow === -1 && docked.keyboard.selectedChip === index
            readonly property bool matches: strip.query.length > 0 && modelData.label.toLowerCase().startsWith(strip.query)
            height: 28
            width: label.implicitWidth + 24
            radius: 14
            color: lit ? docked.palette.focusedKeyFill : "transparent"
            Behavior on color { ColorAnimation { duration: 90; easing.type: Easing.OutCubic } }
            Text {
                id: label
                anchors.centerIn: parent
                textFormat: Text.StyledText
                function esc(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
                readonly property string head: suggestion.matches ? suggestion.modelData.label.substring(0, strip.query.length) : ""
                readonly property string tail: suggestion.modelData.label.substring(head.length)
                text: (head.length > 0
                       ? "<span style='font-weight:600;" + (suggestion.lit ? "" : "color:rgba(255,255,255,0.95)") + "'>" + esc(head) + "</span>"
                       : "") + esc(tail)
                font.pixelSize: 15
                color: suggestion.lit ? docked.palette.focusedLabelColor : Qt.rgba(1, 1, 1, 0.5)
            }
            MouseArea { anchors.fill: parent; onClicked: docked.keyboard.tapChip(suggestion.index) }
        }
    }
    Item { width: 1; height: 16 }

    // --- Keys ---
    Item {
        id: block
        width: docked.width
        height: docked.pad ? 5 * 48 + 4 * 6 : docked.layout.length * 48 + (docked.layout.length - 1) * 6
        readonly property var cells: {
            const out = []
            const L = docked.layout
            if (docked.pad) {
                for (let r = 0; r < L.length; ++r)
                    for (let c = 0; c < L[r].length; ++c)
                        out.push({ row: r, col: c, token: L[r][c], x: c * 88, y: r * 54, w: 84, h: 48 })
                return out
            }
            for (let r = 0; r < L.length; ++r) {
                const row = L[r]
                out.push({ row: r, col: 0, token: row[0], x: 0, y: 54 * r, w: 72, h: 48 })
                let c = 1
                while (c <= 10 && c < row.length) {
                    let e = 1
                    while (c + e <= 10 && row[c + e] === row[c])
                        ++e
                    out.push({ row: r, col: c, token: row[c], x: 96 + 56 * (c - 1), y: 54 * r, w: 52 * e + 4 * (e - 1), h: 48 })
                    c += e
                }
                if (row.length > 11 && (r === 0 || L[r - 1][11] !== row[11])) {
                    let d = 1
                    while (r + d < L.length && L[r + d][11] === row[11])
                        ++d
                    out.push({ row: r, col: 11, token: row[11], x: 676, y: 54 * r, w: 148, h: 48 * d + 6 * (d - 1) })
                }
            }
            return out
        }
        Repeater {
            model: block.cells
            delegate: DockedCell {
                required property var modelData
                objectName: "docked_" + modelData.row + "_" + modelData.col
                cell: modelData
                keyboard: docked.keyboard
                palette: docked.palette
                pad: docked.pad
                selectedKey: docked.selectedKey
            }
        }
    }

    component EchoText: Text {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 30
        font.weight: Font.Light
        font.letterSpacing: -0.3
    }
}
