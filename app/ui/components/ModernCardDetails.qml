// The details of an open modern card: a ratings line (community stars, critic score, the
// user's own rating and further sources) and up to three lines of the synopsis. It takes only
// the card's width in the row but may draw across `detailsWidth`, so neighbours stay in place.
// Without ratings and synopsis it is an empty box of the card's width.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: root

    property real cardWidth: 0
    property real detailsWidth: 0
    property string overview
    property var communityRating: undefined
    property var criticRating: undefined
    property var personalRating: undefined
    // Source key -> value.
    property var extraRatings: ({})
    property bool hideDescription: false
    property bool showRatingLabels: true

    readonly property bool phone: Kit.layout === "phone"
    readonly property bool hasRatings: root.communityRating !== undefined || root.criticRating !== undefined
                                       || Object.keys(root.extraRatings || {}).length > 0
    readonly property bool showsOverview: root.overview.length > 0 && !root.hideDescription
    readonly property color textColor: Theme.isNeonPulse ? Theme.colors.onSurface
                                                         : Kit.withAlpha(Theme.colors.onSurface, 180 / 255)
    readonly property var ratingParts: {
        const parts = []
        if (root.communityRating !== undefined)
            parts.push("\u2605 " + Number(root.communityRating).toFixed(1))
        if (root.criticRating !== undefined)
            parts.push((root.showRatingLabels ? "Critics " : "") + root.criticRating + "%")
        const extra = root.extraRatings || {}
        for (const key of Object.keys(extra))
            parts.push((root.showRatingLabels ? key.toUpperCase() + " " : "") + extra[key])
        if (root.hasRatings && root.personalRating !== undefined)
            parts.push("\u2665 " + root.personalRating)
        return parts
    }

    width: cardWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.phone ? root.cardWidth : Math.max(0, root.detailsWidth)
        spacing: 4

        Text {
            objectName: "detailsRatings"
            visible: root.hasRatings
            width: parent.width
            text: root.ratingParts.join("   ")
            color: root.textColor
            font.family: Theme.text.bodySmall.family
            font.pixelSize: Theme.text.bodySmall.size
            font.weight: Font.DemiBold
            wrapMode: root.phone ? Text.WordWrap : Text.NoWrap
            fontSizeMode: root.phone ? Text.FixedSize : Text.HorizontalFit
            minimumPixelSize: 8
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.54)
        }

        Text {
            objectName: "detailsOverview"
            visible: root.showsOverview
            width: parent.width
            text: root.overview
            textFormat: Text.PlainText
            color: root.textColor
            font.family: Theme.text.bodySmall.family
            font.pixelSize: Theme.text.bodySmall.size
            lineHeight: 1.4
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
