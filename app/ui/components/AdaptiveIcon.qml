// A Material icon by name, drawn from the Material Icons font. (The Apple idioms' system
// symbols come from the host, which draws none on this platform; the Material icon is the
// fallback they end in.)
import QtQuick
import Orvane.Components

Text {
    id: icon
    property string name
    property real size: 24
    property color iconColor: "white"

    text: MaterialIcons.glyph(name)
    textFormat: Text.PlainText
    font.family: MaterialIcons.family()
    font.pixelSize: size
    color: iconColor
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
