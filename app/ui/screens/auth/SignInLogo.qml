// The logo over the sign-in card (the scaffold's header), centred, with an optional gap below.
import QtQuick

Item {
    property real logoHeight: 80
    property real gap: 0
    implicitHeight: logoHeight + gap
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        source: "assets/logo_and_text.svg"
        height: parent.logoHeight
        width: height * 1000 / 240
        sourceSize.height: parent.logoHeight * 2
        fillMode: Image.PreserveAspectFit
    }
}
