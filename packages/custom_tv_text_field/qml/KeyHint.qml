// A small keycap with a glyph, then a caption: "OK hold for accents", "<- close".
import QtQuick

Row {
    id: hint
    property bool backGlyph: false
    property string caption
    spacing: 7
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(18, glyph.implicitWidth + 10); height: 18; radius: 5
        color: "transparent"
        border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.28)
        Text {
            id: glyph
            anchors.centerIn: parent
            text: hint.backGlyph ? "arrow_back" : "OK"
            font.family: hint.backGlyph ? "Material Icons" : font.family
            font.pixelSize: hint.backGlyph ? 11 : 10
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: hint.caption; textFormat: Text.PlainText
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.55)
    }
}
