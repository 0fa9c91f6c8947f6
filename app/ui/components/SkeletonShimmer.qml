// Pulses its subtree's opacity between 0.45 and 1 (1300 ms each way, ease in-out). A shimmer
// inside another shimmer's subtree adds no animation of its own: the outer one already fades
// the whole subtree, so a screen of skeletons runs one animation and pulses in step.
import QtQuick

Item {
    id: shimmer
    default property alias content: holder.data
    readonly property bool isShimmerScope: true
    readonly property bool animating: pulse.running

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    function enclosingShimmer() {
        for (let p = shimmer.parent; p; p = p.parent)
            if (p.isShimmerScope === true)
                return p
        return null
    }
    property bool nested: false
    Component.onCompleted: nested = enclosingShimmer() !== null

    Item {
        id: holder
        anchors.fill: parent
        opacity: 1
        SequentialAnimation on opacity {
            id: pulse
            running: !shimmer.nested && shimmer.visible
            loops: Animation.Infinite
            NumberAnimation { from: 0.45; to: 1; duration: 1300; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 1; to: 0.45; duration: 1300; easing.type: Easing.InOutQuad }
        }
    }
}
