// Artwork from a server address or a local file, decoded at the width its box needs (physical
// pixels, ratio capped at 2, multiples of 20, within the minimum and maximum) rather than at its
// full size. `loadFinished` fires after the image, or its error component, has been shown.
// The load starts once the box has a size, so a box still being laid out does not fetch and
// decode the artwork at the minimum width first.
import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Components

Item {
    id: root

    property string url
    property int fillMode: Image.PreserveAspectCrop
    property int horizontalAlignment: Image.AlignHCenter
    property int verticalAlignment: Image.AlignVCenter
    property Component errorComponent: null
    property real scale_: 1
    property int minDecodeWidth: 64
    property int maxDecodeWidth: 1024
    property real sourceAspectRatio: 0
    property int explicitDecodeWidth: 0
    property string priority: "normal"
    property real blurSigma: 0

    readonly property int status: image.status
    readonly property int decodeWidth: explicitDecodeWidth > 0 ? explicitDecodeWidth
        : Artwork.decodeWidthFor(Math.max(width, sourceAspectRatio > 0 ? height * sourceAspectRatio : 0),
                                 Screen.devicePixelRatio, minDecodeWidth, maxDecodeWidth, scale_)

    signal loadFinished()

    clip: true

    Image {
        id: image
        anchors.fill: parent
        asynchronous: true
        cache: false
        source: root.url.length > 0 && (root.explicitDecodeWidth > 0 || root.width > 0 || root.height > 0)
                ? Artwork.source(root.url, root.priority) : ""
        sourceSize.width: root.decodeWidth
        fillMode: root.fillMode
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        smooth: true
        visible: root.blurSigma <= 0
        onStatusChanged: {
            if (status === Image.Ready || status === Image.Error)
                Qt.callLater(root.loadFinished)
        }
    }

    // Blurred artwork is blurred once into a layer rather than on every frame; the blur exists
    // only for blurred artwork.
    Loader {
        anchors.fill: parent
        active: root.blurSigma > 0
        sourceComponent: GaussianBlur {
            visible: image.status === Image.Ready
            source: image
            radius: Math.min(64, root.blurSigma * 2)
            samples: Math.min(64, Math.ceil(root.blurSigma * 4) + 1)
            cached: true
        }
    }

    Loader {
        anchors.fill: parent
        active: image.status === Image.Error && root.errorComponent !== null
        sourceComponent: root.errorComponent
    }
}
