import QtQuick
import Orvane.Design
import Orvane.Components

// A card of a modern home owner. At rest it is a poster; open (t = 1) it is a landscape card as
// tall as the poster with its details below. t comes from the row's glide while the row has
// one, and from the card expansion (hover, tap, focus at rest) otherwise or while hovered.
// Both images decode at fixed widths (the poster's and the open card's), so the width animation
// never decodes again.
ModernExpandingCard {
    id: root

    required property int index
    required property var item
    required property string imageUrl
    required property string focusedImageUrl
    required property string titleLine
    required property string subtitle
    required property string openSubtitle
    required property string overview
    required property var communityRating
    required property var criticRating
    required property var personalRating
    required property string expansionKey
    required property string seerrMediaType

    property var owner: null        // the HomeContentRow
    readonly property var view: ListView.view
    readonly property bool hasFocus: view !== null && view.rowState.hasRowFocus && index === view.rowState.focusedIndex
    readonly property var expansion: owner ? owner.expansion : null
    readonly property var glide: owner && owner.glideEnabled ? owner.glide : null
    readonly property bool hovered: expansion !== null && expansion.hoveredKey === expansionKey
    // Expansion from the pointer and from focus at rest (rows without a glide).
    readonly property bool expanded: {
        if (!expansion)
            return false
        expansion.tappedKey; expansion.hoveredKey; expansion.settledKey // re-evaluate on changes
        return expansion.isExpanded(expansionKey, owner.deferred, hasFocus && glide === null, owner.tapMode)
    }
    property real pointerT: expanded ? 1 : 0
    Behavior on pointerT { NumberAnimation { duration: root.transitionMs; easing.type: Easing.InOutCubic } }
    property int glideTicks: 0
    readonly property real glideT: glide ? (glideTicks, glide.openness(index)) : 0
    readonly property real t: owner && owner.modernStatic ? 0 : Math.max(glideT, pointerT)
    readonly property bool opening: t > 0 && owner && !owner.audio && !owner.modernStatic
    readonly property real collapsedWidth: owner ? owner.collapsedWidth : 120
    readonly property real expandedWidth: owner ? (owner.modernStatic ? owner.expandedWidth : owner.unclampedExpandedWidth) : 213
    readonly property bool shownUrlIsFocused: opening && focusedImageUrl.length > 0

    Connections {
        target: root.glide
        function onTicked() { root.glideTicks++ }
    }

    // An open card's details may reach over its neighbours: draw it above them.
    z: t > 0 ? 1 : 0
    width: owner && owner.modernStatic ? expandedWidth : collapsedWidth * (1 - t) + Math.min(expandedWidth, owner ? owner.maximumWidth : expandedWidth) * t
    cardHeight: card.height
    openness: glide ? t : -1
    transitionMs: owner ? owner.cardTransitionMs : 180
    details: (glide ? t >= 0.72 : (expanded && t > 0)) && !(owner && owner.modernStatic) ? detailsComponent : null

    MediaCard {
        id: card
        objectName: "modernCard"
        width: root.width
        item: root.item
        title: root.titleLine
        subtitle: root.t >= 0.5 ? root.openSubtitle : root.subtitle
        subtitleLines: root.t >= 0.5 ? 2 : 1
        imageUrl: root.shownUrlIsFocused ? root.focusedImageUrl : root.imageUrl
        aspectRatio: root.owner && root.owner.modernStatic ? root.owner.audio ? 1 : 16 / 9
                     : root.width / Math.max(1, root.owner ? root.owner.baseHeight : 180)
        explicitDecodeWidth: Math.round((root.shownUrlIsFocused || (root.owner && root.owner.modernStatic)
                                         ? root.expandedWidth : root.collapsedWidth) * Math.min(2, Math.max(1, Screen.devicePixelRatio)))
        focused: root.hasFocus
        focusScaling: false
        focusColor: root.owner && root.owner.genreAccent ? Theme.borders.focusBorder.color : "transparent"
        seerrMediaType: root.seerrMediaType
        seerrMediaTypeBadge: root.owner ? root.owner.mediaTypeBadge : null
        watchedIndicatorBehavior: root.owner ? root.owner.watchedIndicatorBehavior : "always"
        onActivated: if (root.owner) root.owner.cardTapped(root.index, root.expansionKey)

        imageOverlays: [
            // The poster stays over the opening landscape image until the card is half open.
            BoundedNetworkImage {
                objectName: "posterUnderlay"
                readonly property real fade: Kit.modernPosterOpacity(root.t)
                visible: root.shownUrlIsFocused && root.imageUrl !== root.focusedImageUrl && fade > 0
                opacity: fade
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                width: root.collapsedWidth
                url: visible ? root.imageUrl : ""
                explicitDecodeWidth: 640
            }
        ]
    }

    HoverHandler {
        onHoveredChanged: if (root.owner) root.owner.cardHovered(root.index, root.expansionKey, hovered)
    }

    Component {
        id: detailsComponent
        ModernCardDetails {
            cardWidth: root.width
            detailsWidth: root.owner ? root.owner.detailsWidthFor(root.index, root.hovered, root.expandedWidth) : root.width
            overview: root.overview
            communityRating: root.communityRating === null ? undefined : root.communityRating
            criticRating: root.criticRating === null ? undefined : root.criticRating
            personalRating: root.personalRating === null ? undefined : root.personalRating
            hideDescription: root.owner ? root.owner.hideDescription : false
        }
    }
}
