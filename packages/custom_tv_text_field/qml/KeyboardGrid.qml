// The proportional key grid of the classic and glass looks: keys sized in units of the widest
// row ("SPACE" 2.4 units; "123", "ABC", "DONE", "IME" 1.22; others 1; 0.1 between keys), every
// row centred; on the number pad every key is one unit.
import QtQuick

Column {
    id: grid
    objectName: "keyboardGrid"
    required property QtObject keyboard
    required property QtObject palette
    spacing: 0

    function span(token) {
        if (keyboard.isNumberPad)
            return 1
        if (token === "SPACE")
            return 2.4
        if (token === "123" || token === "ABC" || token === "DONE" || token === "IME")
            return 1.22
        return 1
    }
    function rowUnits(row) {
        let total = 0
        for (let i = 0; i < row.length; ++i)
            total += span(row[i])
        return total + 0.1 * Math.max(0, row.length - 1)
    }
    readonly property real widestUnits: {
        let widest = 1
        for (let r = 0; r < keyboard.layout.length; ++r)
            widest = Math.max(widest, rowUnits(keyboard.layout[r]))
        return widest
    }
    readonly property real unit: width / widestUnits

    Repeater {
        model: grid.keyboard.layout
        delegate: Item {
            id: rowItem
            required property var modelData
            required property int index
            width: grid.width
            height: grid.palette.keyHeight + grid.palette.rowGap
            z: grid.keyboard.selectedRow === index ? 2 : 0
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: grid.unit * 0.1
                Repeater {
                    model: rowItem.modelData
                    delegate: KeyboardKey {
                        required property string modelData
                        required property int index
                        objectName: "key_" + rowItem.index + "_" + index
                        token: modelData
                        row: rowItem.index
                        col: index
                        keyboard: grid.keyboard
                        palette: grid.palette
                        width: grid.unit * grid.span(modelData)
                        height: grid.palette.keyHeight
                    }
                }
            }
        }
    }
}
