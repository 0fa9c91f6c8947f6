// The previous and next arrows at the bar's edges (swapped in a right-to-left layout); the
// previous one is inert on the first slide, the next one wraps.
import QtQuick
import Orvane.MediaBar

Item {
    id: root
    property MediaBarSlideshow bar
    property real bottomInset: 0
    property real nextRightInset: 0
    property bool hideLeftArrow: false
    readonly property bool rtl: bar && bar.rightToLeft
    readonly property real leftX: 0
    readonly property real rightX: width - 64 - nextRightInset

    MediaBarNavArrow {
        objectName: "previousArrow"
        // The previous arrow sits on the leading edge: hidden there when the sidebar is on the left.
        visible: root.rtl || !root.hideLeftArrow
        icon: root.rtl ? "chevron_right" : "chevron_left"
        enabledAction: root.bar && root.bar.currentIndex >= 1
        x: root.rtl ? root.rightX : root.leftX
        y: (root.height - root.bottomInset - height) / 2
        onTapped: root.bar.previous()
    }
    MediaBarNavArrow {
        objectName: "nextArrow"
        visible: !root.rtl || !root.hideLeftArrow
        icon: root.rtl ? "chevron_left" : "chevron_right"
        x: root.rtl ? root.leftX : root.rightX
        y: (root.height - root.bottomInset - height) / 2
        onTapped: root.bar.next()
    }
}
