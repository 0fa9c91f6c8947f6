import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Design
import Orvane.Focus

// A square icon button for screen headers. `invert` fills with onSurface and turns the glyph
// black while focused (idle glyph at idleIconAlpha); `translucent` always shows a faint fill
// (alpha 20) that strengthens to alpha 36 while focused. Hover shows the focus ring only.
FocusScope {
    id: button
    property url iconSource
    property string tooltip
    property real size: 42
    property real iconSize: 24
    property string variant: "invert" // or "translucent"
    property int idleIconAlpha: 179
    property real focusScale: 1.0
    property var navigateUp: null
    signal pressed()

    readonly property bool focused: activeFocus
    readonly property bool hovered: hover.hovered
    readonly property bool highlighted: focused || hovered
    readonly property color backgroundColor: variant === "translucent"
        ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, (focused ? 36 : 20) / 255)
        : (focused ? Theme.colors.onSurface : "transparent")
    readonly property color iconColor: variant === "translucent" ? Theme.colors.onSurface
        : (focused ? "black" : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b,
                                       idleIconAlpha / 255))

    width: size; height: size
    activeFocusOnTab: true
    scale: focusScale !== 1.0 && highlighted ? focusScale : 1.0
    Behavior on scale { NumberAnimation { duration: 120 } }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius(6)
        color: button.backgroundColor
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Image {
        id: glyph
        anchors.centerIn: parent
        source: button.iconSource
        sourceSize: Qt.size(button.iconSize, button.iconSize)
        width: button.iconSize; height: button.iconSize
        visible: false
    }
    ColorOverlay {
        anchors.fill: glyph
        source: glyph
        color: button.iconColor
    }
    FocusRing {
        anchors.fill: parent
        shown: button.highlighted
        radius: 6
        suppressGlow: Theme.isNeonPulse
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: button.pressed() }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Up && typeof navigateUp === "function") {
            navigateUp()
            event.accepted = true
        } else if (DpadKeys.isActivate(event.key, event.isAutoRepeat, true)) {
            button.pressed()
            event.accepted = true
        }
    }
}
