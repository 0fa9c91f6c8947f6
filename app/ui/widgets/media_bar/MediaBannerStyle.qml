// The banner look: one rounded card with the slide's wide banner artwork (or its backdrop),
// darkened from the left, a line of facts and page dots (a window of at most seven); the card
// shows an accent ring and glow while focused. No hover pause.
import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Design
import Orvane.Components
import Orvane.MediaBar

Item {
    id: root
    property MediaBarSlideshow bar
    property Item host
    // Rounded clipping and glows need shaders; the software renderer draws square corners.
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property int total: bar ? bar.count : 0
    readonly property int index: total > 0 ? Math.min(bar.currentIndex, total - 1) : 0
    readonly property var slide: total > 0 ? bar.slides[index] : null
    readonly property bool useBanner: slide !== null && slide.bannerUrl.length > 0
    readonly property bool focused: host && host.activeFocus
    readonly property int dotsShown: Math.min(total, 7)
    readonly property int dotsFirst: Math.max(0, Math.min(index - Math.floor(dotsShown / 2), total - dotsShown))

    Item {
        id: frame
        objectName: "bannerCard"
        anchors { fill: parent; leftMargin: 16; rightMargin: 16; bottomMargin: 8 }
        RectangularGlow {
            anchors.fill: parent
            visible: root.focused
            glowRadius: 18; spread: 0.1; cornerRadius: 16
            color: Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 0.4)
        }
        Item {
            id: art
            anchors.fill: parent
            visible: !root.effects
            Rectangle { anchors.fill: parent; color: Theme.colors.surface }
            BoundedNetworkImage {
                anchors.fill: parent
                visible: root.useBanner
                url: root.useBanner ? root.slide.bannerUrl : ""
                // Without shaders the cover layer is dimmed instead of blurred.
                blurSigma: root.effects ? 24 : 0
                opacity: root.effects ? 1 : 0.35
                explicitDecodeWidth: 640
            }
            BoundedNetworkImage {
                objectName: "bannerArt"
                anchors.fill: parent
                url: root.slide ? (root.useBanner ? root.slide.bannerUrl : root.slide.backdropUrl) : ""
                fillMode: root.useBanner ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                explicitDecodeWidth: 1280
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "#E6000000" }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }
        }
        Rectangle { id: mask; anchors.fill: parent; radius: 14; visible: false }
        OpacityMask { anchors.fill: parent; visible: root.effects; source: art; maskSource: mask }
        Rectangle {
            objectName: "focusRing"
            readonly property real ringAlpha: border.color.a
            anchors.fill: parent; radius: 16; color: "transparent"
            border.width: 2.5
            border.color: root.focused ? Theme.colors.accent : "transparent"
            Behavior on border.color { ColorAnimation { duration: 180 } }
        }
        Column {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 20; rightMargin: 20; bottomMargin: 16 }
            spacing: 6
            MediaBarLogo {
                visible: !root.useBanner
                width: 240; height: 56
                verticalAlignment: Image.AlignVCenter
                logoUrl: root.slide ? root.slide.logoUrl : ""
                title: root.slide ? root.slide.name : ""
                titleSize: 28
            }
            Text {
                objectName: "bannerFacts"
                width: parent.width
                text: root.slide ? [root.slide.productionYear, root.slide.runtime, root.slide.officialRating].filter(t => t.length > 0).join("  ·  ") : ""
                visible: text.length > 0
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.75)
                font.pixelSize: 14; font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        Row {
            objectName: "bannerDots"
            visible: root.total >= 2
            anchors { top: parent.top; right: parent.right; topMargin: 12; rightMargin: 16 }
            Repeater {
                model: root.dotsShown
                Rectangle {
                    required property int index
                    readonly property bool current: root.dotsFirst + index === root.index
                    width: current ? 16 : 6; height: 6; radius: 3
                    x: 2
                    color: current ? Theme.colors.onSurface : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.4)
                    Behavior on width { NumberAnimation { duration: 250 } }
                }
            }
            spacing: 4
        }
        TapHandler { onTapped: root.bar.openCurrent() }
    }
}
