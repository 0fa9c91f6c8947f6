// The bookshelf look: the current slide stands on a wooden shelf as a book seen from the front
// (its poster), its neighbours as numbered spines with their titles; hovering or tapping a
// spine makes it current; the shelf does not wrap.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.MediaBar

Item {
    id: root
    property MediaBarSlideshow bar
    property Item host
    readonly property real shelfHeight: height - (host ? host.rowPeekExtent : 0)
    readonly property real bookHeight: shelfHeight * 0.84 * 0.72
    readonly property real spineWidth: Math.max(44, bookHeight * 0.2)
    readonly property int visibleSpines: Math.max(1, Math.floor((width * 0.8 - bookHeight * 0.7) / (2 * (spineWidth + 6))))

    // Back wall and shelf board.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: root.shelfHeight
        gradient: Gradient {
            GradientStop { position: 0; color: "#2b1a10" }
            GradientStop { position: 1; color: "#4a2e1a" }
        }
    }
    Rectangle {
        id: board
        objectName: "shelfBoard"
        anchors { left: parent.left; right: parent.right }
        y: root.shelfHeight * 0.86
        height: root.shelfHeight * 0.06
        gradient: Gradient {
            GradientStop { position: 0; color: "#a0703f" }
            GradientStop { position: 1; color: "#5c3b1e" }
        }
    }
    // The current book stands in the middle; the spines before it to its left.
    readonly property int spinesBefore: bar ? Math.min(bar.currentIndex, visibleSpines) : 0
    Row {
        id: books
        x: root.width / 2 - root.bookHeight * 0.34 - root.spinesBefore * (root.spineWidth + spacing)
        Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        anchors.bottom: board.top
        spacing: 6
        Repeater {
            model: root.bar ? root.bar.slides : []
            Item {
                id: book
                required property var modelData
                required property int index
                readonly property bool current: index === root.bar.currentIndex
                readonly property bool near: Math.abs(index - root.bar.currentIndex) <= root.visibleSpines
                visible: near
                width: current ? root.bookHeight * 0.68 : root.spineWidth
                height: current ? root.bookHeight : root.bookHeight * (0.86 + 0.1 * ((index * 37) % 5) / 4)
                anchors.bottom: parent.bottom
                Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: Qt.hsla(((book.index * 0.17) % 1), 0.45, 0.32, 1)
                    border.color: Qt.rgba(0, 0, 0, 0.4)
                }
                BoundedNetworkImage {
                    objectName: book.current ? "bookCover" : ""
                    anchors.fill: parent
                    visible: book.current
                    url: book.modelData.posterUrl
                    explicitDecodeWidth: root.bar.posterDecodeWidth
                }
                Column {
                    visible: !book.current
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 6
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: book.index + 1
                        color: "#f3e2c0"; font.pixelSize: 16; font.weight: Font.Bold
                    }
                    Item {
                        width: parent.width; height: parent.height - 30
                        Text {
                            anchors.centerIn: parent
                            rotation: 90
                            width: parent.height
                            horizontalAlignment: Text.AlignHCenter
                            text: book.modelData.name
                            elide: Text.ElideRight
                            color: "#f3e2c0"; font.pixelSize: 15; font.weight: Font.DemiBold
                        }
                    }
                }
                HoverHandler { onHoveredChanged: if (hovered && !book.current) root.bar.goToPage(book.index) }
                TapHandler { onTapped: book.current ? root.bar.openCurrent() : root.bar.goToPage(book.index) }
            }
        }
    }
    Column {
        anchors { left: parent.left; leftMargin: root.host ? root.host.leftInset : 48; top: parent.top; topMargin: 24 }
        width: root.width / 2 - root.bookHeight * 0.34 - root.spinesBefore * (root.spineWidth + 6) - 2 * anchors.leftMargin
        spacing: 10
        visible: width > 120
        Text {
            objectName: "bookTitle"
            width: parent.width
            text: root.bar && root.bar.currentSlide.name !== undefined ? root.bar.currentSlide.name : ""
            color: "#f3e2c0"; font.pixelSize: 30; font.weight: Font.ExtraBold
            wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: root.bar && root.bar.currentSlide.details !== undefined ? root.bar.currentSlide.details : ""
            color: "#d8c8a8"; font.pixelSize: 16; wrapMode: Text.WordWrap
        }
    }
}
