// The frame of the sign-in screens: a diagonal gradient over the whole window and, centred a
// little above the middle, a scrolling column of at most the maximum width with the header,
// the card holding the form and the footer. While an on-screen keyboard covers `bottomInset`
// at the bottom, the column scrolls `revealTarget` (the field being edited) into view above it.
import QtQuick
import QtQuick.Shapes
import Orvane.Design

Item {
    id: scaffold
    property real maxContentWidth: 600
    property Component header: null
    property Component footer: null
    default property alias form: formColumn.data
    readonly property bool defaultTheme: Theme.themeId === "orvane"
    property real bottomInset: 0
    property Item revealTarget: null

    onRevealTargetChanged: reveal()
    onBottomInsetChanged: reveal()

    // Scrolls the least that shows the target with a margin of 16 between the top and the inset;
    // without a target the column only returns within its bounds.
    function reveal() {
        const margin = 16
        let y = flick.contentY
        if (revealTarget) {
            const top = revealTarget.mapToItem(flick.contentItem, 0, 0).y
            const bottom = top + revealTarget.height
            const shown = flick.height - bottomInset
            if (bottom + margin > y + shown)
                y = bottom + margin - shown
            if (top - margin < y)
                y = top - margin
        }
        flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
    }

    // A shape rather than a shader effect: every scene-graph backend draws it.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: scaffold.width; y2: scaffold.height
                GradientStop { position: 0; color: scaffold.defaultTheme ? "#0A0A0A" : Theme.colors.background }
                GradientStop { position: 0.5; color: scaffold.defaultTheme ? "#1A1A2E" : Theme.colors.surfaceVariant }
                GradientStop { position: 1; color: scaffold.defaultTheme ? "#16213E" : Theme.colors.surface }
            }
            startX: 0; startY: 0
            PathLine { x: scaffold.width; y: 0 }
            PathLine { x: scaffold.width; y: scaffold.height }
            PathLine { x: 0; y: scaffold.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Flickable {
        id: flick
        objectName: "loginScroll"
        anchors.fill: parent
        contentHeight: Math.max(height, content.implicitHeight + 32)
        clip: true
        // The footer's room for the keyboard grows after the keyboard opened.
        onContentHeightChanged: scaffold.reveal()
        Column {
            id: content
            width: Math.min(scaffold.width, scaffold.maxContentWidth) - 48
            x: (scaffold.width - width) / 2
            // Vertical alignment -0.6: 20 % of the free space above, 80 % below.
            y: 16 + Math.max(0, (scaffold.height - 32 - implicitHeight) * 0.2)
            spacing: 16
            Loader { width: parent.width; sourceComponent: scaffold.header; active: scaffold.header !== null }
            Rectangle {
                objectName: "card"
                width: parent.width
                height: formColumn.implicitHeight + 64
                radius: 20
                color: scaffold.defaultTheme ? "#CC111528"
                     : Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, 0.8)
                border.width: 1
                border.color: scaffold.defaultTheme ? "#33FFFFFF" : Theme.colors.onSurface
                Column {
                    id: formColumn
                    x: 32; y: 32
                    width: parent.width - 64
                    spacing: 12
                }
            }
            Loader { width: parent.width; sourceComponent: scaffold.footer; active: scaffold.footer !== null }
        }
    }
}
