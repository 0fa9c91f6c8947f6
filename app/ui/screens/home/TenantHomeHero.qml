import QtQuick
import Orvane.Design
import Orvane.Components

// The tenant hero: a panel 370 units tall (u = width / 1920) across the top of home that
// describes the item holding focus in the rows: its backdrop faded into the background from the
// left and the bottom, its title, a details line and the overview. Shown only when a tenant is
// configured; the live-TV programme and tag descriptions come with the tenant's live-TV data.
Item {
    id: hero

    property var item: ({})
    property string imageUrl
    readonly property real u: width / 1920
    readonly property string title: item && item.SeriesName ? item.SeriesName : (item && item.Name ? item.Name : "")
    readonly property string details: {
        if (!item)
            return ""
        const parts = []
        if (item.ProductionYear) parts.push(item.ProductionYear)
        if (item.OfficialRating) parts.push(item.OfficialRating)
        if (item.RunTimeTicks) parts.push(Math.round(item.RunTimeTicks / 600000000) + " min")
        if (item.CommunityRating) parts.push("\u2605 " + Number(item.CommunityRating).toFixed(1))
        return parts.join("  \u00b7  ")
    }

    height: 370 * u
    clip: true

    BoundedNetworkImage {
        anchors { top: parent.top; right: parent.right; bottom: parent.bottom }
        width: parent.width * 0.62
        url: hero.imageUrl
        visible: hero.imageUrl.length > 0
    }
    // Edge shades in the background colour, from the left and from the bottom.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.colors.background }
            GradientStop { position: 0.34; color: Theme.colors.background }
            GradientStop { position: 0.62; color: Qt.rgba(Theme.colors.background.r, Theme.colors.background.g, Theme.colors.background.b, 0.5) }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.45; color: "transparent" }
            GradientStop { position: 0.7; color: Qt.rgba(Theme.colors.background.r, Theme.colors.background.g, Theme.colors.background.b, 0.5) }
            GradientStop { position: 1.0; color: Theme.colors.background }
        }
    }
    Column {
        anchors { left: parent.left; leftMargin: 60 * hero.u; bottom: parent.bottom; bottomMargin: 40 * hero.u }
        width: parent.width * 0.45
        spacing: 10 * hero.u
        Text {
            width: parent.width
            text: hero.title
            color: Theme.colors.onSurface
            font.pixelSize: Math.max(18, 56 * hero.u)
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            text: hero.details
            visible: text.length > 0
            color: Theme.colors.onSurface
            opacity: 0.8
            font.pixelSize: Math.max(12, 22 * hero.u)
        }
        Text {
            width: parent.width
            text: hero.item && hero.item.Overview ? hero.item.Overview : ""
            visible: text.length > 0
            color: Theme.colors.onSurface
            opacity: 0.7
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: Math.max(12, 20 * hero.u)
        }
    }
}
