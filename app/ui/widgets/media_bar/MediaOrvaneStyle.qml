// The default look: the backdrop on the right 70 % fading into the page to the left and the
// bottom; on the left the NEW badge and type, the logo or title, the details line, the
// overview and one progress segment per slide (the current one filling over the interval).
import QtQuick
import Orvane.Design
import Orvane.L10n
import Orvane.MediaBar

Item {
    id: root
    property MediaBarSlideshow bar
    property Item host
    readonly property real s: width / 1920
    readonly property var slide: bar ? bar.currentSlide : ({})
    readonly property bool hasSlide: slide && slide.id !== undefined
    readonly property real peek: host ? host.rowPeekExtent : 0
    readonly property bool trailerPlaying: bar && bar.trailerPlaying

    TapHandler {
        onTapped: root.bar.openCurrent()
        onLongPressed: root.bar.playCurrent()
    }

    // Backdrop region, top right, masked to fade toward the left and the bottom.
    Item {
        id: backdropRegion
        anchors { top: parent.top; right: parent.right }
        width: parent.width * 0.7
        height: parent.height - root.peek
        clip: true
        MediaBarBackdrop {
            id: backdrop
            objectName: "backdrop"
            anchors.fill: parent
            url: root.hasSlide ? root.slide.backdropUrl : ""
            decodeWidth: root.bar ? root.bar.backdropDecodeWidth : 1280
        }
        // The edge fades: over the page colour a shade toward the left and the bottom edge looks
        // the same as masking the image, and needs no shader.
        Rectangle {
            objectName: "leftFade"
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.colors.background }
                GradientStop { position: 0.10; color: Theme.colors.background }
                GradientStop { position: 0.34; color: Qt.rgba(Theme.colors.background.r, Theme.colors.background.g, Theme.colors.background.b, 0.5) }
                GradientStop { position: 0.62; color: Qt.rgba(Theme.colors.background.r, Theme.colors.background.g, Theme.colors.background.b, 0) }
            }
        }
        Rectangle {
            objectName: "bottomFade"
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 1.0; color: Theme.colors.background }
                GradientStop { position: 0.94; color: Theme.colors.background }
                GradientStop { position: 0.70; color: Qt.rgba(Theme.colors.background.r, Theme.colors.background.g, Theme.colors.background.b, 0.5) }
                GradientStop { position: 0.45; color: Qt.rgba(Theme.colors.background.r, Theme.colors.background.g, Theme.colors.background.b, 0) }
            }
        }
        // The preview player's trailer layer goes here (drawn over the backdrop).
        Loader {
            anchors.fill: parent
            sourceComponent: root.host ? root.host.trailerLayer : null
        }
    }

    Column {
        id: content
        objectName: "content"
        visible: root.hasSlide
        x: root.host ? root.host.leftInset : 48 * root.s
        width: 820 * root.s
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.peek + 70 * root.s

        Row {
            objectName: "badgeRow"
            // Only with something in it: an empty row would leave its spacing as a blank band.
            visible: !root.trailerPlaying && root.hasSlide
                     && (root.slide.isNew === true || (root.slide.typeLabelKey || "").length > 0)
            spacing: 0
            bottomPadding: 18 * root.s
            Rectangle {
                objectName: "newBadge"
                visible: root.hasSlide && root.slide.isNew === true
                color: "#E71414"
                radius: 6 * root.s
                width: newText.implicitWidth + 16 * root.s
                height: newText.implicitHeight + 6 * root.s
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: newText
                    anchors.centerIn: parent
                    text: L10n.tr("tarselMediaBarNew")
                    color: "white"
                    font.pixelSize: 18 * root.s
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 1.4 * root.s
                }
            }
            Item { width: 14 * root.s; height: 1; visible: root.hasSlide && root.slide.isNew === true }
            Text {
                objectName: "typeLabel"
                text: root.hasSlide && (root.slide.typeLabelKey || "").length > 0 ? L10n.tr(root.slide.typeLabelKey) : ""
                color: "#C4C4CA"
                font.pixelSize: 22 * root.s
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MediaBarLogo {
            width: 620 * root.s
            height: (root.trailerPlaying ? 150 : 200) * root.s
            logoUrl: root.hasSlide ? root.slide.logoUrl : ""
            title: root.hasSlide ? root.slide.name : ""
            titleSize: 96 * root.s
            titleLineHeight: 1.0
            titleColor: "white"
        }
        Item { width: 1; height: 20 * root.s; visible: details.visible }
        Text {
            id: details
            objectName: "details"
            visible: text.length > 0
            width: parent.width
            text: root.hasSlide ? root.slide.details : ""
            color: "#C4C4CA"
            font.pixelSize: 26 * root.s
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { width: 1; height: 18 * root.s; visible: overview.visible }
        Text {
            id: overview
            objectName: "overview"
            visible: !root.trailerPlaying && text.length > 0
            width: 780 * root.s
            text: root.hasSlide ? root.slide.overview : ""
            color: "#A8A8B0"
            font.pixelSize: 25 * root.s
            lineHeight: 1.45
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Item { width: 1; height: 34 * root.s; visible: progress.visible }
        Row {
            id: progress
            objectName: "progress"
            visible: root.bar && root.bar.count >= 2
            spacing: 8 * root.s
            Repeater {
                model: root.bar ? root.bar.count : 0
                Rectangle {
                    required property int index
                    readonly property bool current: index === root.bar.currentIndex
                    width: (current ? 64 : 20) * root.s
                    height: 6 * root.s
                    radius: 3 * root.s
                    color: "#47FFFFFF"
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        id: fillBar
                        objectName: parent.current ? "progressFill" : ""
                        visible: parent.current
                        height: parent.height
                        radius: parent.radius
                        color: "#E71414"
                        property real fraction: 1
                        width: parent.width * fraction
                        NumberAnimation on fraction {
                            id: fill
                            running: false
                            from: 0; to: 1
                            duration: root.bar.intervalMs
                        }
                        function restart() {
                            fill.stop()
                            if (root.bar.progressRunning) fill.restart(); else fraction = 1
                        }
                        Connections {
                            target: root.bar
                            function onCurrentIndexChanged() { fillBar.restart() }
                            function onProgressRunningChanged() { fillBar.restart() }
                        }
                        Component.onCompleted: restart()
                    }
                }
            }
            Text {
                objectName: "counter"
                text: root.bar ? (root.bar.currentIndex + 1) + " / " + root.bar.count : ""
                color: "#8A8A92"
                font.pixelSize: 20 * root.s
                leftPadding: 6 * root.s - progress.spacing
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    MediaBarNavArrows {
        hideLeftArrow: root.host ? root.host.navbarAtLeft : false
        anchors.fill: parent
        bar: root.bar
        bottomInset: root.peek
        visible: root.bar && root.bar.count >= 2 && (!root.host || root.host.showNavArrows)
    }
}
