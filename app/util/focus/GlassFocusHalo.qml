import QtQuick
import Orvane.Design
import Orvane.Focus

// The glass halo around a focused element: a 2-pixel outline (transparent when not focused, so
// the content never moves), a faint fill and, in the Apple style, a white bloom and a drop
// shadow; elsewhere the theme's accent without bloom or shadow. Pressing grows the element
// (GlassPressScale); focusScale other than 1 scales it while focused.
GlassPressScale {
    id: halo
    property bool focused: false
    property real radius: 12
    property real focusScale: 1.0
    property real padding: 0
    property bool ringInForeground: false
    property color ringColor
    property color fillColor
    property int duration: 120
    default property alias haloContent: inner.data

    readonly property bool apple: FocusTheme.appleStyleActive
    readonly property color outline: ringColor.valid ? ringColor : (apple ? "white" : Theme.colors.accent)
    readonly property color fill: fillColor.valid ? fillColor
        : (apple ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 0.18))

    Item {
        id: frame
        anchors.fill: parent
        scale: halo.focusScale !== 1.0 && halo.focused ? halo.focusScale : 1.0
        Behavior on scale {
            enabled: halo.focusScale !== 1.0
            NumberAnimation { duration: halo.duration; easing.type: Easing.OutCubic }
        }

        SoftGlow {
            anchors.fill: background
            visible: halo.focused && halo.apple
            offsetY: 8
            blurRadius: 18
            color: "#59000000"
            cornerRadius: halo.radius
        }
        SoftGlow {
            anchors.fill: background
            visible: halo.focused && halo.apple
            blurRadius: 14
            spreadRadius: 1
            color: "#40FFFFFF"
            cornerRadius: halo.radius
        }
        Rectangle {
            id: background
            anchors.fill: parent
            radius: halo.radius
            color: halo.focused ? halo.fill : "transparent"
            border.width: halo.ringInForeground ? 0 : 2
            border.color: halo.focused ? halo.outline : "transparent"
            Behavior on color { ColorAnimation { duration: halo.duration; easing.type: Easing.OutCubic } }
        }
        Item {
            id: inner
            anchors.fill: parent
            anchors.margins: halo.padding
        }
        Rectangle {
            visible: halo.ringInForeground
            anchors.fill: parent
            radius: halo.radius
            color: "transparent"
            border.width: 2
            border.color: halo.focused ? halo.outline : "transparent"
        }
    }
}
