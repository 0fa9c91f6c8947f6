// The keyboard-style picker above the style key: native, classic, glass, docked; the highlighted
// row lit, the style in use ticked.
import QtQuick

Rectangle {
    id: picker
    required property int highlighted
    required property int currentStyle
    required property QtObject palette
    required property var strings
    signal picked(int style)

    width: 184
    height: rows.implicitHeight + 12
    radius: palette.panelRadius
    // The panel colour laid over black, so the picker is opaque.
    color: Qt.rgba(palette.panel.r * palette.panel.a, palette.panel.g * palette.panel.a, palette.panel.b * palette.panel.a, 1)
    border.color: palette.panelBorderColor
    border.width: palette.panelBorderWidth

    Column {
        id: rows
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 4
        Repeater {
            model: [picker.strings.styleNative, picker.strings.styleClassic, picker.strings.styleGlass, picker.strings.styleDocked]
            delegate: Rectangle {
                required property string modelData
                required property int index
                readonly property bool lit: index === picker.highlighted
                readonly property color textColor: lit ? picker.palette.focusedLabelColor : picker.palette.labelColor
                width: rows.width
                height: 40
                radius: picker.palette.smallRadius
                color: lit ? picker.palette.focusedKeyFill : "transparent"
                Text {
                    anchors.left: parent.left; anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData; textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: parent.lit ? Font.DemiBold : Font.Medium
                    color: parent.textColor
                }
                KeyGlyph {
                    visible: parent.index === picker.currentStyle
                    anchors.right: parent.right; anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"; size: 18; color: parent.textColor
                }
                MouseArea { anchors.fill: parent; onClicked: picker.picked(parent.index) }
            }
        }
    }
}
