// An icon of the keyboard, drawn from the Material Icons font by its ligature name.
import QtQuick

Text {
    property alias name: glyph.text
    property real size: 18
    id: glyph
    font.family: "Material Icons"
    font.pixelSize: size
    textFormat: Text.PlainText
}
