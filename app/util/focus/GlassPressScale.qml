import QtQuick
import Orvane.Focus

// Grows its content by about pressGrowth pixels on its longer side (at most 30 %) while a
// pointer presses it, under the glass look; returns with a slight overshoot on release or
// cancel. Pointer events pass through to the content.
Item {
    id: press
    property real pressGrowth: 17
    default property alias content: holder.data
    readonly property bool active: pressGrowth !== 0 && FocusTheme.glassLookActive
    property real currentScale: 1.0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: press.currentScale
        Behavior on scale {
            NumberAnimation {
                duration: press.currentScale !== 1.0 ? 110 : 280
                easing.type: press.currentScale !== 1.0 ? Easing.OutCubic : Easing.OutBack
            }
        }
    }

    PointHandler {
        enabled: press.active
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: press.currentScale = active
            ? FocusTheme.pressedScale(press.width, press.height, press.pressGrowth) : 1.0
    }
}
