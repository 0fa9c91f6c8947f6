// The chips above the keys (classic and glass): a horizontally scrolling row, the selected chip
// lit while the chip row is selected.
import QtQuick

ListView {
    id: bar
    required property QtObject keyboard
    required property QtObject palette
    property bool searchGlyph: false
    orientation: ListView.Horizontal
    spacing: 6
    height: 36
    clip: true
    interactive: contentWidth > width
    model: keyboard.chips
    currentIndex: keyboard.selectedChip
    highlightFollowsCurrentItem: false
    delegate: Rectangle {
        id: chip
        required property var modelData
        required property int index
        readonly property bool lit: bar.keyboard.selectedRow === -1 && bar.keyboard.selectedChip === index
        readonly property color textColor: lit ? bar.palette.focusedLabelColor : bar.palette.labelColor
        height: 36
        width: Math.min(content.implicitWidth + 24, 260)
        radius: bar.palette.smallRadius
        color: lit ? bar.palette.focusedKeyFill : bar.palette.chipFill
        border.color: lit ? bar.palette.focusedKeyBorderColor : bar.palette.chipBorderColor
        border.width: lit ? bar.palette.focusedKeyBorderWidth : (bar.palette.isClassic ? 1 : 0)
        Behavior on color { ColorAnimation { duration: 90; easing.type: Easing.OutCubic } }
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 7
            KeyGlyph {
                visible: bar.searchGlyph
                name: "search"; size: 14
                color: bar.palette.withAlpha(chip.textColor, 0.55)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: Math.min(implicitWidth, 236 - (bar.searchGlyph ? 21 : 0))
                elide: Text.ElideRight
                text: chip.modelData.label; textFormat: Text.PlainText
                font.family: bar.palette.fontFamily
                font.pixelSize: bar.palette.isGlass ? 13.5 : 13
                font.weight: bar.palette.isGlass ? Font.Medium : Font.DemiBold
                color: chip.textColor
            }
        }
        MouseArea { anchors.fill: parent; onClicked: bar.keyboard.tapChip(chip.index) }
    }
}
