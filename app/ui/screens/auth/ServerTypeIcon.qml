// The logo of a media-server type drawn as vector shapes in any colour and size:
// "jellyfin" (two nested arches), "emby" (a rounded diamond with a play mark), "plex" (a chevron).
import QtQuick
import QtQuick.Shapes

Item {
    id: icon
    property string type: "jellyfin"
    property color color: "white"
    property real size: 24
    width: size
    height: size

    Shape {
        anchors.fill: parent
        visible: icon.type === "jellyfin"
        ShapePath {
            fillColor: icon.color
            strokeWidth: -1
            startX: icon.size * 0.5; startY: icon.size * 0.08
            PathLine { x: icon.size * 0.96; y: icon.size * 0.88 }
            PathLine { x: icon.size * 0.04; y: icon.size * 0.88 }
            PathLine { x: icon.size * 0.5; y: icon.size * 0.08 }
        }
        ShapePath {
            fillColor: Qt.rgba(0, 0, 0, 0.55)
            strokeWidth: -1
            startX: icon.size * 0.5; startY: icon.size * 0.42
            PathLine { x: icon.size * 0.7; y: icon.size * 0.78 }
            PathLine { x: icon.size * 0.3; y: icon.size * 0.78 }
            PathLine { x: icon.size * 0.5; y: icon.size * 0.42 }
        }
    }

    Rectangle {
        visible: icon.type === "emby"
        width: icon.size * 0.72; height: width
        anchors.centerIn: parent
        rotation: 45
        radius: icon.size * 0.12
        color: icon.color
    }
    Shape {
        anchors.fill: parent
        visible: icon.type === "emby"
        ShapePath {
            fillColor: Qt.rgba(0, 0, 0, 0.6)
            strokeWidth: -1
            startX: icon.size * 0.42; startY: icon.size * 0.34
            PathLine { x: icon.size * 0.66; y: icon.size * 0.5 }
            PathLine { x: icon.size * 0.42; y: icon.size * 0.66 }
            PathLine { x: icon.size * 0.42; y: icon.size * 0.34 }
        }
    }

    Shape {
        anchors.fill: parent
        visible: icon.type === "plex"
        ShapePath {
            fillColor: icon.color
            strokeWidth: -1
            startX: icon.size * 0.18; startY: icon.size * 0.06
            PathLine { x: icon.size * 0.48; y: icon.size * 0.06 }
            PathLine { x: icon.size * 0.84; y: icon.size * 0.5 }
            PathLine { x: icon.size * 0.48; y: icon.size * 0.94 }
            PathLine { x: icon.size * 0.18; y: icon.size * 0.94 }
            PathLine { x: icon.size * 0.54; y: icon.size * 0.5 }
            PathLine { x: icon.size * 0.18; y: icon.size * 0.06 }
        }
    }
}
