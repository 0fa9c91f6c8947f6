// The alert that asks before a server's self-signed certificate is accepted: title, text, Cancel
// and the destructive confirm action (the component kit's dialog actions). Back and Escape
// cancel; a tap on the barrier does nothing.
import QtQuick
import Orvane.Components
import Orvane.Design

FocusScope {
    id: root
    objectName: "selfSignedConfirmation"
    required property QtObject host

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            if (!event.isAutoRepeat)
                root.host.answerConfirmation(false)
            event.accepted = true
        }
    }

    Rectangle { anchors.fill: parent; color: "#99050710" }
    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 40)
        height: column.implicitHeight + 48
        radius: 20
        color: Theme.colors.dialogBackground
        Column {
            id: column
            x: 24; y: 24
            width: parent.width - 48
            spacing: 14
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: root.host.confirmationTitle
                textFormat: Text.PlainText
                color: Theme.colors.onSurface
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "selfSignedConfirmationText"
                width: parent.width
                wrapMode: Text.Wrap
                text: root.host.confirmationText
                textFormat: Text.PlainText
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.8)
                font.pixelSize: 14
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                AdaptiveDialogAction {
                    id: cancelAction
                    objectName: "selfSignedCancel"
                    text: root.host.cancelLabel
                    focus: true
                    focusRingColor: Theme.colors.accent
                    KeyNavigation.right: confirmAction
                    onClicked: root.host.answerConfirmation(false)
                }
                AdaptiveDialogAction {
                    id: confirmAction
                    objectName: "selfSignedConfirm"
                    text: root.host.confirmLabel
                    destructive: true
                    focusRingColor: Theme.colors.accent
                    backgroundColor: "#B3EF4444"
                    focusedBackgroundColor: "#EF4444"
                    KeyNavigation.left: cancelAction
                    onClicked: root.host.answerConfirmation(true)
                }
            }
        }
    }
}
