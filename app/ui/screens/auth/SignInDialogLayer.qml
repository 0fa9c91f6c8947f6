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

    function holds(item) {
        for (let it = item; it; it = it.parent)
            if (it === layer)
                return true
        return false
    }
    // The last element outside the dialogs that had the focus: it gets it back when they close.
    Connections {
        target: layer.Window.window
        function onActiveFocusItemChanged() {
            const focused = layer.Window.activeFocusItem
            // The window's root holds the focus only while nothing else does (a dialog going away).
            if (focused && focused !== layer.Window.contentItem && !layer.holds(focused))
                layer.previousFocus = focused
        }
    }
    onShowingChanged: {
        if (showing || !previousFocus)
            return
        // The element may be disabled meanwhile (a form that is busy): then the nearest
        // enclosing one that can hold the focus takes it.
        let target = previousFocus
        while (target && !(target.enabled && target.visible))
            target = target.parent
        if (target)
            target.forceActiveFocus()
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
