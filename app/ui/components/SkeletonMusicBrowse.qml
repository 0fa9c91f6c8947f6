// The music library's front page while it loads: the hero card, a chip strip (phone and TV
// layouts), and three sections of album placeholders. It never scrolls.
import QtQuick
import Orvane.Components

SkeletonShimmer {
    id: page
    readonly property var sizes: Kit.musicBrowseSizes()
    clip: true

    Column {
        y: 24
        width: page.width
        Item {
            width: parent.width
            height: page.sizes.heroHeight + page.sizes.heroTop + page.sizes.heroBottom
            Rectangle {
                objectName: "musicHero"
                x: page.sizes.sideInset; y: page.sizes.heroTop
                width: parent.width - 2 * page.sizes.sideInset
                height: page.sizes.heroHeight
                radius: 12
                color: Qt.rgba(1, 1, 1, 15 / 255)
                Row {
                    x: 16; y: 16
                    spacing: 20
                    SkeletonBox { boxWidth: page.sizes.heroHeight - 32; boxHeight: page.sizes.heroHeight - 32; radius: 8 }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        SkeletonBox { boxWidth: 220; boxHeight: 22; radius: 4 }
                        Item { width: 1; height: 10 }
                        SkeletonBox { boxWidth: 140; boxHeight: 14; radius: 4 }
                        Item { width: 1; height: 8 }
                        SkeletonBox { boxWidth: 80; boxHeight: 12; radius: 4 }
                    }
                }
            }
        }
        Item {
            objectName: "musicChips"
            visible: page.sizes.chipStrip
            width: parent.width
            height: visible ? 56 : 0
            Row {
                x: page.sizes.sideInset; y: 6
                spacing: 10
                Repeater { model: 5; SkeletonBox { boxWidth: 96; boxHeight: 38; radius: 20 } }
            }
        }
        Repeater {
            model: 3
            Column {
                required property int index
                width: page.width
                Item {
                    width: parent.width; height: 16 + 18 + 8
                    SkeletonBox { x: page.sizes.sideInset; y: 16; boxWidth: 140 + 20 * index; boxHeight: 18; radius: 4 }
                }
                Item {
                    width: parent.width
                    height: page.sizes.albumCard + 72 + 6 + 12
                    Row {
                        x: page.sizes.sideInset; y: 6
                        spacing: 12
                        Repeater {
                            model: 8
                            Column {
                                SkeletonBox { boxWidth: page.sizes.albumCard; boxHeight: page.sizes.albumCard; radius: 8 }
                                Item { width: 1; height: 8 }
                                SkeletonBox { boxWidth: 0.75 * page.sizes.albumCard; boxHeight: 14; radius: 4 }
                                Item { width: 1; height: 6 }
                                SkeletonBox { boxWidth: 0.5 * page.sizes.albumCard; boxHeight: 11; radius: 4 }
                            }
                        }
                    }
                }
            }
        }
    }
}
