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

    component DialogButton: Button {
        id: button
        property bool filled: false
        contentItem: Text {
            text: button.text
            textFormat: Text.PlainText
            color: button.filled ? Theme.colors.onAccent : Theme.colors.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitWidth: 96
            implicitHeight: 40
            radius: 20
            color: button.filled ? Theme.colors.accent : "transparent"
            border.width: button.activeFocus ? 2 : 0
            border.color: Theme.borders.focusBorder.color
        }
    }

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
            placeholderTextColor: Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.5)
            font.pixelSize: 18
            font.letterSpacing: 2
            leftPadding: 12
            background: Rectangle {
                implicitHeight: 44
                radius: 8
                color: Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.06)
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? Theme.colors.accent : Qt.rgba(1, 1, 1, 0.2)
            }
            onAccepted: dialog.submit()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton { objectName: "quickConnectCancel"; text: L10n.tr("cancel"); onClicked: { dialog.visible = false; dialog.closed() } }
            DialogButton { objectName: "quickConnectAuthorize"; text: L10n.tr("quickConnectAuthorize"); filled: true; onClicked: dialog.submit() }
        }
    }
}
