// The zembla look: one slide at a time as a rounded card inset from the edges, the artwork
// filling it, the logo or title at the top left and short position bars at the top right. While
// the bar is focused or hovered the card lifts (shadow, accent ring, slight scale).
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
    readonly property bool lifted: (host && host.activeFocus) || (bar && bar.hovered)
    readonly property var slide: bar ? bar.currentSlide : ({})
    readonly property bool hasSlide: slide && slide.id !== undefined

    Item {
        id: card
        objectName: "zemblaCard"
        anchors { fill: parent; leftMargin: 32; rightMargin: 32; topMargin: 32; bottomMargin: 32 + (root.host ? root.host.rowPeekExtent : 0) }
        scale: root.lifted ? 1.006 : 1.0
        Behavior on scale { NumberAnimation { duration: 220 } }
        RectangularGlow {
            anchors.fill: parent
            visible: root.lifted
            glowRadius: 18; spread: 0.1; cornerRadius: 24
            color: Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 0.4)
        }
        Item {
            id: content
            anchors.fill: parent
            clip: true
            visible: !root.effects
            Rectangle { anchors.fill: parent; color: Theme.colors.background }
            MediaBarBackdrop {
                id: zemblaBackdrop
                objectName: "zemblaBackdrop"
                anchors.fill: parent
                // The depth move while lifted: a quick push-in, then a slow drift back.
                transformOrigin: Item.Center
                SequentialAnimation {
                    id: depth
                    NumberAnimation { target: zemblaBackdrop; property: "scale"; to: 1.012; duration: 320; easing.type: Easing.OutCubic }
                    NumberAnimation { target: zemblaBackdrop; property: "scale"; to: 1.0; duration: 8000; easing.type: Easing.InOutSine }
                }
                Connections {
                    target: root
                    function onLiftedChanged() {
                        depth.stop()
                        if (root.lifted) depth.start(); else zemblaBackdrop.scale = 1.0
                    }
                }
                Connections {
                    target: root.bar
                    function onCurrentIndexChanged() { if (root.lifted) depth.restart() }
                }
                url: root.hasSlide ? root.slide.backdropUrl : ""
                decodeWidth: root.bar ? root.bar.backdropDecodeWidth : 1280
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 0.45; color: "transparent" }
                }
            }
        }
        Rectangle { id: cardMask; anchors.fill: parent; radius: 24; visible: false }
        OpacityMask { anchors.fill: parent; visible: root.effects; source: content; maskSource: cardMask }
        Rectangle {
            anchors.fill: parent; radius: 24; color: "transparent"
            border.width: root.lifted ? 3 : 0
            border.color: Theme.colors.accent
        }
        MediaBarLogo {
            anchors { left: parent.left; top: parent.top; margins: 32 }
            width: parent.width * 0.3; height: parent.height * 0.22
            verticalAlignment: Image.AlignTop
            logoUrl: root.hasSlide ? root.slide.logoUrl : ""
            title: root.hasSlide ? root.slide.name : ""
        }
        Row {
            objectName: "zemblaIndicators"
            visible: root.bar && root.bar.count >= 2
            anchors { right: parent.right; top: parent.top; margins: 32 }
            spacing: 6
            Repeater {
                model: root.bar ? root.bar.count : 0
                Rectangle {
                    required property int index
                    width: 22; height: 4; radius: 2
                    color: index === root.bar.currentIndex ? "white" : Qt.rgba(1, 1, 1, 0.35)
                }
            }
        }
        TapHandler { onTapped: root.bar.openCurrent(); onLongPressed: root.bar.playCurrent() }
    }
}
