// A user or critic review: the author with an avatar, a line of rating and date, and four lines
// of the review's plain text. Selecting it asks for the full review (`opened`). 176 high; 320
// wide by default (260 on the phone layout). It does not grow when focused.
import QtQuick
import Orvane.Design
import Orvane.Components

FocusScope {
    id: card
    // author, avatarUrl, content, createdAt, rating, url
    property var review: ({})
    property bool focused: activeFocus
    readonly property string meta: Kit.reviewMeta(review.rating, review.createdAt)

    signal opened(var review)
    signal focusGained()

    width: Kit.layout === "phone" ? 260 : 320
    height: 176
    activeFocusOnTab: true
    Accessible.name: review.author || ""
    onActiveFocusChanged: if (activeFocus) card.focusGained()
    Keys.onReturnPressed: card.opened(card.review)
    Keys.onEnterPressed: card.opened(card.review)
    TapHandler { onTapped: card.opened(card.review) }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: Theme.radius(12)
        color: Kit.withAlpha(Theme.colors.onSurface, 0.06)

        Row {
            id: header
            x: 14; y: 14
            width: parent.width - 28
            spacing: 10
            Rectangle {
                width: 36; height: 36
                radius: 18
                color: Kit.withAlpha(Theme.colors.accent, 0.35)
                clip: true
                Text {
                    anchors.centerIn: parent
                    text: Kit.reviewAvatarLetter(card.review.author || "")
                    textFormat: Text.PlainText
                    color: Theme.colors.onSurface
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                BoundedNetworkImage {
                    anchors.fill: parent
                    visible: url.length > 0
                    url: card.review.avatarUrl || ""
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: header.width - 46
                Text {
                    objectName: "reviewAuthor"
                    width: parent.width
                    text: card.review.author || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.text.titleSmall.size
                    font.weight: Font.DemiBold
                    color: Theme.colors.onSurface
                }
                Text {
                    objectName: "reviewMeta"
                    visible: card.meta.length > 0
                    width: parent.width
                    text: card.meta
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.text.bodySmall.size
                    color: Kit.withAlpha(Theme.colors.onSurface, 0.66)
                }
            }
        }

        Text {
            objectName: "reviewPreview"
            x: 14
            y: header.y + header.height + 10
            width: parent.width - 28
            height: parent.height - y - 14
            text: Kit.stripMarkdown(card.review.content || "")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 4
            lineHeight: 1.35
            font.pixelSize: Theme.text.bodySmall.size
            color: Kit.withAlpha(Theme.colors.onSurface, 0.8)
        }
    }

    // The focus look (the TV focus system's wrapper takes this over): a ring at radius 12.
    Rectangle {
        objectName: "reviewFocusRing"
        anchors.fill: parent
        anchors.margins: -3
        visible: card.focused
        color: "transparent"
        radius: 15
        border.width: 3
        border.color: Theme.colors.primary
    }
}
