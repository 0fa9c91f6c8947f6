// Approving another device's Quick Connect sign-in: the code field (digits only, at most 8),
// Cancel and Authorize. Authorize with an empty field does nothing.
import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.L10n

Rectangle {
    id: dialog
    objectName: "quickConnectDialog"
    required property QtObject model // QuickConnectCodeDialog
    signal closed()
    visible: false
    width: 360
    height: column.implicitHeight + 40
    radius: Theme.dialogRadius
    color: Qt.rgba(Qt.color(Theme.colors.surface).r, Qt.color(Theme.colors.surface).g, Qt.color(Theme.colors.surface).b, 0.9)

    function open() { field.text = ""; visible = true; field.forceActiveFocus() }
    function submit() { if (model.authorize(field.text)) { visible = false; closed() } }

    Column {
        id: column
        x: 20; y: 20
        width: parent.width - 40
        spacing: 16
        Text {
            text: L10n.tr("quickConnect")
            textFormat: Text.PlainText
            color: Theme.colors.onSurface
            font.pixelSize: 20; font.weight: Font.DemiBold
        }
        TextField {
            id: field
            objectName: "quickConnectCode"
            width: parent.width
            placeholderText: L10n.tr("quickConnectEnterCode")
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 8
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
            color: Theme.colors.onSurface
            onAccepted: dialog.submit()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button { objectName: "quickConnectCancel"; text: L10n.tr("cancel"); onClicked: { dialog.visible = false; dialog.closed() } }
            Button { objectName: "quickConnectAuthorize"; text: L10n.tr("quickConnectAuthorize"); highlighted: true; onClicked: dialog.submit() }
        }
    }
}
