import QtQuick
import Orvane.Design
import Orvane.Focus
import Orvane.Components

// One home row: the title above a strip of cards that is one focus stop. The strip recycles its
// card delegates (ListView), asks for the next page when the end comes near and prefetches the
// artwork just beyond the visible cards.
FocusScope {
    id: row

    required property int index
    required property string rowId
    required property string title
    required property string rowType
    required property bool isLoading
    required property QtObject items
    required property real cardWidth
    required property real imageHeight
    required property real stripHeight
    required property real slotHeight
    required property real spacing
    required property real headroom
    required property string imageType
    property var rowsModel: null
    property bool desktopButtons: false

    readonly property alias strip: strip
    readonly property int focusedIndex: strip.rowState.focusedIndex
    readonly property real cardAspect: imageType === "thumb" ? 16 / 9 : (rowType === "resumeAudio" ? 1 : 2 / 3)

    signal itemSelected(int index)
    signal itemFocused(int index)
    signal verticalNavigationRequested(bool up)
    signal leftEdge()

    width: ListView.view ? ListView.view.width : 800
    height: slotHeight

    function focusItem(index) {
        strip.forceActiveFocus()
        return strip.rowState.requestFocusAt(Math.max(0, Math.min(index, strip.list.count - 1)))
    }
    function focusFromMemory() {
        strip.forceActiveFocus()
        return strip.rowState.requestFocusFromMemory()
    }

    Item {
        id: header
        height: row.slotHeight - row.stripHeight
        anchors { left: parent.left; right: parent.right; top: parent.top }
        Text {
            id: titleText
            anchors { left: parent.left; leftMargin: 16; bottom: parent.bottom; bottomMargin: 8 }
            text: row.title
            color: Theme.colors.onSurface
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            width: parent.width - 120
        }
        Row {
            visible: row.desktopButtons && strip.list.count > 0
            anchors { right: parent.right; rightMargin: 8; verticalCenter: titleText.verticalCenter }
            spacing: 4
            Repeater {
                model: [-480, 480]
                delegate: Text {
                    required property int modelData
                    text: modelData < 0 ? "\u2039" : "\u203a"
                    color: Theme.colors.onSurface
                    font.pixelSize: 26
                    width: 24
                    horizontalAlignment: Text.AlignHCenter
                    MouseArea {
                        anchors.fill: parent
                        onClicked: row.scrollBy(parent.modelData)
                    }
                }
            }
        }
    }

    function scrollBy(delta) {
        const list = strip.list
        const max = Math.max(0, list.contentWidth - list.width)
        buttonScroll.to = list.originX + Math.max(0, Math.min(max, list.contentX - list.originX + delta))
        buttonScroll.restart()
    }
    NumberAnimation { id: buttonScroll; target: strip.list; property: "contentX"; duration: 380; easing.type: Easing.InOutQuad }

    // Built only while the row loads.
    Loader {
        active: row.isLoading
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: row.stripHeight
        sourceComponent: SkeletonHomeRow {
            cardWidth: row.cardWidth
            cardImageHeight: row.imageHeight
            leadingInset: 16
            cardCount: 8
        }
    }

    LockedFocusRow {
        id: strip
        visible: !row.isLoading
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: row.stripHeight
        hubKey: "home:" + row.rowId
        model: row.items
        itemExtent: row.cardWidth
        spacing: row.spacing
        leadingPadding: 0
        focus: true
        // The leading inset is content before the first card, so a focused card scrolled to the
        // start keeps it.
        list.header: Item { width: 16; height: 1 }
        list.footer: Item { width: 20; height: 1 }
        list.topMargin: row.headroom / 2 + 5
        list.cacheBuffer: row.cardWidth * 2
        list.reuseItems: true
        onSelected: (index) => row.itemSelected(index)
        onItemFocused: (index) => row.itemFocused(index)
        onVerticalNavigationRequested: (up) => row.verticalNavigationRequested(up)
        onLeftEdge: row.leftEdge()
        delegate: MediaCard {
            id: card
            required property int index
            required item
            required imageUrl
            width: row.cardWidth
            height: row.stripHeight - row.headroom
            aspectRatio: row.cardAspect
            focused: ListView.view.rowState.hasRowFocus && card.index === ListView.view.rowState.focusedIndex
            onActivated: row.itemSelected(card.index)
        }
        list.onContentXChanged: shownTimer.restart()
        list.onCountChanged: shownTimer.restart()
    }

    // Tells the model how far the row is shown (paging and artwork prefetch).
    Timer {
        id: shownTimer
        interval: 16
        onTriggered: {
            if (!row.rowsModel)
                return
            const list = strip.list
            const last = list.indexAt(list.contentX + list.width - 1, list.contentY + 10)
            row.rowsModel.cardsShown(row.index, last < 0 ? list.count - 1 : last)
        }
    }
}
