import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Design
import Orvane.Components

// A programme on air, 320 × unit wide: its picture (or its channel's logo, or the channel's
// name) in a rounded box with a bar of how far it has run, the channel's name below.
Item {
    id: card

    property string channelName
    property string pictureUrl
    property string logoUrl
    // How far the programme has run (a fraction; undefined without an airing window).
    property var progress: undefined
    property real unit: 1
    property bool focused: false

    readonly property bool hasAiring: progress !== undefined && progress !== null && !isNaN(progress)
    readonly property bool showsPicture: pictureUrl.length > 0 && picture.status !== Image.Error
    readonly property bool softwareScene: GraphicsInfo.api === GraphicsInfo.Software

    width: 320 * unit
    implicitHeight: box.height + 8 * unit + nameText.implicitHeight

    Rectangle {
        id: box
        objectName: "onNowPictureBox"
        width: parent.width
        height: 180 * card.unit
        radius: 14 * card.unit
        color: "#1C1C20"
        // Rounded clipping of the artwork needs a shader; the software scene keeps square corners.
        layer.enabled: !card.softwareScene
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: box.width; height: box.height; radius: box.radius }
        }

        BoundedNetworkImage {
            id: picture
            anchors.fill: parent
            visible: card.pictureUrl.length > 0
            url: card.pictureUrl
            fillMode: Image.PreserveAspectCrop
            maxDecodeWidth: 480
        }

        // The channel's logo, or its name, when the programme has no picture.
        Item {
            anchors.fill: parent
            anchors.margins: 24 * card.unit
            visible: !card.showsPicture
            BoundedNetworkImage {
                id: logo
                anchors.fill: parent
                visible: card.logoUrl.length > 0 && status !== Image.Error
                url: card.showsPicture ? "" : card.logoUrl
                fillMode: Image.PreserveAspectFit
                maxDecodeWidth: 480
            }
            Text {
                objectName: "onNowLogoText"
                anchors.fill: parent
                visible: !logo.visible
                text: card.channelName
                color: "white"
                font.pixelSize: Math.max(11, Math.min(20, 26 * card.unit))
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        // How far the programme has run, along the bottom edge.
        Rectangle {
            objectName: "onNowProgress"
            visible: card.hasAiring
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 5 * card.unit
            radius: height / 2
            color: "#2E2E34"
            Rectangle {
                width: parent.width * (card.hasAiring ? Math.max(0, Math.min(1, card.progress)) : 0)
                height: parent.height
                radius: parent.radius
                color: Theme.colors.accent
            }
        }
    }

    // The focus frame over the picture.
    Rectangle {
        anchors.fill: box
        radius: box.radius
        color: "transparent"
        border.width: 4 * card.unit
        border.color: card.focused ? Theme.borders.focusBorder.color : "transparent"
    }

    Text {
        id: nameText
        objectName: "onNowChannelName"
        anchors { top: box.bottom; topMargin: 8 * card.unit; left: parent.left; right: parent.right }
        text: card.channelName
        color: "white"
        font.pixelSize: Math.max(11, Math.min(18, 22 * card.unit))
        font.weight: Font.Bold
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
