import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.Focus
import Orvane.Components
import Orvane.MediaBar

// The home screen: the user's rows below the media-bar slot. Up and Down move between rows that
// can take focus (loading and empty rows are skipped) and always land on the first card; a row
// that takes focus scrolls to rest at the rows' top line. A free scroll settles on the nearest
// row. Up from the first row goes to the media bar when there is one, else to the navigation
// bar; Left on a row's first card goes to a navigation bar at the left.
FocusScope {
    id: screen

    required property QtObject controller
    readonly property var rowsModel: controller.rows
    readonly property bool tv: controller.tvLayout
    property int activeRow: -1
    property bool initialFocusApplied: !tv
    // The tenant hero describes the focused item above the rows; off unless a tenant is set up.
    property bool tenantHero: false
    // The media bar above the rows (shown while the controller includes it): Down goes to the
    // first row, Up (and Left with a navigation bar at the left) to the navigation bar.
    property Component mediaBar: defaultMediaBar
    readonly property Item mediaBarItem: rowsView.headerItem ? rowsView.headerItem.item : null
    readonly property alias rowsView: rowsView
    readonly property real snapDuration: 300

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.background
    }

    function rowItem(r) {
        return rowsView.itemAtIndex(r)
    }

    function snapTo(r, animated) {
        // Delegates sit at the offsets the model computes (slot heights are given, not measured),
        // so the target is in content coordinates whatever origin the view has estimated.
        const target = rowsModel.snapOffset(r, rowsView.height)
        if (animated === false) {
            scrollAnimation.stop()
            rowsView.contentY = target
            return
        }
        if (Math.abs(rowsView.contentY - target) < 0.5)
            return
        scrollAnimation.stop()
        scrollAnimation.to = target
        scrollAnimation.start()
    }

    // Focus row `r` at card `index` (-1: the card the row remembers).
    function focusRow(r, index) {
        if (r < 0)
            return false
        activeRow = r
        snapTo(r, false)
        rowsView.forceLayout()
        const item = rowItem(r)
        if (!item)
            return false
        return index < 0 ? item.focusFromMemory() : item.focusItem(index)
    }

    function moveVertical(from, up) {
        const target = rowsModel.nextFocusableRow(from, up)
        if (target >= 0) {
            focusRow(target, 0)
            return
        }
        if (up) {
            activeRow = -1
            if (controller.mediaBarIncluded && mediaBarItem) {
                scrollAnimation.stop()
                rowsView.positionViewAtBeginning()
                mediaBarItem.forceActiveFocus()
            } else {
                controller.requestNavbarFocus()
            }
        }
    }

    // Brings focus back when it was lost: the active row, else the first row that can take it.
    function recoverFocus() {
        if (activeRow >= 0 && rowsModel.isFocusable(activeRow))
            return focusRow(activeRow, -1)
        return focusRow(rowsModel.firstFocusableRow(), 0)
    }

    function contentHasFocus() {
        const item = rowItem(activeRow)
        return item !== null && item.activeFocus
    }

    // A key that reaches the screen while no row holds focus only brings focus back; Back is
    // never taken.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Back || event.key === Qt.Key_Escape)
            return
        const arrows = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right]
        if (arrows.indexOf(event.key) < 0)
            return
        // The key that just handed focus to the media bar.
        if (mediaBarItem && mediaBarItem.activeFocus) {
            event.accepted = true
            return
        }
        if (contentHasFocus() || recoverFocus())
            event.accepted = true
    }

    function focusFirstRowFromBar() {
        const r = rowsModel.firstFocusableRow()
        if (r >= 0)
            focusRow(r, 0)
    }

    Component {
        id: defaultMediaBar
        HomeMediaBar {
            objectName: "homeMediaBar"
            width: rowsView.width
            // The bar fills the view; the first row overlaps its bottom by the row peek.
            barHeight: rowsView.height
            rowPeekExtent: screen.controller.mediaBarRowPeek
            // The rows' left inset, plus 16.
            leftInset: (screen.controller.navbarAtLeft ? 56 : screen.tv ? 48 : 0) + 32
            showNavArrows: !screen.tv
            // Hidden (and still) while a row holds focus.
            paused: screen.activeRow >= 0
            slides: screen.controller.mediaBarSlides
            status: screen.controller.mediaBarStatus
            errorText: screen.controller.mediaBarError
            navbarAtLeft: screen.controller.navbarAtLeft
            onMoveDown: screen.focusFirstRowFromBar()
            onMoveUp: screen.controller.requestNavbarFocus()
            onExitLeft: screen.controller.requestNavbarFocus()
            onOpenItem: (route) => screen.controller.openMediaBarItem(route)
            onPlayItem: (route) => screen.controller.openMediaBarItem(route)
            onRetry: screen.controller.retryMediaBar()
        }
    }

    NumberAnimation {
        id: scrollAnimation
        target: rowsView
        property: "contentY"
        duration: screen.snapDuration
        easing.type: Easing.OutCubic
    }

    TenantHomeHero {
        id: hero
        objectName: "tenantHero"
        visible: screen.tenantHero
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: visible ? 370 * u : 0
        item: screen.controller.selectedItem
        imageUrl: screen.controller.selectedItem.backdropUrl || ""
    }

    // With the item information pinned above them, rows scrolled above their resting line are
    // cut at that line.
    Item {
        id: rowsFrame
        readonly property real cut: screen.rowsModel.infoOverlay ? screen.rowsModel.rowsTopInset - 8 : 0
        anchors { left: parent.left; right: parent.right; top: hero.bottom; bottom: parent.bottom }
        Item {
            anchors.fill: parent
            anchors.topMargin: rowsFrame.cut
            clip: rowsFrame.cut > 0
            ListView {
                id: rowsView
                x: 0
                y: -rowsFrame.cut
                width: rowsFrame.width
                height: rowsFrame.height
                model: screen.rowsModel
                focus: true
                // Rows take focus only when the user moves there (or, on TV, the initial placement).
                currentIndex: -1
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 400
                // The media bar starts at the top; without it the rows start at their resting line.
                topMargin: screen.controller.mediaBarIncluded ? 0 : screen.rowsModel.topMargin
                clip: true
                // The slot is the bar's height less the row peek, so the first row (drawn above
                // it) overlaps the bar's bottom.
                header: Item {
                    readonly property Item item: mediaBarLoader.item
                    width: rowsView.width
                    height: item && item.height > 0 ? Math.max(0, item.height - item.rowPeekExtent) : 0
                    // A bar that shows up (or changes height) while no row is active is shown
                    // from its top.
                    onHeightChanged: if (screen.activeRow < 0) rowsView.positionViewAtBeginning()
                    // The bar fades out while a row holds focus and back in when focus returns.
                    opacity: screen.activeRow < 0 ? 1 : 0
                    enabled: screen.activeRow < 0
                    Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.InOutCubic } }
                    Loader {
                        id: mediaBarLoader
                        width: parent.width
                        sourceComponent: screen.controller.mediaBarIncluded ? screen.mediaBar : null
                    }
                }
                delegate: HomeContentRow {
                    id: rowSlot
                    // Full-screen modern rows: rows away from the focused one fade, lift away
                    // through the top band and leave the scene once out of view.
                    readonly property var shift: screen.controller.rowShift(index, screen.activeRow,
                                                                            y - rowsView.contentY, rowsView.height,
                                                                            index === screen.activeRow)
                    z: 2
                    opacity: shift.opacity
                    visible: !shift.offstage
                    // Hidden neighbours take no pointer input (a row about to take focus is the
                    // active row first, so it is enabled again before focus moves there).
                    enabled: !shift.ignorePointer
                    transform: Translate { y: -rowSlot.shift.lift }
                    clipTop: shift.clipTop
                    rowsModel: screen.rowsModel
                    controller: screen.controller
                    desktopButtons: screen.rowsModel.layoutName === "desktop"
                    onContextMenu: (i) => screen.controller.requestContextMenu(index, i)
                    onVerticalNavigationRequested: (up) => screen.moveVertical(index, up)
                    onItemSelected: (i) => screen.controller.activateItem(index, i)
                    onItemFocused: (i) => {
                        screen.activeRow = index
                        screen.controller.selectItem(index, i)
                        screen.snapTo(index, true)
                    }
                    onLeftEdge: if (screen.controller.navbarAtLeft) screen.controller.requestNavbarFocus()
                }
                onContentYChanged: {
                    screen.controller.scrolledToTop = contentY <= -topMargin + 1
                    shownTimer.restart()
                }
                // A free scroll (wheel, drag, flick) settles on the nearest row.
                onMovementEnded: {
                    const r = screen.rowsModel.rowNearestOffset(contentY, height)
                    if (r >= 0)
                        screen.snapTo(r, true)
                }
            }
        }
    }

    // Classic rows on a TV (or when chosen): the focused item's information pinned above the
    // rows, which rest below it.
    Item {
        objectName: "homeInfoOverlay"
        visible: screen.rowsModel.infoOverlay
        anchors { left: parent.left; right: parent.right; top: rowsFrame.top }
        height: screen.rowsModel.rowsTopInset
        InfoArea {
            id: infoArea
            anchors { left: parent.left; leftMargin: 32; right: parent.right; rightMargin: 16; top: parent.top
                      topMargin: screen.rowsModel.infoTop }
            item: screen.controller.selectedItem.Id ? screen.controller.selectedItem : null
            content: Component {
                Column {
                    property var item: null
                    spacing: 8
                    Text {
                        width: infoArea.width
                        text: parent.item ? (parent.item.SeriesName || parent.item.Name || "") : ""
                        color: Theme.colors.onSurface
                        font.family: Theme.text.headlineSmall.family
                        font.pixelSize: Theme.text.headlineSmall.size
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    SimpleInfoRow { item: parent.item || ({}) }
                    Text {
                        width: Math.min(infoArea.width, 900)
                        text: parent.item ? (parent.item.Overview || "") : ""
                        color: Kit.withAlpha(Theme.colors.onSurface, 0.8)
                        font.pixelSize: Theme.text.bodyMedium.size
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Timer {
        id: shownTimer
        interval: 16
        onTriggered: {
            const first = rowsView.indexAt(10, rowsView.contentY + 1)
            const last = rowsView.indexAt(10, rowsView.contentY + rowsView.height - 1)
            screen.rowsModel.rowsShown(Math.max(0, first), last < 0 ? rowsView.count - 1 : last)
        }
    }

    // TV: the media bar gets the first focus when it shows slides (a loading bar is waited
    // for), else the first row that can take focus, once it is there (retried a few times while
    // rows are still being built).
    function placeInitialFocus() {
        if (controller.mediaBarStatus === "loading")
            return false
        if (controller.mediaBarIncluded && controller.mediaBarStatus === "ready") {
            if (!mediaBarItem)
                return false
            activeRow = -1
            rowsView.positionViewAtBeginning()
            mediaBarItem.forceActiveFocus()
            return mediaBarItem.activeFocus
        }
        return focusRow(rowsModel.firstFocusableRow(), 0)
    }
    Timer {
        id: initialFocus
        property int attempt: 0
        interval: 50
        onTriggered: {
            if (screen.initialFocusApplied)
                return
            if (screen.placeInitialFocus())
                screen.initialFocusApplied = true
            else if (++attempt < 8)
                restart()
        }
    }
    Connections {
        target: screen.controller
        function onMediaBarChanged() {
            if (!screen.initialFocusApplied) {
                initialFocus.attempt = 0
                initialFocus.restart()
            }
        }
    }
    Connections {
        target: screen.rowsModel
        function onLayoutChanged() {
            shownTimer.restart()
            if (!screen.initialFocusApplied && screen.rowsModel.firstFocusableRow() >= 0) {
                initialFocus.attempt = 0
                initialFocus.restart()
            }
        }
    }

    StackView.onDeactivating: controller.noteLeavingHome()
    StackView.onActivated: {
        controller.returnedToHome()
        if (tv && activeRow >= 0)
            Qt.callLater(() => screen.focusRow(activeRow, -1))
    }
    onWidthChanged: if (width > 0) rowsModel.setScreenWidth(width)
    Component.onCompleted: {
        if (width > 0)
            rowsModel.setScreenWidth(width)
        shownTimer.restart()
        if (!initialFocusApplied)
            initialFocus.restart()
    }
}
