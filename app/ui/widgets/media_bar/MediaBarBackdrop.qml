// The backdrop of the current slide, cross-faded over 600 ms from the previous one, with an
// optional slow zoom (1.0 to 1.1 over `kenBurnsMs`). A missing or failing backdrop shows the
// theme background.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: root
    property string url
    property int decodeWidth: 1280
    property int kenBurnsMs: 0
    clip: true

    Rectangle { anchors.fill: parent; color: Theme.colors.background }

    property int shown: 0
    onUrlChanged: {
        const next = shown === 0 ? layerB : layerA
        next.url = url
        shown = shown === 0 ? 1 : 0
    }
    Component.onCompleted: { layerA.url = url }

    component Layer: Item {
        id: layer
        property string url
        property bool current
        anchors.fill: parent
        opacity: current ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 600 } }
        BoundedNetworkImage {
            id: image
            anchors.fill: parent
            url: layer.url
            verticalAlignment: Image.AlignTop
            explicitDecodeWidth: root.decodeWidth
            priority: "high"
            transformOrigin: Item.Center
            scale: 1
            NumberAnimation on scale {
                id: zoom
                running: false
                from: 1.0; to: 1.1
                duration: Math.max(1, root.kenBurnsMs)
                easing.type: Easing.OutCubic
            }
        }
        onUrlChanged: if (root.kenBurnsMs > 0 && url.length > 0) zoom.restart()
    }
    Layer { id: layerA; objectName: "backdropA"; current: root.shown === 0 }
    Layer { id: layerB; objectName: "backdropB"; current: root.shown === 1 }
}
