// The import of a TLS client certificate for one host: a PKCS#12 file (.p12 or .pfx) chosen from
// disk and its password. Failures (wrong password, unreadable file, no secure storage) show
// inside the dialog; Cancel, Back and Escape close it without storing anything.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Orvane.Components
import Orvane.Design
import Orvane.L10n

FocusScope {
    id: root
    objectName: "clientCertificateDialog"
    required property QtObject model
    readonly property color foreground: Theme.colors.onSurface
    function fg(o) { return Qt.rgba(foreground.r, foreground.g, foreground.b, o) }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            if (!event.isAutoRepeat)
                root.model.cancel()
            event.accepted = true
        }
    }

    Rectangle { anchors.fill: parent; color: "#99050710" }
    MouseArea { anchors.fill: parent }

    FileDialog {
        id: picker
        nameFilters: ["PKCS#12 (*.p12 *.pfx)"]
        onAccepted: root.model.chooseFile(selectedFile)
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(480, root.width - 40)
        height: column.implicitHeight + 48
        radius: 20
        color: Theme.colors.dialogBackground
        Column {
            id: column
            x: 24; y: 24
            width: parent.width - 48
            spacing: 12
            Text { width: parent.width; wrapMode: Text.Wrap; text: root.model.title; textFormat: Text.PlainText; color: root.fg(1); font.pixelSize: 20; font.weight: Font.DemiBold }
            Text { width: parent.width; wrapMode: Text.Wrap; text: root.model.subtitle; textFormat: Text.PlainText; color: root.fg(0.7); font.pixelSize: 14 }
            Text { width: parent.width; wrapMode: Text.Wrap; text: L10n.tr("clientCertUploadHint"); textFormat: Text.PlainText; color: root.fg(0.55); font.pixelSize: 13 }
            Row {
                width: parent.width
                spacing: 10
                AdaptiveDialogAction {
                    id: chooseAction
                    objectName: "clientCertChooseFile"
                    text: L10n.tr("clientCertChooseFile")
                    focus: true
                    focusRingColor: Theme.colors.accent
                    backgroundColor: root.fg(0.08)
                    focusedBackgroundColor: root.fg(0.16)
                    enabled: !root.model.busy
                    KeyNavigation.down: passwordField
                    onClicked: picker.open()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - chooseAction.width - 10
                    elide: Text.ElideMiddle
                    text: root.model.fileName
                    textFormat: Text.PlainText
                    color: root.fg(0.8)
                    font.pixelSize: 13
                }
            }
            TextField {
                id: passwordField
                objectName: "clientCertPassword"
                width: parent.width
                placeholderText: L10n.tr("clientCertPassword")
                echoMode: TextInput.Password
                color: root.fg(1)
                placeholderTextColor: root.fg(0.4)
                font.pixelSize: 15
                leftPadding: 14
                rightPadding: 14
                topPadding: 12
                bottomPadding: 12
                background: Rectangle {
                    radius: 12
                    color: root.fg(0.06)
                    border.width: passwordField.activeFocus ? 2 : 1
                    border.color: passwordField.activeFocus ? Theme.colors.accent : root.fg(0.12)
                }
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                enabled: !root.model.busy
                text: root.model.password
                onTextEdited: root.model.password = text
                onAccepted: root.model.importCertificate()
                KeyNavigation.up: chooseAction
                KeyNavigation.down: addAction
            }
            Text {
                objectName: "clientCertError"
                visible: text.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                text: root.model.error
                textFormat: Text.PlainText
                color: "#FFB4B4"
                font.pixelSize: 13
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                AdaptiveDialogAction {
                    id: cancelAction
                    objectName: "clientCertCancel"
                    text: L10n.tr("cancel")
                    focusRingColor: Theme.colors.accent
                    enabled: !root.model.busy
                    KeyNavigation.right: addAction
                    KeyNavigation.up: passwordField
                    onClicked: root.model.cancel()
                }
                AdaptiveDialogAction {
                    id: addAction
                    objectName: "clientCertAdd"
                    text: L10n.tr("clientCertAdd")
                    isDefault: true
                    focusRingColor: Theme.colors.accent
                    backgroundColor: Theme.colors.accent
                    focusedBackgroundColor: Theme.colors.accent
                    enabled: root.model.canImport
                    KeyNavigation.left: cancelAction
                    KeyNavigation.up: passwordField
                    onClicked: root.model.importCertificate()
                }
            }
        }
    }
}
