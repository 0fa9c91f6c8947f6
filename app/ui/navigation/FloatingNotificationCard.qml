// A floating notification: a small card at the top right that slides in from a fifth of its width
// and fades in; it goes away by itself (the C++ side times it) or right after a tap.
import QtQuick

Item {
    id: cardItem
    property var card: ({})
    signal tapped()
    signal closeRequested()
    objectName: "notificationCard"
    height: content.implicitHeight + 24
    readonly property bool leaving: card.leaving === true
    opacity: leaving ? 0 : 1
    transform: Translate { x: cardItem.leaving ? cardItem.width * 0.2 : 0 }

    Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(0.102, 0.122, 0.161, 0.96)
        border.color: Qt.rgba(0.31, 0.76, 0.97, 0.45)
        border.width: 1
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 12

        Text {
            text: cardItem.card.icon || "notifications_active"
            font.family: "Material Icons"
            font.pixelSize: 24
            color: "#4FC3F7"
        }

        Column {
            width: parent.width - 36
            spacing: 2
            Text {
                width: parent.width
                visible: (cardItem.card.title || "").length > 0
                text: cardItem.card.title || ""
                textFormat: Text.PlainText
                color: "#E8EAED"
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                visible: (cardItem.card.body || "").length > 0
                text: cardItem.card.body || ""
                textFormat: Text.PlainText
                color: "#B3B8BF"
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: cardItem.card.tappable === true
        onClicked: cardItem.tapped()
    }
}
