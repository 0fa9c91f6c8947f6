import QtQuick
import Orvane.Focus

// A text or icon-and-text button in the solid focus style: the whole button fills with the
// theme's onSurface while highlighted and its content reads `foreground`. Nothing inside takes
// focus, and it does not grow.
//
//   FocusableButton { text: "Retry"; onPressed: retry() }
FocusableWrapper {
    id: button
    property string text
    property url iconSource
    property real padding: 12
    signal pressed()

    solidFocus: true
    disableScale: true
    borderRadius: 8
    implicitWidth: label.implicitWidth + 2 * padding + (iconSource.toString() ? 28 : 0)
    implicitHeight: Math.max(label.implicitHeight, 20) + 2 * padding
    onSelected: button.pressed()

    Row {
        anchors.centerIn: parent
        spacing: 8
        Image {
            visible: button.iconSource.toString() !== ""
            source: button.iconSource
            width: 20; height: 20
            sourceSize: Qt.size(20, 20)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: button.text
            textFormat: Text.PlainText
            color: button.foreground
            font.pixelSize: 16
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
