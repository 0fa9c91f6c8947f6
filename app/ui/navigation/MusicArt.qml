// Square artwork of the music pages, or the placeholder (the icon on a faint box) without one.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: art
    property string source
    property string icon: "album"
    property real radius: 6
    Rectangle {
        anchors.fill: parent
        radius: art.radius
        color: Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.06)
        visible: image.status !== Image.Ready
        AdaptiveIcon {
            anchors.centerIn: parent
            name: art.icon
            size: Math.min(art.width, art.height) * 0.45
            iconColor: Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.3)
        }
    }
    Image {
        id: image
        anchors.fill: parent
        source: art.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
    }
}
