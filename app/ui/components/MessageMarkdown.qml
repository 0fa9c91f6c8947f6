// A server message or review body rendered as markdown in the app's typography. Blocks come
// from Kit.markdownBlocks (parsed in C++, inline markup written there from the parsed text), so
// HTML in the text shows as text and images show nothing. Only web links react to a tap:
// `linkActivated(title, url)` lets the screen open them (showQrOrLaunch on TV).
import QtQuick
import Orvane.Design
import Orvane.Components

Column {
    id: md
    property string text
    readonly property var blocks: Kit.markdownBlocks(text, Theme.colors.onSurface, Theme.colors.accent)
    readonly property color bodyColour: Kit.withAlpha(Theme.colors.onSurface, 0.75)

    signal linkActivated(string title, string url)

    spacing: 6

    function open(link, label) {
        if (!Kit.isWebLink(link))
            return
        md.linkActivated(label.length > 0 ? label : link, link)
    }

    Repeater {
        model: md.blocks
        Item {
            id: block
            required property var modelData
            readonly property string kind: modelData.kind
            width: md.width
            implicitHeight: kind === "code" ? codeText.implicitHeight + 16 : body.implicitHeight
            height: implicitHeight

            Rectangle {
                visible: block.kind === "code"
                anchors.fill: parent
                radius: Theme.radius(6)
                color: Kit.withAlpha(Theme.colors.onSurface, 0.07)
                Text {
                    id: codeText
                    x: 8; y: 8
                    width: parent.width - 16
                    text: block.kind === "code" ? block.modelData.html : ""
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: Kit.withAlpha(Theme.colors.onSurface, 0.75)
                }
            }

            Rectangle {
                visible: block.kind === "quote"
                width: 3
                height: parent.height
                color: Kit.withAlpha(Theme.colors.onSurface, 0.25)
            }

            Text {
                id: markerText
                visible: block.kind === "listItem"
                x: (block.modelData.level - 1) * 16
                text: block.modelData.marker
                textFormat: Text.PlainText
                font.pixelSize: 13
                lineHeight: 1.35
                color: md.bodyColour
            }

            Text {
                id: body
                visible: block.kind !== "code"
                objectName: "markdownBlock"
                x: block.kind === "quote" ? 10
                   : block.kind === "listItem" ? markerText.x + Math.max(16, markerText.implicitWidth + 6) : 0
                width: parent.width - x
                text: block.kind !== "code" ? block.modelData.html : ""
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                lineHeight: block.kind === "heading" ? 1.0 : 1.35
                font.pixelSize: block.kind !== "heading" ? 13 : block.modelData.level === 1 ? 17 : block.modelData.level === 2 ? 15 : 14
                font.weight: block.kind !== "heading" ? Font.Normal : block.modelData.level <= 2 ? Font.Bold : Font.DemiBold
                color: block.kind === "heading" ? Theme.colors.onSurface : md.bodyColour
                onLinkActivated: (link) => md.open(link, (block.modelData.links || {})[link] || "")
                HoverHandler { cursorShape: body.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }
    }
}
