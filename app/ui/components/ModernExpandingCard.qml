// A card of a modern row with its details below it once it is open. The row either animates the
// opening itself and hands the card's openness (0 closed .. 1 open; the details fade in over its
// last part and slide up 6 px), or leaves openness at -1, and then the change of height is
// animated here over the card transition time.
//
//   ModernExpandingCard {
//       cardHeight: 240; openness: glide.openness(index)
//       details: open ? detailsComponent : null
//       MediaCard { ... }
//   }
import QtQuick
import Orvane.Components

Item {
    id: root

    default property alias card: cardSlot.data
    property real cardHeight: 0
    property real openness: -1
    property Component details: null
    property int transitionMs: 180
    readonly property bool detailsShown: details !== null
    readonly property real detailsOpacity: openness < 0 ? 1 : Kit.modernDetailsOpacity(openness)
    readonly property Item detailsItem: detailsLoader.item

    implicitHeight: cardSlot.height + (detailsShown ? 4 + detailsLoader.height : 0)
    Behavior on implicitHeight {
        enabled: root.openness < 0 && root.transitionMs > 0
        NumberAnimation { duration: root.transitionMs; easing.type: Easing.InOutCubic }
    }

    Item {
        id: cardSlot
        width: root.width
        height: root.cardHeight
    }

    Loader {
        id: detailsLoader
        objectName: "modernDetails"
        x: 0
        y: cardSlot.height + 4 + (1 - root.detailsOpacity) * 6
        active: root.detailsShown
        sourceComponent: root.details
        opacity: root.detailsOpacity
        visible: opacity > 0
    }
}
