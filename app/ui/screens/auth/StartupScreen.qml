// The start-up screen: a black page with the animated logo and, once the intro has played, a
// loading bar; the view model runs the start-up sequence and decides where to go.
import QtQuick
import Orvane.Design
import Orvane.Focus
import Orvane.L10n
import Orvane.SignIn

FocusScope {
    id: screen
    property var page: ({})
    objectName: "page:StartupScreen"
    focus: true
    readonly property QtObject vm: SignInScreens.startup(page.args || {}, screen)
    // Keys stay on the page from the start (a D-pad user reaches the keychain warning's OK).
    RequestInitialFocus { scope: screen }

    readonly property real w: Math.min(0.465 * width, 465)
    readonly property real s: w / 4640
    readonly property real h: 1300 * s
    property real t: 0

    function clamp01(v) { return Math.max(0, Math.min(1, v)) }
    // A cubic Bézier easing curve through (0,0), (x1,y1), (x2,y2), (1,1), evaluated at x.
    function cubic(x, x1, y1, x2, y2) {
        if (x <= 0) return 0
        if (x >= 1) return 1
        let lo = 0, hi = 1, u = x
        for (let i = 0; i < 30; ++i) {
            u = (lo + hi) / 2
            const bx = 3 * (1 - u) * (1 - u) * u * x1 + 3 * (1 - u) * u * u * x2 + u * u * u
            if (bx < x) lo = u; else hi = u
        }
        return 3 * (1 - u) * (1 - u) * u * y1 + 3 * (1 - u) * u * u * y2 + u * u * u
    }
    function phase(a, b) { return clamp01((t - a) / (b - a)) }
    function easeOut(v) { return 1 - (1 - v) * (1 - v) }
    readonly property real wordPhase: cubic(phase(1.0, 1.45), 0.2, 1.3, 0.4, 1.0)
    readonly property real streakPhase: t >= 1.55 ? easeOut(phase(1.55, 2.25)) : -1
    readonly property real slidePhase: cubic(phase(1.55, 1.91), 0.5, 0.0, 0.3, 1.0)
    readonly property real splitPhase: cubic(phase(1.8, 2.22), 0.2, 1.5, 0.4, 1.0)
    readonly property real ringPhase: t >= 1.9 ? easeOut(phase(1.9, 2.4)) : -1
    readonly property real shakePhase: phase(1.82, 2.14)
    readonly property var shake: {
        const v = shakePhase
        if (v <= 0 || v >= 1) return Qt.point(0, 0)
        const keys = [[0, 0, 0], [0.15, -16, 10], [0.3, 14, -12], [0.45, -10, -6], [0.6, 8, 8], [0.8, -4, 3], [1.0, 0, 0]]
        for (let i = 1; i < keys.length; ++i) {
            if (keys[i][0] >= v) {
                const a = keys[i - 1], b = keys[i]
                const f = (v - a[0]) / (b[0] - a[0])
                return Qt.point(a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f)
            }
        }
        return Qt.point(0, 0)
    }
    function mapX(x) { return (x - 150) * s }
    function mapY(y) { return (y + 110) * s }

    Rectangle { anchors.fill: parent; color: "black" }

    NumberAnimation {
        id: intro
        target: screen
        property: "t"
        from: 0
        to: 2.5
        duration: 2500
        running: screen.vm.introRunning
    }

    Item {
        id: logo
        width: screen.w
        height: screen.h
        anchors.centerIn: parent
        transform: Translate {
            x: -155 * screen.s + screen.shake.x * (screen.s / 0.3)
            y: 9 * screen.s + screen.shake.y * (screen.s / 0.3)
        }

        Canvas {
            id: tunnel
            anchors.fill: parent
            property real time: screen.t
            onTimeChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const b = screen.s / 0.3
                const cx = 2325 * screen.s, cy = 641 * screen.s
                for (let i = 0; i < 8; ++i) {
                    const c = time - 0.1 * i
                    if (c <= 0 || c >= 1) continue
                    const env = c < 0.15 ? c / 0.15 : 1 - (c - 0.15) / 0.85
                    const e = screen.cubic(c, 0.6, 0.0, 0.9, 0.5)
                    const k = (e * 15.95 + 0.05) * b
                    ctx.save()
                    ctx.translate(cx, cy)
                    ctx.scale(k, k)
                    ctx.beginPath()
                    ctx.moveTo(-36, -44); ctx.lineTo(-36, 44); ctx.lineTo(46, 0); ctx.closePath()
                    ctx.lineJoin = "round"
                    if (i % 2 === 0) { ctx.strokeStyle = Qt.rgba(0.906, 0.078, 0.078, env); ctx.lineWidth = 7 }
                    else { ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.35 * env); ctx.lineWidth = 3 }
                    ctx.stroke()
                    ctx.restore()
                }
            }
        }

        // The word mark, faded and scaled in, then split along the streak's line: the lower
        // slice stays, the upper slice moves up and to the right.
        Image {
            id: word
            visible: false
            source: "assets/tarsel_logo_word.svg"
            sourceSize: Qt.size(screen.w * 2, screen.h * 2)
            onStatusChanged: if (status === Image.Ready) wordCanvas.loadImage(source)
        }
        Canvas {
            id: wordCanvas
            anchors.fill: parent
            visible: screen.t >= 1.0
            opacity: screen.clamp01(screen.wordPhase)
            property real split: screen.splitPhase
            property real grow: 0.2 + 0.8 * screen.wordPhase
            onSplitChanged: requestPaint()
            onGrowChanged: requestPaint()
            onImageLoaded: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (!isImageLoaded(word.source))
                    return
                const s = screen.s
                const ox = 0.4466 * width, oy = 0.5046 * height
                const slice = function(points, dx, dy) {
                    ctx.save()
                    ctx.beginPath()
                    ctx.moveTo(screen.mapX(points[0][0]), screen.mapY(points[0][1]))
                    for (let i = 1; i < points.length; ++i)
                        ctx.lineTo(screen.mapX(points[i][0]), screen.mapY(points[i][1]))
                    ctx.closePath()
                    ctx.clip()
                    ctx.translate(dx + ox, dy + oy)
                    ctx.scale(grow, grow)
                    ctx.translate(-ox, -oy)
                    ctx.drawImage(word.source, 0, 0, width, height)
                    ctx.restore()
                }
                slice([[-100, 660], [5000, 417], [5000, 1400], [-100, 1400]], 0, 0)
                slice([[-100, -300], [5000, -300], [5000, 417], [-100, 660]], 60 * split * s, -30 * split * s)
            }
        }

        Canvas {
            id: trail
            anchors.fill: parent
            property real a: screen.streakPhase
            property real r: screen.ringPhase
            onAChanged: requestPaint()
            onRChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const s = screen.s
                if (a >= 0 && a < 1) {
                    const f = Math.min(a / 0.45, 1)
                    const x0 = screen.mapX(120), y0 = screen.mapY(652)
                    const x1 = screen.mapX(4380), y1 = screen.mapY(449)
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, a < 0.45 ? 1 : 1 - (a - 0.45) / 0.55)
                    ctx.lineWidth = 16 * s
                    ctx.lineCap = "round"
                    ctx.beginPath()
                    ctx.moveTo(x0, y0)
                    ctx.lineTo(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f)
                    ctx.stroke()
                }
                if (r >= 0 && r < 1) {
                    const k = 2.8 * r + 0.2
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 1 - r)
                    ctx.lineWidth = 14 * s * k
                    ctx.beginPath()
                    ctx.arc(screen.mapX(4600), screen.mapY(440), 70 * s * k, 0, 2 * Math.PI)
                    ctx.stroke()
                }
            }
        }

        Image {
            id: triangle
            width: screen.w
            height: screen.h
            visible: screen.t >= 1.55
            source: "assets/tarsel_logo_tri.svg"
            sourceSize: Qt.size(screen.w * 2, screen.h * 2)
            x: -4300 * screen.s * (1 - screen.slidePhase)
            y: 205 * screen.s * (1 - screen.slidePhase)
        }
    }

    // The loading bar, about 24 below the logo box, faded in after the intro.
    Item {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: screen.w / 3.57 + 48
        width: 100
        height: 3
        opacity: screen.vm.loadingBarVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 800; easing.type: Easing.InQuad } }
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: "#1C1C20"
            clip: true
            Rectangle {
                width: 40
                height: 3
                color: Theme.colors.accent || "#00A4DC"
                NumberAnimation on x { from: -40; to: 100; duration: 1300; loops: Animation.Infinite }
            }
        }
    }

    // Tells the view model once both logo images have loaded (or failed to).
    readonly property bool logosSettled: word.status !== Image.Loading && triangle.status !== Image.Loading
    onLogosSettledChanged: if (logosSettled) vm.logosLoaded()

    Rectangle {
        anchors.fill: parent
        visible: screen.vm.secureStorageWarning
        color: "#99050710"
        MouseArea { anchors.fill: parent; onClicked: screen.vm.closeSecureStorageWarning() }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(480, parent.width - 48)
            height: warning.implicitHeight + 48
            radius: 20
            color: "#171B26"
            MouseArea { anchors.fill: parent }
            Column {
                id: warning
                x: 24; y: 24
                width: parent.width - 48
                spacing: 16
                Text { text: L10n.tr("secureStorageUnavailable"); textFormat: Text.PlainText; color: "white"; font.pixelSize: 20; font.weight: Font.DemiBold; width: parent.width; wrapMode: Text.Wrap }
                Text { text: L10n.tr("secureStorageUnavailableMessage"); textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.75); font.pixelSize: 15; width: parent.width; wrapMode: Text.Wrap }
                SignInButton {
                    objectName: "secureStorageOk"
                    anchors.right: parent.right
                    text: L10n.tr("ok")
                    primary: true
                    focus: screen.vm.secureStorageWarning
                    onClicked: screen.vm.closeSecureStorageWarning()
                }
            }
        }
    }

    Component.onCompleted: {
        vm.start()
        if (logosSettled)
            vm.logosLoaded()
    }
}
