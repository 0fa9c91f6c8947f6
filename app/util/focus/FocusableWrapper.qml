import QtQuick
import Orvane.Design
import Orvane.Focus

// One focus stop that works alike with a D-pad, a controller, a keyboard and a mouse. The ring
// style shows the theme's focus ring (and glow) while focused or hovered; the solid style fills
// with onSurface while highlighted (focus in keyboard mode, hover otherwise) and hands its
// content a readable `foreground`. A focused wrapper grows to 1.02 unless disableScale.
//
// Select activates on its key-down (repeats ignored, its key-up swallowed); an arrow is handled
// only when the matching navigateUp/Down/Left/Right function is set, otherwise it travels on to
// the enclosing components and Qt's own focus traversal.
FocusScope {
    id: wrapper

    property real borderRadius: 8
    property bool solidFocus: false
    property bool disableScale: false
    property bool hoverHighlight: false
    property bool suppressFocusGlow: false
    property color focusColor
    property bool scrollOnFocus: false
    property real scrollAlignment: 0.5
    property var navigateUp: null
    property var navigateDown: null
    property var navigateLeft: null
    property var navigateRight: null
    property bool selectable: true
    property string semanticLabel
    // A held select key means long press (after holdDuration) instead of select on release.
    property bool longPressSelect: false
    property alias holdDuration: hold.duration
    default property alias content: contentHolder.data

    signal selected()
    signal longPressed()
    signal focusChange(bool hasFocus)

    readonly property bool focused: activeFocus
    property bool hovered: hover.hovered
    readonly property bool highlighted: solidFocus
        ? (InputMode.keyboard ? focused : hovered)
        : (focused || (hoverHighlight && hovered))
    // What content draws in: the readable colour on the solid fill while highlighted.
    readonly property color foreground: solidFocus && highlighted ? FocusTheme.solidFocusForeground
                                                                 : Theme.colors.onSurface

    activeFocusOnTab: true
    Accessible.name: semanticLabel
    Accessible.role: Accessible.Button
    scale: focused && !disableScale ? 1.02 : 1.0
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    onActiveFocusChanged: {
        if (!activeFocus) hold.cancel()
        else if (scrollOnFocus) Qt.callLater(() => { if (wrapper.activeFocus) ScrollUtils.reveal(wrapper, wrapper.scrollAlignment) })
        wrapper.focusChange(activeFocus)
    }


    Rectangle {
        id: background
        anchors.fill: parent
        radius: Theme.radius(wrapper.borderRadius)
        color: wrapper.solidFocus && wrapper.highlighted ? FocusTheme.solidFill : "transparent"
        border.width: wrapper.solidFocus ? 1 : 0
        border.color: wrapper.solidFocus && wrapper.highlighted ? Theme.borders.focusBorder.color : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    FocusRing {
        anchors.fill: parent
        shown: !wrapper.solidFocus && wrapper.highlighted
        ringColor: FocusTheme.resolveColor(wrapper.focusColor)
        radius: wrapper.borderRadius
        suppressGlow: wrapper.suppressFocusGlow
    }

    HoverHandler {
        id: hover
        enabled: wrapper.hoverHighlight || wrapper.solidFocus
        cursorShape: wrapper.selectable ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: (point, button) => {
            if (button === Qt.RightButton) wrapper.longPressed()
            else if (wrapper.selectable) wrapper.selected()
        }
        onLongPressed: wrapper.longPressed()
    }

    SelectHold {
        id: hold
        onHeld: wrapper.longPressed()
    }

    function callArrow(key) {
        const f = key === Qt.Key_Up ? navigateUp : key === Qt.Key_Down ? navigateDown
                : key === Qt.Key_Left ? navigateLeft : key === Qt.Key_Right ? navigateRight : null
        if (typeof f !== "function") return false
        f()
        return true
    }

    Keys.onPressed: (event) => {
        if (longPressSelect && selectable && DpadKeys.isSelect(event.key)) {
            if (!event.isAutoRepeat) hold.press()
            event.accepted = true
            return
        }
        if (selectable && DpadKeys.isSelect(event.key)) {
            if (DpadKeys.oneShotSelect(event.key, event.isAutoRepeat, true)) {
                event.accepted = true
                if (!event.isAutoRepeat) wrapper.selected()
                return
            }
        }
        event.accepted = DpadKeys.isDirectional(event.key) && callArrow(event.key)
    }
    Keys.onReleased: (event) => {
        if (longPressSelect && selectable && DpadKeys.isSelect(event.key) && !event.isAutoRepeat) {
            // A key-up whose key-down this wrapper never saw runs nothing.
            if (hold.release()) wrapper.selected()
            event.accepted = true
            return
        }
        event.accepted = DpadKeys.oneShotSelect(event.key, event.isAutoRepeat, false)
    }
}
