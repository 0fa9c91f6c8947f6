// Artwork from a server address or a downloaded file, with a placeholder while it loads and an
// error component when it fails; decoded at a bounded width (64 to 1920) unless bounding is off.
import QtQuick
import Orvane.Components

Item {
    id: root

    property string url
    property int fillMode: Image.PreserveAspectFit
    property Component placeholder: null
    property Component errorComponent: null
    property bool bounded: true
    property int explicitDecodeWidth: 0
    property real scale_: 1
    property string priority: "normal"
    readonly property int status: image.status

    Image {
        id: image
        anchors.fill: parent
        asynchronous: true
        cache: false
        source: root.url.length > 0 ? Artwork.source(root.url, root.priority) : ""
        sourceSize.width: root.explicitDecodeWidth > 0 ? root.explicitDecodeWidth
            : root.bounded ? Artwork.decodeWidthFor(root.width, Screen.devicePixelRatio, 64, 1920, root.scale_) : -1
        fillMode: root.fillMode
        smooth: true
    }
    Loader {
        anchors.fill: parent
        active: image.status === Image.Loading && root.placeholder !== null
        sourceComponent: root.placeholder
    }
    Loader {
        anchors.fill: parent
        active: image.status === Image.Error && root.errorComponent !== null
        sourceComponent: root.errorComponent
    }
}
