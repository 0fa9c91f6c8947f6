// The pellow look: a full-bleed backdrop slowly zooming over the interval under the overlay
// tint, the logo centred on the left half, a metadata row, the overview, Play and Info
// buttons and a row of dots.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.L10n
import Orvane.MediaBar

Item {
    id: root
    property MediaBarState bar
    property Item host
    property color overlayColor: "#808080"
    property real overlayOpacity: 0.5
    readonly property var slide: bar ? bar.currentSlide : ({})
    readonly property bool hasSlide: slide && slide.id !== undefined

    TapHandler { onTapped: root.bar.openCurrent(); onLongPressed: root.bar.playCurrent() }

    MediaBarBackdrop {
        anchors.fill: parent
        url: root.hasSlide ? root.slide.backdropUrl : ""
        decodeWidth: root.bar ? root.bar.backdropDecodeWidth : 1280
        kenBurnsMs: root.bar ? root.bar.intervalMs : 0
    }
    Rectangle { anchors.fill: parent; color: root.overlayColor; opacity: root.overlayOpacity * 0.6 }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.75) }
            GradientStop { position: 0.6; color: "transparent" }
        }
    }
    Column {
        objectName: "pellowContent"
        visible: root.hasSlide
        x: root.host ? root.host.leftInset : 48
        width: parent.width * 0.45
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -(root.host ? root.host.rowPeekExtent : 0) / 2
        spacing: 14
        MediaBarLogo {
            width: parent.width * 0.8; height: root.height * 0.22
            logoUrl: root.hasSlide ? root.slide.logoUrl : ""
            title: root.hasSlide ? root.slide.name : ""
            titleSize: 48
        }
        Text {
            objectName: "metadataRow"
            text: root.hasSlide ? root.slide.details : ""
            color: "white"; font.pixelSize: 18; font.weight: Font.DemiBold
            elide: Text.ElideRight; width: parent.width
        }
        Text {
            text: root.hasSlide ? root.slide.overview : ""
            visible: text.length > 0 && !(root.bar && root.bar.trailerPlaying)
            color: Qt.rgba(1, 1, 1, 0.85); font.pixelSize: 16; lineHeight: 1.3
            width: parent.width; wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight
        }
        Row {
            spacing: 12
            Rectangle {
                width: playRow.implicitWidth + 32; height: 44; radius: 22; color: "white"
                Row { id: playRow; anchors.centerIn: parent; spacing: 6
                    AdaptiveIcon { name: "play_arrow"; iconColor: "black"; size: 22 }
                    Text { text: L10n.tr("play"); color: "black"; font.pixelSize: 16; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
                }
                TapHandler { onTapped: root.bar.playCurrent() }
            }
            Rectangle {
                width: infoRow.implicitWidth + 32; height: 44; radius: 22; color: Qt.rgba(1, 1, 1, 0.2)
                border.color: Qt.rgba(1, 1, 1, 0.5)
                Row { id: infoRow; anchors.centerIn: parent; spacing: 6
                    AdaptiveIcon { name: "info_outline"; iconColor: "white"; size: 22 }
                    Text { text: L10n.tr("details"); color: "white"; font.pixelSize: 16; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
                }
                TapHandler { onTapped: root.bar.openCurrent() }
            }
        }
    }
    Row {
        objectName: "pellowDots"
        visible: root.bar && root.bar.count >= 2
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: (root.host ? root.host.rowPeekExtent : 0) + 16
        spacing: 8
        Repeater {
            model: root.bar ? root.bar.count : 0
            Rectangle {
                required property int index
                width: index === root.bar.currentIndex ? 24 : 8; height: 8; radius: 4
                color: index === root.bar.currentIndex ? "white" : Qt.rgba(1, 1, 1, 0.4)
                Behavior on width { NumberAnimation { duration: 250 } }
            }
        }
    }
    MediaBarNavArrows {
        anchors.fill: parent; bar: root.bar
        bottomInset: root.host ? root.host.rowPeekExtent : 0
        visible: root.bar && root.bar.count >= 2 && (!root.host || root.host.showNavArrows)
    }
}
