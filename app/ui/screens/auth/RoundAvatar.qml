// A picture cut to a circle (drawn by the canvas, so it needs no shader), or a person glyph
// while there is no picture or it failed to load. `failed` turns true once a load failed.
import QtQuick

Item {
    id: avatar
    property url source
    property color glyphColor: Qt.rgba(1, 1, 1, 0.55)
    readonly property bool failed: picture.status === Image.Error
    readonly property bool ready: picture.status === Image.Ready

    Image {
        id: picture
        visible: false
        source: avatar.source
        sourceSize: Qt.size(avatar.width * 2, avatar.height * 2)
        onStatusChanged: if (status === Image.Ready) canvas.loadImage(avatar.source)
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        visible: avatar.ready
        onWidthChanged: requestPaint()
        onImageLoaded: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (picture.status !== Image.Ready || !isImageLoaded(avatar.source))
                return
            ctx.save()
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
            ctx.closePath()
            ctx.clip()
            const scale = Math.max(width / picture.implicitWidth, height / picture.implicitHeight)
            const w = picture.implicitWidth * scale, h = picture.implicitHeight * scale
            ctx.drawImage(avatar.source, (width - w) / 2, (height - h) / 2, w, h)
            ctx.restore()
        }
    }
    // The person glyph: a head over shoulders.
    Item {
        anchors.fill: parent
        visible: !avatar.ready
        Rectangle {
            width: parent.width * 0.3; height: width; radius: width / 2
            x: (parent.width - width) / 2; y: parent.height * 0.24
            color: avatar.glyphColor
        }
        Rectangle {
            width: parent.width * 0.5; height: parent.height * 0.22; radius: height / 2
            x: (parent.width - width) / 2; y: parent.height * 0.58
            color: avatar.glyphColor
        }
    }
}
