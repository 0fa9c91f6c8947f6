// A slide's logo fitted into its box at `alignment`, or its title when it has none or the logo
// fails to load.
import QtQuick
import Orvane.Components

Item {
    id: root
    property string logoUrl
    property string title
    property real titleSize: 40
    property real titleLineHeight: 1.05
    property color titleColor: "white"
    property int alignment: Image.AlignLeft
    property int verticalAlignment: Image.AlignBottom
    readonly property bool showingTitle: logoUrl.length === 0 || logo.status === Image.Error

    BoundedNetworkImage {
        id: logo
        objectName: "slideLogo"
        anchors.fill: parent
        visible: !root.showingTitle
        url: root.logoUrl
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: root.alignment
        verticalAlignment: root.verticalAlignment
        minDecodeWidth: 64
        maxDecodeWidth: 800
    }
    MediaBarTitle {
        objectName: "slideTitle"
        visible: root.showingTitle
        width: parent.width
        anchors.bottom: root.verticalAlignment === Image.AlignBottom ? parent.bottom : undefined
        anchors.verticalCenter: root.verticalAlignment === Image.AlignVCenter ? parent.verticalCenter : undefined
        title: root.title
        pixelSize: root.titleSize
        lineHeight: root.titleLineHeight
        textColor: root.titleColor
    }
}
