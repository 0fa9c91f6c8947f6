// Opens a web link. In the TV layout it shows the link as a QR code to scan with a phone, with
// a row that still opens it (cancel or dismissal opens nothing); elsewhere the link goes to the
// system browser at once. Screens call showQrOrLaunch(title, url).
import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.Components
import Orvane.L10n

Item {
    id: launcher
    // Hands an address to the system; replaceable so that a test sees what would open.
    property var openExternally: (url) => Qt.openUrlExternally(url)
    readonly property alias dialogOpen: dialog.visible

    signal launched(string url)

    function showQrOrLaunch(title, url) {
        if (Kit.layout !== "tv") {
            launch(url)
            return
        }
        dialog.title = title
        dialog.url = url
        dialog.openFrom(launcher.Window.window)
    }

    function launch(url) {
        launcher.launched(url)
        launcher.openExternally(url)
    }

    FocusRestoringDialog {
        id: dialog
        objectName: "linkDialog"
        property string url
        parent: Overlay.overlay
        standardButtons: Dialog.Cancel
        palette.window: Theme.colors.dialogBackground
        palette.windowText: Theme.colors.onSurface
        palette.text: Theme.colors.onSurface
        palette.button: Theme.colors.surfaceVariant
        palette.buttonText: Theme.colors.onSurface
        palette.base: Theme.colors.dialogBackground
        background: Rectangle {
            color: Theme.colors.dialogBackground
            radius: Theme.dialogRadius
            border.width: Theme.borders.dialogOutline.width
            border.color: Theme.borders.dialogOutline.color
        }
        onAccepted: launcher.launch(url)

        Column {
            width: 300
            spacing: 0
            Item { width: 1; height: 8 }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180 + 24; height: 180 + 24
                radius: Theme.radius(12)
                color: Theme.colors.onSurface
                SignInQrCode {
                    objectName: "linkQr"
                    x: 12; y: 12
                    width: 180; height: 180
                    text: dialog.url
                    foreground: Theme.colors.background
                    background: Theme.colors.onSurface
                }
            }
            Item { width: 1; height: 16 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: L10n.tr("scanWithYourPhone")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Kit.withAlpha(Theme.colors.onSurface, 0.7)
            }
            Item { width: 1; height: 4 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.url
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: 11
                color: Kit.withAlpha(Theme.colors.onSurface, 0.54)
            }
            Item { width: 1; height: 16 }
            Rectangle {
                id: openRow
                objectName: "openLinkRow"
                anchors.horizontalCenter: parent.horizontalCenter
                width: openContent.implicitWidth + 48
                height: openContent.implicitHeight + 24
                radius: Theme.radius(height / 2)
                focus: true
                activeFocusOnTab: true
                color: activeFocus ? Kit.withAlpha(Theme.colors.onSurface, 0.12) : "transparent"
                border.width: activeFocus ? 2 : 0
                border.color: Theme.colors.primary
                Keys.onReturnPressed: dialog.accept()
                Keys.onEnterPressed: dialog.accept()
                TapHandler { onTapped: dialog.accept() }
                Row {
                    id: openContent
                    anchors.centerIn: parent
                    spacing: 16
                    AdaptiveIcon { name: "open_in_browser"; size: 22; iconColor: Kit.withAlpha(Theme.colors.onSurface, 0.7) }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.tr("openLink")
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        color: Theme.colors.onSurface
                    }
                }
            }
        }
    }
}
