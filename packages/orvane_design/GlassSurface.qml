// A surface chosen from the active theme: a pixel-art frame on pixel themes, a glass pane on
// glass themes, else a plain rounded fill. On a glass pane the content is the pane's own
// content: clipped with it, below its highlight and hairline.
import QtQuick
import Orvane.Design

Item {
    id: surface

    property real radius: 0
    property bool reinforced: false
    property color color: Theme.colors.surface
    property real padding: 0
    default property alias content: holder.data

    readonly property real insetLeft: (Theme.isPixel ? frame.insetLeft : 0) + padding
    readonly property real insetTop: (Theme.isPixel ? frame.insetTop : 0) + padding
    readonly property real insetRight: (Theme.isPixel ? frame.insetRight : 0) + padding
    readonly property real insetBottom: (Theme.isPixel ? frame.insetBottom : 0) + padding

    implicitWidth: holder.childrenRect.width + insetLeft + insetRight
    implicitHeight: holder.childrenRect.height + insetTop + insetBottom

    PixelBorderPainter {
        id: frame
        anchors.fill: parent
        visible: Theme.isPixel
        fillColor: surface.color
        borderColor: Theme.borders.cardBorder.color
        borderWidth: Theme.borders.cardBorder.width
    }
    readonly property bool onGlass: !Theme.isPixel && Theme.isGlass

    GlassPane {
        id: glassPane
        anchors.fill: parent
        visible: surface.onGlass
        color: surface.color
        tier: Theme.glassTier
        radius: surface.radius
        sigma: 14
        reinforced: surface.reinforced
        shadow: true
    }
    Rectangle {
        anchors.fill: parent
        visible: !Theme.isPixel && !Theme.isGlass
        color: surface.color
        radius: surface.radius
    }

    Item {
        id: holder
        objectName: "glassSurfaceContent"
        parent: surface.onGlass ? glassPane.contentArea : surface
        anchors.fill: parent
        anchors.leftMargin: surface.insetLeft
        anchors.topMargin: surface.insetTop
        anchors.rightMargin: surface.insetRight
        anchors.bottomMargin: surface.insetBottom
    }
}
