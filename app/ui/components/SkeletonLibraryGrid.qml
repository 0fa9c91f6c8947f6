// A library while it loads: a grid of cards sized like the real grid, a horizontal strip, or a
// song list (the song list wins over the strip, which wins over the grid). It never scrolls.
import QtQuick
import Orvane.Components

SkeletonShimmer {
    id: grid
    // The screen passes its navigation bar side inset (120 with the bar on the left, else 40),
    // and either a fixed card width or its poster size setting.
    property real sideInset: 40
    property real fixedCardWidth: -1
    property string posterSize: "medium"
    readonly property real cardWidth: Kit.skeletonCardWidth(fixedCardWidth, posterSize, aspectRatio)
    property real aspectRatio: 2 / 3
    property int cardCount: 20
    property bool songList: false
    property bool horizontal: false

    readonly property var layout: Kit.libraryGridLayout(width, sideInset, cardWidth, aspectRatio)
    clip: true

    Grid {
        objectName: "skeletonGrid"
        visible: !grid.songList && !grid.horizontal
        x: grid.sideInset; y: 16
        columns: grid.layout.columns
        spacing: 16
        Repeater {
            model: parent.visible ? grid.cardCount : 0
            Column {
                width: grid.layout.columnWidth
                height: grid.layout.cellHeight
                SkeletonBox { boxWidth: parent.width; boxHeight: parent.height - 38; radius: 10 }
                Item { width: 1; height: 8 }
                SkeletonBox { boxWidth: 0.75 * parent.width; boxHeight: 14; radius: 4 }
                Item { width: 1; height: 4 }
                SkeletonBox { boxWidth: 0.45 * parent.width; boxHeight: 12; radius: 4 }
            }
        }
    }

    Row {
        visible: !grid.songList && grid.horizontal
        x: grid.sideInset; y: 16
        spacing: 16
        Repeater {
            model: parent.visible ? 10 : 0
            Column {
                SkeletonBox { boxWidth: grid.cardWidth; boxHeight: grid.cardWidth / grid.aspectRatio; radius: 10 }
                Item { width: 1; height: 8 }
                SkeletonBox { boxWidth: 0.75 * grid.cardWidth; boxHeight: 14; radius: 4 }
                Item { width: 1; height: 4 }
                SkeletonBox { boxWidth: 0.45 * grid.cardWidth; boxHeight: 12; radius: 4 }
            }
        }
    }

    Column {
        visible: grid.songList
        x: grid.sideInset; y: 8
        width: grid.width - 2 * grid.sideInset
        Repeater {
            model: parent.visible ? 14 : 0
            Item {
                width: parent.width
                height: 44 + 12
                SkeletonBox { x: 0; y: 6; boxWidth: 44; boxHeight: 44; radius: 6 }
                Column {
                    x: 60; y: 6 + (44 - height) / 2
                    spacing: 6
                    SkeletonBox { boxWidth: 220; boxHeight: 14; radius: 4 }
                    SkeletonBox { boxWidth: 140; boxHeight: 12; radius: 4 }
                }
                SkeletonBox { anchors.right: parent.right; y: 6 + 16; boxWidth: 50; boxHeight: 12; radius: 4 }
            }
        }
    }
}
