import QtQuick
import Orvane.Design
import Orvane.Focus
import Orvane.Components

// One home row: a header (title, optional subtitle, scroll buttons on the desktop) above a strip
// of cards that is one focus stop. The row's builder picks the cards: media cards (classic, or
// modern cards that open on focus and hover), library buttons, live-TV tiles or on-now cards.
// The strip recycles its card delegates (ListView), asks for the next page when the end comes
// near and prefetches the artwork just beyond the visible cards.
FocusScope {
    id: row

    required property int index
    required property string rowId
    required property string title
    required property string subtitle
    required property string rowType
    required property string builder
    required property bool isLoading
    required property bool isAudio
    required property bool modern
    required property bool usesGlide
    required property bool modernStatic
    required property bool genreAccent
    required property bool seerrFilter
    required property bool mediaTypeBadges
    required property QtObject items
    required property real cardWidth
    required property real imageHeight
    required property real stripHeight
    required property real slotHeight
    required property real spacing
    required property real headroom
    required property real collapsedWidth
    required property real expandedWidth
    required property real maximumWidth
    required property real itemExtent
    required property real baseHeight
    required property real leadingInset
    required property real stripTopPadding
    required property real headerHeight
    required property real topSpacing
    required property string imageType
    property var rowsModel: null
    property var controller: null
    property bool desktopButtons: false
    // How much of the row's top is cut off (a row scrolled under the pinned information).
    property real clipTop: 0

    readonly property var expansion: controller ? controller.cardExpansion : null
    readonly property bool audio: isAudio
    readonly property bool glideEnabled: usesGlide
    readonly property alias glide: rowGlide
    readonly property real unclampedExpandedWidth: baseHeight * (isAudio ? 1 : 16 / 9)
    readonly property bool phone: rowsModel ? rowsModel.layoutName === "phone" : false
    readonly property bool deferred: rowsModel ? rowsModel.delayCardExpansion && !phone : true
    readonly property bool tapMode: modern && phone && !InputMode.keyboard
    readonly property int cardTransitionMs: rowsModel ? rowsModel.cardTransitionMs : 180
    readonly property string watchedIndicatorBehavior: rowsModel ? rowsModel.watchedIndicatorBehavior : "always"
    readonly property bool hideDescription: rowsModel ? rowsModel.hideHomeMediaDescription : false
    readonly property bool cardFocusExpansion: rowsModel ? rowsModel.cardFocusExpansion : true
    readonly property real unit: width / 1920
    readonly property real leading: 16 + leadingInset

    readonly property alias strip: strip
    readonly property Component mediaTypeBadge: mediaTypeBadges ? badgeComponent : null
    readonly property int focusedIndex: strip.rowState.focusedIndex

    signal itemSelected(int index)
    signal itemFocused(int index)
    signal verticalNavigationRequested(bool up)
    signal leftEdge()
    signal contextMenu(int index)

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

    // A card took focus: modern cards settle (and open) once focus rests on them.
    function noteFocused(index) {
        if (modern && expansion)
            expansion.settle(strip.list.itemAtIndex(index) ? strip.list.itemAtIndex(index).expansionKey
                                                           : items.get(index).serverId + ":" + items.get(index).Id + ":" + rowId,
                             deferred)
        if (rowsModel)
            rowsModel.cardFocused(row.index, index)
        itemFocused(index)
    }
    function cardTapped(index, key) {
        if (tapMode && expansion) {
            if (!expansion.tapToOpen(key)) {
                if (controller)
                    controller.selectItem(row.index, index)
                return
            }
        } else if (modern && expansion) {
            expansion.clearPointer()
        }
        itemSelected(index)
    }
    function cardHovered(index, key, hovered) {
        if (hovered) {
            if (modern && expansion && !tapMode)
                expansion.hover(key)
            if (controller)
                controller.selectItem(row.index, index)
        } else if (modern && expansion) {
            expansion.unhover(key)
        }
    }
    // Room for the details of an open card: to the row's right edge, measured where the row
    // is now (hovered) or where it will rest with the card focused.
    function detailsWidthFor(index, hovered, openWidth) {
        const list = strip.list
        return Kit.modernDetailsWidth(true, list.width, list.contentX - list.originX, hovered, index, list.count,
                                      openWidth, itemExtent, spacing, leading, maximumWidth, 20)
    }

    RowGlide {
        id: rowGlide
        openExtent: row.unclampedExpandedWidth - row.collapsedWidth
        cardTransitionMs: row.cardTransitionMs
        navigationMs: FocusTheme.navigationAnimationMs
    }

    function scrollBy(delta) {
        const list = strip.list
        const max = Math.max(0, list.contentWidth - list.width)
        buttonScroll.to = list.originX + Math.max(0, Math.min(max, list.contentX - list.originX + delta))
        buttonScroll.restart()
    }
    NumberAnimation { id: buttonScroll; target: strip.list; property: "contentX"; duration: 380; easing.type: Easing.InOutQuad }

    // A row scrolled under the pinned information is cut off at its top.
    Item {
        id: clipFrame
        y: row.clipTop
        width: row.width
        height: Math.max(0, row.height - row.clipTop)
        clip: row.clipTop > 0
        Item {
            id: rowContent
            y: -row.clipTop
            width: row.width
            height: row.height

            Item {
                id: header
                objectName: "rowHeader"
                y: row.topSpacing
                height: row.headerHeight
                anchors { left: parent.left; right: parent.right }
                Column {
                    anchors { left: parent.left; leftMargin: 16; right: buttons.left; bottom: parent.bottom
                              bottomMargin: row.rowsModel && row.rowsModel.modernStyle ? 1 : 8 }
                    spacing: 2
                    Text {
                        id: titleText
                        objectName: "rowTitle"
                        width: parent.width
                        text: row.title
                        color: Theme.colors.onSurface
                        font.family: Theme.text.titleMedium.family
                        font.pixelSize: Theme.text.titleMedium.size
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: row.subtitle.length > 0
                        width: parent.width
                        text: row.subtitle
                        color: Kit.withAlpha(Theme.colors.onSurface, 0.5)
                        font.family: Theme.text.bodySmall.family
                        font.pixelSize: Theme.text.bodySmall.size
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: buttons
                    visible: row.desktopButtons && strip.list.count > 0
                    anchors { right: parent.right; rightMargin: 8; bottom: parent.bottom }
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

            // Built only while the row loads.
            Loader {
                active: row.isLoading
                anchors { left: parent.left; right: parent.right; top: header.bottom }
                height: row.stripHeight
                sourceComponent: SkeletonHomeRow {
                    cardWidth: row.collapsedWidth
                    cardImageHeight: row.baseHeight
                    leadingInset: row.leading
                    modern: row.modern
                    cardCount: 8
                }
            }

            LockedFocusRow {
                id: strip
                objectName: "strip"
                visible: !row.isLoading
                anchors { left: parent.left; right: parent.right; top: header.bottom }
                height: row.stripHeight
                hubKey: "home:" + row.rowId
                model: row.isLoading ? null : row.items
                itemExtent: row.itemExtent
                spacing: row.spacing
                leadingPadding: 0
                hasContextMenu: row.builder !== "liveTv"
                glide: row.usesGlide ? rowGlide : null
                focus: true
                clip: !(row.modern || row.cardFocusExpansion)
                // The leading inset is content before the first card, so a focused card scrolled to the
                // start keeps it.
                list.header: Item { width: row.leading; height: 1 }
                list.footer: Item { width: 20; height: 1 }
                list.topMargin: row.stripTopPadding
                list.cacheBuffer: row.itemExtent * 2
                list.reuseItems: true
                onSelected: (index) => row.itemSelected(index)
                onContextMenuRequested: (index) => row.contextMenu(index)
                onItemFocused: (index) => row.noteFocused(index)
                onVerticalNavigationRequested: (up) => row.verticalNavigationRequested(up)
                onLeftEdge: row.leftEdge()
                delegate: row.builder === "libraryButtons" ? libraryButton
                          : row.builder === "liveTv" ? liveTvTile
                          : row.builder === "onNowShowcase" ? onNowCard
                          : row.modern ? modernCard : classicCard
                list.onContentXChanged: shownTimer.restart()
                list.onCountChanged: shownTimer.restart()
            }
        }
    }

    // The film or series mark of Seerr cards.
    Component {
        id: badgeComponent
        Rectangle {
            // The card that shows the badge carries the media type.
            readonly property string mediaType: {
                let p = parent
                while (p && p.seerrMediaType === undefined)
                    p = p.parent
                return p ? p.seerrMediaType : ""
            }
            readonly property bool movie: mediaType.toLowerCase() === "movie"
            objectName: "mediaTypeBadge"
            width: label.implicitWidth + 10
            height: label.implicitHeight + 4
            radius: 4
            color: movie ? Theme.colors.mediaTypeBadgeMovie : Theme.colors.mediaTypeBadgeShow
            Text {
                id: label
                anchors.centerIn: parent
                text: parent.movie ? "MOVIE" : "SERIES"
                color: "white"
                font.pixelSize: 10
                font.weight: Font.Bold
            }
        }
    }

    Component {
        id: modernCard
        HomeModernCard {
            owner: row
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: row.contextMenu(parent.index)
            }
            TapHandler { onLongPressed: row.contextMenu(parent.index) }
        }
    }

    Component {
        id: classicCard
        MediaCard {
            id: card
            required property int index
            required property string titleLine
            required property real cardAspect
            required property real cardImageHeight
            required property string seerrMediaType
            required property bool wideImage
            required item
            required imageUrl
            required subtitle
            objectName: "classicCard"
            width: cardImageHeight * cardAspect
            aspectRatio: cardAspect
            title: titleLine
            focused: ListView.view.rowState.hasRowFocus && card.index === ListView.view.rowState.focusedIndex
            focusScaling: row.cardFocusExpansion
            focusColor: row.genreAccent ? Theme.borders.focusBorder.color : "transparent"
            // Seerr genre cards carry their name over the artwork.
            genreLabel: row.seerrFilter && card.itemType === "Genre"
            seerrMediaType: card.seerrMediaType
            seerrMediaTypeBadge: row.mediaTypeBadge
            watchedIndicatorBehavior: row.watchedIndicatorBehavior
            onActivated: row.itemSelected(card.index)
            HoverHandler { onHoveredChanged: if (hovered) row.cardHovered(card.index, "", true) }
            TapHandler { acceptedButtons: Qt.RightButton; onTapped: row.contextMenu(card.index) }
            TapHandler { onLongPressed: row.contextMenu(card.index) }
        }
    }

    Component {
        id: libraryButton
        Item {
            id: button
            required property int index
            required property string name
            required property string icon
            readonly property bool focused: ListView.view.rowState.hasRowFocus && index === ListView.view.rowState.focusedIndex
            width: row.itemExtent
            height: row.itemExtent
            Rectangle {
                anchors.fill: parent
                radius: Theme.borders.cardRadius
                color: Theme.colors.surfaceContainerHighest
                border.width: button.focused ? 3 : 0
                border.color: Theme.colors.primary
                scale: button.focused && row.cardFocusExpansion ? Kit.focusScale : 1
                Behavior on scale { NumberAnimation { duration: 130 } }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 16
                    spacing: 8
                    AdaptiveIcon { anchors.horizontalCenter: parent.horizontalCenter; name: button.icon; size: 40; iconColor: Theme.colors.onSurface }
                    Text {
                        width: parent.width
                        text: button.name
                        color: Theme.colors.onSurface
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        font.pixelSize: Theme.text.bodyMedium.size
                    }
                }
            }
            TapHandler { onTapped: row.itemSelected(button.index) }
            TapHandler { acceptedButtons: Qt.RightButton; onTapped: row.contextMenu(button.index) }
        }
    }

    Component {
        id: liveTvTile
        Rectangle {
            id: tile
            required property int index
            required property string name
            readonly property bool focused: ListView.view.rowState.hasRowFocus && index === ListView.view.rowState.focusedIndex
            readonly property var parts: name.match(/^(\d+)\s+(.+)$/)
            objectName: "liveTvTile"
            width: 300 * row.unit
            height: 110 * row.unit
            radius: 14 * row.unit
            color: "#1C1C20"
            border.width: focused ? 4 * row.unit : 0
            border.color: Theme.borders.focusBorder.color
            Row {
                anchors { left: parent.left; right: parent.right; leftMargin: 22 * row.unit; rightMargin: 22 * row.unit
                          verticalCenter: parent.verticalCenter }
                spacing: 16 * row.unit
                AdaptiveIcon { visible: tile.index === 0; name: "live_tv"; size: 54 * row.unit; iconColor: Theme.colors.accent }
                Text {
                    visible: tile.index > 0 && tile.parts !== null
                    text: tile.parts ? tile.parts[1] : ""
                    color: Theme.colors.accent
                    font.pixelSize: 46 * row.unit
                    font.weight: Font.Black
                }
                Text {
                    width: parent.width - 80 * row.unit
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.parts ? tile.parts[2] : tile.name
                    color: "white"
                    font.pixelSize: Math.max(11, Math.min(18, 22 * row.unit))
                    font.weight: Font.ExtraBold
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            TapHandler { onTapped: row.itemSelected(tile.index) }
        }
    }

    Component {
        id: onNowCard
        LiveTvOnNowCard {
            id: programme
            required property int index
            required channelName
            required property string programmePicture
            required property string channelLogo
            required property var airingProgress
            objectName: "onNowCard"
            pictureUrl: programmePicture
            logoUrl: channelLogo
            progress: airingProgress
            unit: row.unit
            focused: ListView.view.rowState.hasRowFocus && programme.index === ListView.view.rowState.focusedIndex
            TapHandler { onTapped: row.itemSelected(programme.index) }
            HoverHandler { onHoveredChanged: if (hovered) row.cardHovered(programme.index, "", true) }
        }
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
