// A QR code framed for scanning: modules in the theme's background colour on its onSurface
// colour, in an onSurface frame with 10 of padding and a radius of 12.
import QtQuick
import Orvane.Design
import Orvane.Components

Rectangle {
    id: frame
    property string text
    property real size: 200
    implicitWidth: size + 20
    implicitHeight: size + 20
    radius: 12
    color: Theme.colors.onSurface
    SignInQrCode {
        objectName: "qr"
        x: 10; y: 10
        width: frame.size; height: frame.size
        text: frame.text
        foreground: Theme.colors.background
        background: Theme.colors.onSurface
    }
}
