// The gallery look: up to five slides side by side as tall panels; the active one is wide and
// carries a detail card, the others are narrow strips with a vertical title. Tapping a strip
// makes it active.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.MediaBar

Item {
    id: root
    property MediaBarSlideshow bar
    property Item host
    readonly property int total: bar ? bar.count : 0
    readonly property int index: total > 0 ? Math.min(bar.currentIndex, total - 1) : 0
    readonly property int shown: Math.min(total, 5)
    readonly property int first: Math.max(0, Math.min(index - Math.floor(shown / 2), total - shown))
    readonly property real panelHeight: height - (host ? host.rowPeekExtent : 0) - 24
    readonly property real gap: 10
    readonly property real stripWidth: 110
    readonly property real activeWidth: width - 2 * (host ? host.leftInset : 48) - (shown - 1) * (stripWidth + gap)

    Row {
        x: root.host ? root.host.leftInset : 48
        y: 12
        spacing: root.gap
        Repeater {
            model: root.shown
            Item {
                id: panel
                required property int index
                readonly property int slideIndex: root.first + index
                readonly property var slide: root.bar.slides[slideIndex]
                readonly property bool active: slideIndex === root.index
                width: active ? root.activeWidth : root.stripWidth
                height: root.panelHeight
                Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                Rectangle { anchors.fill: parent; radius: 16; color: Theme.colors.surface }
                BoundedNetworkImage {
                    id: art
                    anchors.fill: parent
                    url: panel.slide ? panel.slide.backdropUrl : ""
                    explicitDecodeWidth: root.bar.backdropDecodeWidth
                }
                Rectangle {
                    anchors.fill: parent; radius: 16
                    color: panel.active ? "transparent" : Qt.rgba(0, 0, 0, 0.45)
                    border.width: panel.active ? 2 : 0
                    border.color: Theme.colors.accent
                    gradient: panel.active ? shade : null
                }
                Text {
                    visible: !panel.active
                    anchors.centerIn: parent
                    rotation: -90
                    width: panel.height - 32
                    horizontalAlignment: Text.AlignHCenter
                    text: panel.slide ? panel.slide.name : ""
                    elide: Text.ElideRight
                    color: "white"; font.pixelSize: 20; font.weight: Font.Bold
                }
                Column {
                    objectName: panel.active ? "galleryCard" : ""
                    visible: panel.active
                    anchors { left: parent.left; bottom: parent.bottom; margins: 28 }
                    width: Math.min(parent.width * 0.5, 620)
                    spacing: 10
                    MediaBarLogo {
                        width: parent.width * 0.8; height: 110
                        logoUrl: panel.slide ? panel.slide.logoUrl : ""
                        title: panel.slide ? panel.slide.name : ""
                    }
                    Text { text: panel.slide ? panel.slide.details : ""; color: "#DDDDDD"; font.pixelSize: 17; font.weight: Font.DemiBold }
                    Text {
                        width: parent.width
                        text: panel.slide ? panel.slide.overview : ""
                        color: "#BBBBBB"; font.pixelSize: 15; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
                    }
                }
                TapHandler { onTapped: panel.active ? root.bar.openCurrent() : root.bar.goToPage(panel.slideIndex) }
            }
        }
    }
    Gradient {
        id: shade
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.8) }
        GradientStop { position: 0.6; color: "transparent" }
    }
}
