// The frame of the sign-in screens: a full-screen gradient, and a little above the centre the
// logo, a translucent rounded card with the screen's content, and an optional footer; the whole
// column scrolls when it is higher than the window.
import QtQuick
import Orvane.Design

FocusScope {
    id: scaffold
    property real maxWidth: 600
    property real logoHeight: 80
    property real logoGap: 0
    property bool showLogo: true
    property string footerText: ""
    property real footerSpacer: 0
    default property alias content: body.data
    readonly property bool orvaneTheme: Theme.themeId === "orvane" || Theme.themeId === ""
    readonly property color foreground: orvaneTheme ? "#FFFFFF" : Theme.colors.onSurface
    readonly property color accent: Theme.colors.accent || "#00A4DC"

    function fg(opacity) { return Qt.rgba(foreground.r, foreground.g, foreground.b, opacity) }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: scaffold.orvaneTheme ? "#0D1424" : Theme.colors.background }
            GradientStop { position: 0.55; color: scaffold.orvaneTheme ? "#0A0F1C" : Theme.colors.surfaceVariant }
            GradientStop { position: 1.0; color: scaffold.orvaneTheme ? "#04060B" : Theme.colors.surface }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 96)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(scaffold.maxWidth, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(48, (flick.height - implicitHeight) / 2 - flick.height * 0.05)
            spacing: 24

            Image {
                visible: scaffold.showLogo
                anchors.horizontalCenter: parent.horizontalCenter
                source: "assets/logo_and_text.svg"
                height: scaffold.logoHeight
                width: height * 1000 / 240
                sourceSize.height: scaffold.logoHeight * 2
                fillMode: Image.PreserveAspectFit
            }
            Item { width: 1; height: scaffold.logoGap; visible: scaffold.logoGap > 0 }

            Rectangle {
                id: card
                width: parent.width
                height: body.implicitHeight + 64
                radius: 20
                color: scaffold.orvaneTheme ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, 0.85)
                border.width: 1
                border.color: scaffold.fg(0.08)
                Behavior on height { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

                Column {
                    id: body
                    x: 32
                    y: 32
                    width: parent.width - 64
                    spacing: 16
                }
            }

            Text {
                visible: scaffold.footerText !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: scaffold.footerText
                textFormat: Text.PlainText
                color: scaffold.fg(0.4)
                font.pixelSize: 12
            }
            Item {
                width: 1
                height: scaffold.footerSpacer
                Behavior on height { NumberAnimation { duration: 180 } }
            }
        }
    }
}
