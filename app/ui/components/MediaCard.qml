// The poster or thumbnail tile of rows, grids and search results. It takes the item as a map
// of the item record's fields (Type, Name, UserData { Played, UnplayedItemCount,
// PlayedPercentage, IsFavorite }) and its artwork address; the image grows by Kit.focusScale
// while focused, with the focus look (CardFocusLook) around it.
import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Design
import Orvane.Components

Item {
    id: card

    property var item: ({})
    property string imageUrl
    readonly property var inputs: Kit.cardInputs(item)
    readonly property string itemType: inputs.type
    property string title: inputs.title
    property real aspectRatio: Kit.aspectRatioForType(itemType.length > 0 ? itemType : null)

    // Focus: the TV focus system sets `focused`; the card otherwise follows its active focus.
    property bool focused: activeFocus
    readonly property bool hovered: hover.hovered
    property color focusColor: "transparent" // transparent: the theme's colour
    property bool appleFocusHalo: false
    property bool noFocusRing: false
    property bool noFocusGlow: false

    property string watchedIndicatorBehavior: "always"
    property string seerrMediaType
    property int seerrStatus: -1
    property real sourceAspectRatio: 0
    property bool lowBadges: false
    property bool genreLabel: false
    property bool showTitle: true
    property string subtitle
    property int subtitleLines: 1
    // Whether the image grows while focused (rows that open their cards instead say no).
    property bool focusScaling: true
    // A fixed decode width (physical pixels) for cards whose width animates; 0: follow the size.
    property int explicitDecodeWidth: 0

    // Badges other parts of the application supply (each draws nothing when it finds nothing).
    property Component seerrMediaTypeBadge: null
    property Component animeAudioBadge: null
    property Component recordingBadge: null
    property Component seerrStatusDot: null
    property alias imageOverlays: imageOverlayLayer.data
    property alias topOverlays: topOverlayLayer.data

    readonly property bool circular: itemType === "Person"
    readonly property bool showsFocusRing: !noFocusRing && (focused || hovered)
    readonly property bool showsFocusGlow: showsFocusRing && !noFocusGlow && Theme.focusGlow.length > 0
    readonly property string corner: Kit.cornerIndicator(watchedIndicatorBehavior, inputs.played, itemType,
                                                         inputs.unplayedCount, seerrStatus)
    readonly property real cardRadius: circular ? Theme.radius(999) : Theme.borders.cardRadius
    readonly property bool softwareScene: GraphicsInfo.api === GraphicsInfo.Software

    signal activated()

    implicitWidth: 150
    implicitHeight: imageBox.height + (showTitle ? 6 + titleText.implicitHeight : 0)
                    + (subtitle.length > 0 ? subtitleText.implicitHeight : 0)
    activeFocusOnTab: true

    Keys.onReturnPressed: card.activated()
    Keys.onEnterPressed: card.activated()

    HoverHandler { id: hover }
    TapHandler { onTapped: card.activated() }

    Item {
        id: imageBox
        objectName: "cardImage"
        width: card.width
        height: card.width / card.aspectRatio
        scale: card.focused && card.focusScaling ? Kit.focusScale : 1
        z: 1
        Behavior on scale { NumberAnimation { duration: 130; easing.type: Easing.OutCubic } }

        Rectangle {
            id: rounded
            anchors.fill: parent
            radius: card.cardRadius
            color: (card.itemType === "Network" || card.itemType === "Studio")
                   ? Theme.colors.surfaceContainerHighest
                   : card.imageUrl.length === 0 ? "transparent"
                   : Kit.withAlpha(Theme.colors.surfaceContainerHighest, 0.2)
            // Rounded clipping of the artwork needs a shader; the software scene keeps square corners.
            layer.enabled: !card.softwareScene && card.imageUrl.length > 0
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: rounded.width; height: rounded.height; radius: rounded.radius }
            }

            // Built only for a card without artwork.
            Loader {
                anchors.fill: parent
                active: card.imageUrl.length === 0
                sourceComponent: CardPlaceholder {
                    itemType: card.itemType
                    title: card.title
                    radius: rounded.radius
                }
            }

            BoundedNetworkImage {
                id: artwork
                readonly property bool logo: card.itemType === "Network" || card.itemType === "Studio"
                anchors.fill: parent
                anchors.margins: logo ? 8 : 0
                visible: card.imageUrl.length > 0
                url: card.imageUrl
                fillMode: logo ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                minDecodeWidth: 64
                maxDecodeWidth: Kit.maxDecodeWidth(card.sourceAspectRatio, card.aspectRatio)
                explicitDecodeWidth: card.explicitDecodeWidth
                sourceAspectRatio: card.sourceAspectRatio
                errorComponent: Component {
                    CardPlaceholder { itemType: card.itemType; title: card.title }
                }
            }

            Item { id: imageOverlayLayer; anchors.fill: parent }

            // The genre wash and label, built only for genre cards (the fitted label lays
            // itself out at several sizes).
            Loader {
                anchors.fill: parent
                active: card.genreLabel
                sourceComponent: Rectangle {
                    color: Qt.rgba(0, 0, 0, 0.45)
                    Text {
                        objectName: "genreLabel"
                        visible: card.title.length > 0
                        anchors.fill: parent
                        anchors.margins: 12
                        text: card.title.toUpperCase()
                        textFormat: Text.PlainText
                        font.pixelSize: Kit.genreLabelFontSize(imageBox.width)
                        font.weight: Font.Bold
                        font.letterSpacing: 0.18 * Kit.genreLabelFontSize(imageBox.width)
                        color: Kit.withAlpha(Theme.colors.onSurface, 0.9)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 6
                    }
                }
            }

            Column {
                objectName: "badgeColumn"
                x: 6
                y: card.lowBadges ? 32 : 6
                spacing: 4
                Loader {
                    active: Kit.showsSeerrMediaTypeBadge(card.seerrMediaType) && card.seerrMediaTypeBadge !== null
                    sourceComponent: card.seerrMediaTypeBadge
                }
                Loader { active: card.animeAudioBadge !== null; sourceComponent: card.animeAudioBadge }
                Loader { active: card.recordingBadge !== null; sourceComponent: card.recordingBadge }
                MediaFavoriteBadge { objectName: "favouriteBadge"; visible: card.inputs.favourite; size: 22 }
            }

            Item {
                objectName: "cornerIndicator"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 6
                width: childrenRect.width
                height: childrenRect.height
                Loader {
                    active: card.corner === "seerrStatus" && card.seerrStatusDot !== null
                    sourceComponent: card.seerrStatusDot
                }
                MediaWatchedBadge { objectName: "watchedBadge"; visible: card.corner === "watched"; diameter: 22 }
                MediaUnplayedBadge {
                    objectName: "unplayedBadge"
                    visible: card.corner === "unplayedCount"
                    count: Math.max(0, card.inputs.unplayedCount)
                }
            }

            Rectangle {
                objectName: "progressBar"
                visible: card.inputs.playedPercentage > 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                height: 6
                radius: Theme.radius(3)
                color: Kit.withAlpha(Theme.colors.scrim, 0.54)
                Rectangle {
                    width: parent.width * Math.min(1, card.inputs.playedPercentage / 100)
                    height: parent.height
                    radius: parent.radius
                    color: Theme.colors.accent
                }
            }

            Item { id: topOverlayLayer; anchors.fill: parent }
        }

        CardFocusLook {
            ringVisible: card.showsFocusRing
            glowVisible: card.showsFocusGlow
            ringColor: card.focusColor.a > 0 ? card.focusColor
                       : card.appleFocusHalo ? "white" : Theme.colors.primary
            outlineRadius: card.circular ? Theme.radius(1004) : Theme.borders.cardRadius + 5
        }
    }

    Text {
        id: titleText
        visible: card.showTitle
        y: imageBox.height + 6
        width: card.width
        text: card.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.text.bodySmall.family
        font.pixelSize: Theme.text.bodySmall.size + 1
        color: Theme.colors.onSurface
        horizontalAlignment: card.circular ? Text.AlignHCenter : Text.AlignLeft
    }
    Text {
        id: subtitleText
        visible: card.subtitle.length > 0
        anchors.top: titleText.bottom
        width: card.width
        text: card.subtitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: card.subtitleLines
        font.family: Theme.text.bodySmall.family
        font.pixelSize: Theme.text.bodySmall.size
        color: Kit.withAlpha(Theme.colors.onSurface, 0.7)
        horizontalAlignment: titleText.horizontalAlignment
    }
}
