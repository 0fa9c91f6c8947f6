// A capsule button of a banner: the colour at 14 % behind its label in the colour.
import QtQuick

Rectangle {
    id: capsule
    property string label
    property color tint: "white"
    signal tapped()

    implicitWidth: text.implicitWidth + 28
    implicitHeight: text.implicitHeight + 14
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    clip: true
    Text {
        id: text
        anchors.centerIn: parent
        text: capsule.label
        textFormat: Text.PlainText
        font.pixelSize: 13; font.weight: Font.DemiBold
        color: capsule.tint
    }
    MouseArea { anchors.fill: parent; onClicked: capsule.tapped() }
}
