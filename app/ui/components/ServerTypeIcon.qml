// The logo of a media-server type drawn as one filled path, scaled from its design box: Plex a
// chevron, Jellyfin three nested rounded triangles (the middle one cutting a ring), Emby its
// outline with a play triangle.
import QtQuick
import Orvane.Design

Canvas {
    id: logo
    property string serverType: "jellyfin"
    property real size: 24
    property color logoColor: Theme.colors.onSurface
    width: size
    height: size
    onLogoColorChanged: requestPaint()
    onServerTypeChanged: requestPaint()

    function roundedTriangle(ctx, apexY, left, right, baseY, clockwise) {
        const k = 0.18
        const ax = 128, ay = apexY
        if (clockwise) {
            ctx.moveTo(ax, ay)
            ctx.bezierCurveTo(ax + (right - ax) * k, ay, right, baseY - (baseY - ay) * k, right, baseY)
            ctx.bezierCurveTo(right - (right - left) * k, baseY + 4, left + (right - left) * k, baseY + 4, left, baseY)
            ctx.bezierCurveTo(left, baseY - (baseY - ay) * k, ax - (ax - left) * k, ay, ax, ay)
        } else {
            ctx.moveTo(ax, ay)
            ctx.bezierCurveTo(ax - (ax - left) * k, ay, left, baseY - (baseY - ay) * k, left, baseY)
            ctx.bezierCurveTo(left + (right - left) * k, baseY + 4, right - (right - left) * k, baseY + 4, right, baseY)
            ctx.bezierCurveTo(right, baseY - (baseY - ay) * k, ax + (right - ax) * k, ay, ax, ay)
        }
        ctx.closePath()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.fillStyle = logoColor
        ctx.beginPath()
        if (serverType === "plex") {
            ctx.scale(width / 256, width / 256)
            ctx.moveTo(64, 24); ctx.lineTo(128, 24); ctx.lineTo(192, 128)
            ctx.lineTo(128, 232); ctx.lineTo(64, 232); ctx.lineTo(128, 128)
            ctx.closePath()
        } else if (serverType === "jellyfin") {
            ctx.scale(width / 256, width / 256)
            roundedTriangle(ctx, 39.6, 40.8, 215.2, 199.2, true)
            roundedTriangle(ctx, 74.6, 70.9, 185.2, 179.2, false)
            roundedTriangle(ctx, 107.3, 99.1, 156.9, 160.3, true)
        } else {
            const s = width / 712.601
            ctx.scale(s, s)
            ctx.translate(64, 64)
            ctx.scale(0.82, 0.82)
            // The outline: a rounded diamond with flattened corners.
            ctx.moveTo(356, 0)
            ctx.bezierCurveTo(372, 0, 384, 6, 396, 18)
            ctx.lineTo(694, 316); ctx.bezierCurveTo(718, 340, 718, 372, 694, 396)
            ctx.lineTo(396, 694); ctx.bezierCurveTo(372, 718, 340, 718, 316, 694)
            ctx.lineTo(18, 396); ctx.bezierCurveTo(-6, 372, -6, 340, 18, 316)
            ctx.lineTo(316, 18); ctx.bezierCurveTo(328, 6, 340, 0, 356, 0)
            ctx.closePath()
            // The play triangle, wound the other way so that it is cut out.
            ctx.moveTo(290, 230)
            ctx.bezierCurveTo(280, 224, 270, 230, 270, 242)
            ctx.bezierCurveTo(270, 320, 270, 400, 270, 470)
            ctx.bezierCurveTo(270, 482, 280, 488, 290, 482)
            ctx.bezierCurveTo(360, 440, 420, 400, 480, 362)
            ctx.bezierCurveTo(490, 356, 490, 344, 480, 338)
            ctx.bezierCurveTo(420, 300, 360, 270, 290, 230)
            ctx.closePath()
        }
        ctx.fillRule = Qt.WindingFill
        ctx.fill()
    }
}
