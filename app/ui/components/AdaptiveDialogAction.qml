// The button of one dialog action. Apple idiom: a plain label, bold when default, red when
// destructive. Elsewhere, with a focus-ring or background colour: white label, 16 by 12
// padding, and while focused a 15 % overlay and a 2.5 px ring of the ring colour inside the
// edge; otherwise a plain text button.
import QtQuick
import QtQuick.Controls
import Orvane.Components

Button {
    id: action
    property bool apple: false
    property bool isDefault: false
    property bool destructive: false
    property color focusRingColor: "transparent"
    property color backgroundColor: "transparent"
    property color focusedBackgroundColor: "transparent"
    readonly property bool styled: !apple && (focusRingColor.a > 0 || backgroundColor.a > 0)
    readonly property color ring: focusRingColor.a > 0 ? focusRingColor : "white"

    flat: !styled || backgroundColor.a === 0
    leftPadding: styled ? 16 : 8
    rightPadding: styled ? 16 : 8
    topPadding: styled ? 12 : 6
    bottomPadding: styled ? 12 : 6

    contentItem: Text {
        text: action.text
        textFormat: Text.PlainText
        font.bold: action.apple && action.isDefault
        font.pixelSize: 15
        color: action.apple ? (action.destructive ? "#FF3B30" : "#0A84FF") : action.styled ? "white" : "#8AB4F8"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: !action.styled ? "transparent"
             : action.backgroundColor.a > 0 && action.activeFocus && action.focusedBackgroundColor.a > 0
               ? action.focusedBackgroundColor : action.backgroundColor
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: action.styled && action.activeFocus
            color: Qt.rgba(action.ring.r, action.ring.g, action.ring.b, 0.15)
            border.width: 2.5
            border.color: action.ring
        }
    }
}
