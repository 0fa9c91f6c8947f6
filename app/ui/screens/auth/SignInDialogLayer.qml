// The dialogs the sign-in flow and the account switcher wait on, drawn above the pages: the
// profile-PIN dialog, the confirmation that allows a server's self-signed certificate and the
// client-certificate import. What is shown comes from the host (SignInDialogs); each dialog
// takes the focus while it is open and gives it back to where it was when it closes.
import QtQuick
import Orvane.Pin
import Orvane.SignIn

Item {
    id: layer
    objectName: "signInDialogLayer"
    property QtObject host: SignInDialogs
    readonly property bool showing: host !== null && (host.pinDialog !== null || host.confirming || host.certificateImport !== null)
    property Item previousFocus: null
    visible: showing
    enabled: showing

    onShowingChanged: {
        if (showing) {
            previousFocus = layer.Window.activeFocusItem
        } else if (previousFocus) {
            previousFocus.forceActiveFocus()
            previousFocus = null
        }
    }

    Repeater {
        model: layer.host && layer.host.pinDialog ? [layer.host.pinDialog] : []
        delegate: PinEntryDialog {
            required property var modelData
            objectName: "signInPinDialog"
            anchors.fill: parent
            dialog: modelData
            Component.onCompleted: forceActiveFocus()
        }
    }

    Repeater {
        model: layer.host && layer.host.confirming ? [layer.host] : []
        delegate: SelfSignedConfirmationDialog {
            required property var modelData
            anchors.fill: parent
            host: modelData
            Component.onCompleted: forceActiveFocus()
        }
    }

    Repeater {
        model: layer.host && layer.host.certificateImport ? [layer.host.certificateImport] : []
        delegate: ClientCertificateDialog {
            required property var modelData
            anchors.fill: parent
            model: modelData
            Component.onCompleted: forceActiveFocus()
        }
    }
}
