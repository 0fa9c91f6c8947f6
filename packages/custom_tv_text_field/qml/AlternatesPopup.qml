// The alternate characters of a held key: one row of cells, the highlighted one lit.
import QtQuick

Rectangle {
    id: popup
    required property var alternates
    required property int highlighted
    required property QtObject palette
    signal tapped(int index)

    width: cells.implicitWidth + 16
    height: 36 + 16
    radius: palette.panelRadius
    color: palette.panel
    border.color: palette.panelBorderColor
    border.width: palette.panelBorderWidth

    Row {
        id: cells
        anchors.centerIn: parent
        spacing: 6
        Repeater {
            model: popup.alternates
            delegate: Rectangle {
                required property string modelData
                required property int index
                readonly property bool lit: index === popup.highlighted
                width: Math.max(36, label.implicitWidth + 16)
                height: 36
                radius: popup.palette.smallRadius
                color: lit ? popup.palette.focusedKeyFill : popup.palette.keyFill
                border.color: lit ? popup.palette.focusedKeyBorderColor : popup.palette.keyBorderColor
                border.width: lit ? popup.palette.focusedKeyBorderWidth : popup.palette.keyBorderWidth
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: parent.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: parent.lit ? popup.palette.focusedLabelColor : popup.palette.dimLabelColor
                }
                MouseArea { anchors.fill: parent; onClicked: popup.tapped(parent.index) }
            }
        }
    }
}
