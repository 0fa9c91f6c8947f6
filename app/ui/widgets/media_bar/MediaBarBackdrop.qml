// The backdrop of the current slide, cross-faded over 600 ms from the previous one once the new
// artwork has loaded (or failed), with an optional slow zoom (1.0 to 1.1 over `kenBurnsMs`). A
// newer address that arrives while one is still loading replaces it, so a slide skipped over
// quickly never shows. A missing or failing backdrop shows the theme background.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: root
    property string url
    property int decodeWidth: 1280
    property int kenBurnsMs: 0
    clip: true

    // The layer shown (0 or 1) and the one loading the next address (-1: none).
    property int shown: 0
    property int pending: -1
    // A new backdrop is loading or cross-fading in.
    readonly property bool changing: pending >= 0 || layerA.fading || layerB.fading

    Rectangle { anchors.fill: parent; color: Theme.colors.background }

    onUrlChanged: {
        const index = shown === 0 ? 1 : 0
        const target = index === 0 ? layerA : layerB
        pending = index
        if (target.url === url && target.settled)
            commit(index)
        else
            target.url = url
        if (url.length === 0)
            commit(index)
    }
    function commit(index) {
        if (pending !== index) return
        pending = -1
        shown = index
    }
    // A first address set while the bar was being created is already loading into the other
    // layer: loading it here as well would fetch it twice and cross-fade it into itself.
    Component.onCompleted: if (pending < 0) layerA.url = url

    component Layer: Item {
        id: layer
        property int index
        property string url
        readonly property bool current: root.shown === index
        readonly property bool settled: image.status === Image.Ready || image.status === Image.Error
        anchors.fill: parent
        readonly property bool fading: fade.running
        opacity: current ? 1 : 0
        Behavior on opacity { NumberAnimation { id: fade; duration: 600 } }
        BoundedNetworkImage {
            id: image
            anchors.fill: parent
            url: layer.url
            verticalAlignment: Image.AlignTop
            explicitDecodeWidth: root.decodeWidth
            priority: "high"
            transformOrigin: Item.Center
            onLoadFinished: if (layer.settled) root.commit(layer.index)
            NumberAnimation on scale {
                id: zoom
                running: false
                from: 1.0; to: 1.1
                duration: Math.max(1, root.kenBurnsMs)
                easing.type: Easing.OutCubic
            }
        }
        // A new backdrop gets a new zoom.
        function zoomIfShown() { if (current && root.kenBurnsMs > 0 && url.length > 0) zoom.restart() }
        onCurrentChanged: zoomIfShown()
        onUrlChanged: zoomIfShown()
    }
    Layer { id: layerA; objectName: "backdropA"; index: 0 }
    Layer { id: layerB; objectName: "backdropB"; index: 1 }
}
