// A slide's name as a large title with the bar's text shadow, two lines at most.
import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Design

Item {
    id: root
    property string title
    property real pixelSize: 40
    property color textColor: Theme.colors.onSurface
    // Line height as a multiple of the pixel size, so two lines take a known height.
    property real lineHeight: 1.05
    implicitHeight: label.implicitHeight
    Text {
        id: label
        width: parent.width
        text: root.title
        color: root.textColor
        font.pixelSize: root.pixelSize
        font.weight: Font.ExtraBold
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(root.pixelSize * root.lineHeight)
        maximumLineCount: 2
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: DropShadow {
            radius: 4
            samples: 9
            color: Qt.rgba(Theme.colors.scrim.r, Theme.colors.scrim.g, Theme.colors.scrim.b, 0.54)
        }
    }
}
