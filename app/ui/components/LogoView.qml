// A title logo with a soft shadow in the theme's scrim colour; nothing (and no space) without
// an address or when it fails to load.
import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Components
import Orvane.Design

Item {
    id: root

    property string url
    property real maxWidth: 300
    property real maxHeight: 120
    readonly property bool shown: url.length > 0 && logo.status === Image.Ready

    implicitWidth: shown ? Math.min(maxWidth, logo.paintedWidth) : 0
    implicitHeight: shown ? Math.min(maxHeight, logo.paintedHeight) : 0
    visible: url.length > 0

    Image {
        id: logo
        width: root.maxWidth
        height: root.maxHeight
        anchors.centerIn: parent
        asynchronous: true
        source: root.url.length > 0 ? Artwork.source(root.url) : ""
        fillMode: Image.PreserveAspectFit
        visible: false
    }
    ColorOverlay {
        id: tinted
        anchors.fill: logo
        source: logo
        color: Qt.rgba(0, 0, 0, 0.6)
        visible: false
    }
    GaussianBlur {
        anchors.fill: logo
        source: tinted
        radius: 6
        samples: 13
        visible: logo.status === Image.Ready
    }
    Image {
        anchors.fill: logo
        source: logo.status === Image.Ready ? logo.source : ""
        fillMode: Image.PreserveAspectFit
        visible: logo.status === Image.Ready
    }
}
