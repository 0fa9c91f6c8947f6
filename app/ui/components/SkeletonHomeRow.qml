// A home row while it loads: card-count placeholders (image box, title line and, for the
// modern style, a second line) in a row that never scrolls.
import QtQuick
import Orvane.Components

SkeletonShimmer {
    id: row
    property real cardWidth: 150
    property real cardImageHeight: 225
    property real spacing: 16
    property real leadingInset: 40
    property bool modern: false
    property int cardCount: 8

    implicitHeight: cardImageHeight + 8 + 14 + (modern ? 6 + 11 : 0)
    clip: true

    Row {
        x: row.leadingInset
        spacing: row.spacing
        Repeater {
            model: row.cardCount
            Column {
                width: row.cardWidth
                SkeletonBox { boxWidth: row.cardWidth; boxHeight: row.cardImageHeight; radius: row.modern ? 12 : 8 }
                Item { width: 1; height: 8 }
                SkeletonBox { boxWidth: 0.75 * row.cardWidth; boxHeight: 14; radius: 4 }
                Item { width: 1; height: 6; visible: row.modern }
                SkeletonBox { visible: row.modern; boxWidth: 0.5 * row.cardWidth; boxHeight: 11; radius: 4 }
            }
        }
    }
}
