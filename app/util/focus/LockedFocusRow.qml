import QtQuick
import Orvane.Focus

// A horizontal row of cards that is one focus stop: left and right move the focused card, up and
// down go to the coordinator, select activates. The focused index is remembered under hubKey.
// Cards read their state from the view:
//
//   LockedFocusRow {
//       hubKey: "home:continue"; itemExtent: 200; spacing: 16; coordinator: rows
//       model: continueModel
//       delegate: Card {
//           required property int index
//           focused: ListView.view.rowState.hasRowFocus && index === ListView.view.rowState.focusedIndex
//       }
//       onSelected: (index) => openItem(index)
//   }
FocusScope {
    id: row

    property alias model: list.model
    property alias delegate: list.delegate
    property alias hubKey: rowState.hubKey
    property alias hasContextMenu: rowState.hasContextMenu
    property alias coordinator: rowState.coordinator
    // Optional spring scrolling for rows of modern cards; cards read glide.openness(index).
    property alias glide: rowState.glide
    property real itemExtent: 200
    property alias spacing: list.spacing
    property real leadingPadding: 0
    property int scrollDuration: FocusTheme.navigationAnimationMs
    readonly property alias rowState: rowState
    readonly property alias list: list

    signal selected(int index)
    signal contextMenuRequested(int index)
    signal itemFocused(int index)
    signal leftEdge()
    signal verticalNavigationRequested(bool up)

    implicitHeight: 200
    activeFocusOnTab: true

    LockedFocusRowState {
        id: rowState
        model: list.model
        focusItem: row
        rightToLeft: row.LayoutMirroring.enabled
        onSelected: (index) => row.selected(index)
        onContextMenuRequested: (index) => row.contextMenuRequested(index)
        onItemFocused: (index) => row.itemFocused(index)
        onLeftEdge: row.leftEdge()
        onVerticalNavigationRequested: (up) => row.verticalNavigationRequested(up)
        onScrollRequested: (index) => row.scrollTo(index)
        onScrollOffsetRequested: (offset) => { list.contentX = list.originX + offset }
        itemExtent: row.itemExtent
        spacing: list.spacing
        leadingPadding: row.leadingPadding
        maxScroll: Math.max(0, list.contentWidth - list.width)
        currentScroll: list.contentX - list.originX
    }

    function scrollTo(index) {
        const max = Math.max(0, list.contentWidth - list.width)
        const target = list.originX + rowState.scrollTargetFor(index, itemExtent, list.spacing,
                                                              leadingPadding, max)
        scroll.stop()
        scroll.to = target
        scroll.start()
    }

    Keys.onPressed: (event) => { event.accepted = rowState.handleKey(event.key, event.isAutoRepeat, true) }
    Keys.onReleased: (event) => { event.accepted = rowState.handleKey(event.key, event.isAutoRepeat, false) }

    ListView {
        id: list
        readonly property alias rowState: rowState
        anchors.fill: parent
        orientation: ListView.Horizontal
        focus: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds

        NumberAnimation {
            id: scroll
            target: list
            property: "contentX"
            duration: row.scrollDuration
            easing.type: Easing.OutCubic
        }
    }
}
