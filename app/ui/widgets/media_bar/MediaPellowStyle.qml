// The pellow look: a full-bleed backdrop slowly zooming over the interval under two gradients
// in the overlay colour, the logo floating on the left, the metadata row, the overview, a Play
// and an Info button, and a row of dots at the right.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.L10n
import Orvane.MediaBar

Item {
    id: root
    property MediaBarSlideshow bar
    property Item host
    readonly property color overlayColor: host ? host.overlayColor : "#808080"
    readonly property real overlayOpacity: host ? host.overlayOpacity : 0.5
    readonly property var slide: bar ? bar.currentSlide : ({})
    readonly property bool hasSlide: slide && slide.id !== undefined
    readonly property real peek: host ? host.rowPeekExtent : 0
    readonly property real a: height - peek
    readonly property bool trailerPlaying: bar && bar.trailerPlaying
    // The tint fades out while a trailer plays.
    property real tint: trailerPlaying ? 0 : 1
    Behavior on tint { NumberAnimation { duration: 250 } }
    readonly property real v: overlayOpacity * tint
    function tinted(alpha) { return Qt.rgba(overlayColor.r, overlayColor.g, overlayColor.b, alpha) }

    TapHandler { onTapped: root.bar.openCurrent(); onLongPressed: root.bar.playCurrent() }

    MediaBarBackdrop {
        anchors.fill: parent
        url: root.hasSlide ? root.slide.backdropUrl : ""
        decodeWidth: root.bar ? root.bar.backdropDecodeWidth : 1280
        kenBurnsMs: root.bar ? root.bar.intervalMs : 0
    }
    Loader { anchors.fill: parent; sourceComponent: root.host ? root.host.trailerLayer : null }
    Rectangle {
        objectName: "pellowTintAcross"
        anchors.fill: parent
        visible: root.v > 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: root.tinted(0.78 * root.v) }
            GradientStop { position: 0.46; color: root.tinted(0.46 * root.v) }
            GradientStop { position: 1.0; color: root.tinted(0.06 * root.v) }
        }
    }
    Rectangle {
        id: tintDown
        objectName: "pellowTintDown"
        anchors.fill: parent
        visible: root.v > 0
        readonly property real k: root.height > 0 ? root.a / root.height : 1
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.tinted(0.12 * root.v) }
            GradientStop { position: 0.48 * tintDown.k; color: root.tinted(0.28 * root.v) }
            GradientStop { position: tintDown.k; color: root.tinted(0.78 * root.v) }
            GradientStop { position: 1.0; color: root.tinted(0.78 * root.v) }
        }
    }

    MediaBarLogo {
        objectName: "pellowLogo"
        visible: root.hasSlide
        opacity: root.trailerPlaying ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }
        x: 50
        y: 0.22 * root.a
        width: Math.max(220, Math.min(640, 0.45 * root.width))
        height: Math.max(90, Math.min(300, 0.35 * root.a))
        verticalAlignment: Image.AlignVCenter
        logoUrl: root.hasSlide ? root.slide.logoUrl : ""
        title: root.hasSlide ? root.slide.name : ""
        titleSize: 48
        titleColor: Theme.colors.onSurface
    }
    Column {
        objectName: "pellowContent"
        visible: root.hasSlide
        opacity: root.trailerPlaying ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }
        x: 50
        width: Math.min(root.width * 0.45, 640)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.peek + 20
        spacing: 0
        Text {
            objectName: "metadataRow"
            text: root.hasSlide ? root.slide.details : ""
            color: Theme.colors.onSurface; font.pixelSize: 17; font.weight: Font.DemiBold
            elide: Text.ElideRight; width: parent.width
        }
        Item { width: 1; height: 10; visible: pellowOverview.visible }
        Text {
            id: pellowOverview
            text: root.hasSlide ? root.slide.overview : ""
            visible: text.length > 0
            color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.88)
            font.pixelSize: 16; lineHeight: 1.38
            width: parent.width; wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight
        }
        Item { width: 1; height: 14 }
        Row {
            spacing: 10
            Rectangle {
                objectName: "pellowPlay"
                visible: root.hasSlide && !root.slide.isExternal
                width: playRow.implicitWidth + 28; height: 46; radius: 8
                color: Theme.colors.primary
                Row { id: playRow; anchors.centerIn: parent; spacing: 6
                    AdaptiveIcon { name: "play_arrow"; iconColor: Theme.colors.onPrimary; size: 24 }
                    Text { text: L10n.tr("play"); color: Theme.colors.onPrimary; font.pixelSize: 17; font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
                }
                TapHandler { onTapped: root.bar.playCurrent() }
            }
            Rectangle {
                objectName: "pellowInfo"
                width: 46; height: 46; radius: 23
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.18)
                border.width: 1.5
                border.color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.7)
                AdaptiveIcon { anchors.centerIn: parent; name: "info_outline"; iconColor: Theme.colors.onSurface; size: 22 }
                TapHandler { onTapped: root.bar.openCurrent() }
            }
        }
    }
    Row {
        objectName: "pellowDots"
        visible: root.bar && root.bar.count >= 2 && !root.trailerPlaying
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.peek + 24
        Repeater {
            model: root.bar ? root.bar.count : 0
            Item {
                required property int index
                readonly property bool current: index === root.bar.currentIndex
                width: 19; height: 19
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.current ? 9 : 7; height: width; radius: width / 2
                    color: parent.current ? Theme.colors.onSurface
                                          : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.45)
                    Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
                }
            }
        }
    }
    MediaBarNavArrows {
        anchors.fill: parent; bar: root.bar
        hideLeftArrow: root.host ? root.host.navbarAtLeft : false
        nextRightInset: 44
        bottomInset: root.peek
        visible: root.bar && root.bar.count >= 2 && !root.trailerPlaying && (!root.host || root.host.showNavArrows)
    }
}
