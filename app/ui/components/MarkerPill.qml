// A marker tag (canon, filler, recap, subbed, dubbed): the label in capitals, filled or
// outlined in its colour, sized by the scale.
import QtQuick

Rectangle {
    id: pill
    property string label
    property color tint: "#888"
    property real scale_: 1
    property bool filled: false

    implicitWidth: text.implicitWidth + 12 * scale_
    implicitHeight: text.implicitHeight + 4 * scale_
    radius: 4 * scale_
    color: filled ? tint : Qt.rgba(tint.r, tint.g, tint.b, 0.18)
    border.width: filled ? 0 : 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.7)
    Text {
        id: text
        anchors.centerIn: parent
        text: pill.label.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 10 * pill.scale_
        font.bold: true
        font.letterSpacing: 0.5
        color: pill.filled ? "white" : pill.tint
    }
}
