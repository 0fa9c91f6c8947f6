// The previous and next arrows at the bar's edges (swapped in a right-to-left layout); the
// previous one is inert on the first slide, the next one wraps.
import QtQuick
import Orvane.MediaBar

Item {
    id: root
    property MediaBarState bar
    property real bottomInset: 0
    property real nextRightInset: 0
    property bool hideLeftArrow: false

    MediaBarNavArrow {
        objectName: "previousArrow"
        visible: !root.hideLeftArrow
        icon: "chevron_left"
        enabledAction: root.bar && root.bar.currentIndex >= 1
        x: 0
        y: (root.height - root.bottomInset - height) / 2
        onTapped: root.bar.previous()
    }
    MediaBarNavArrow {
        objectName: "nextArrow"
        icon: "chevron_right"
        x: root.width - width - root.nextRightInset
        y: (root.height - root.bottomInset - height) / 2
        onTapped: root.bar.next()
    }
}
