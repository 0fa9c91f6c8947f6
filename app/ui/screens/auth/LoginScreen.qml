// The sign-in page: user name and password, or Quick Connect on Jellyfin (the code, its QR code
// and the wait for approval); in tenant mode the tenant's sign-in. Back (server mode) goes to
// the user picker or the server list.
import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.L10n
import Orvane.SignIn
import Orvane.Components as Components

FocusScope {
    id: screen
    property var page: ({})
    objectName: "page:LoginScreen"
    focus: true
    readonly property QtObject vm: SignInScreens.login(page.args || {}, screen)
    readonly property bool qrBeside: vm.quickConnectSelected && vm.quickConnectApprovalAddress !== ""
                                     && Math.min(width, height) >= 600 && width > height

    SignInBackScope {
        current: !screen.vm.tenantMode && screen.StackView.status === StackView.Active
        onBack: screen.vm.back()
    }

    Rectangle { anchors.fill: parent; color: "#0A0F1C"; visible: screen.vm.resolving }
    BusyIndicator { anchors.centerIn: parent; visible: screen.vm.resolving; running: visible }

    LoginScaffold {
        id: scaffold
        anchors.fill: parent
        visible: !screen.vm.resolving
        focus: visible
        maxWidth: screen.qrBeside ? 900 : 600
        logoHeight: 64
        logoGap: 0

        Row {
            width: parent.width
            spacing: screen.qrBeside ? 40 : 0
            Column {
                id: main
                width: screen.qrBeside ? parent.width - 240 : parent.width
                spacing: 16

                Text { text: L10n.tr("signIn"); textFormat: Text.PlainText; color: scaffold.foreground; font.pixelSize: 26; font.weight: Font.Bold }
                Text { width: parent.width; wrapMode: Text.Wrap; text: screen.vm.subtitle; textFormat: Text.PlainText; color: scaffold.fg(0.5); font.pixelSize: 14 }

                Row {
                    visible: screen.vm.quickConnectAvailable
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    SignInButton { objectName: "modeQuickConnect"; text: L10n.tr("quickConnect"); primary: screen.vm.quickConnectSelected; onClicked: screen.vm.selectQuickConnect() }
                    SignInButton { objectName: "modePassword"; text: L10n.tr("password"); primary: !screen.vm.quickConnectSelected; onClicked: { screen.vm.selectPassword(); screen.focusEntry() } }
                }

                // Quick Connect.
                Column {
                    visible: screen.vm.quickConnectSelected && screen.vm.quickConnectAvailable
                    width: parent.width
                    spacing: 14
                    Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.tr("quickConnectInstruction"); textFormat: Text.PlainText; color: scaffold.fg(0.85); font.pixelSize: 15 }
                    BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; visible: screen.vm.quickConnectCode === "" && screen.vm.errorMessage === ""; running: visible }
                    Text {
                        objectName: "quickConnectCode"
                        visible: screen.vm.quickConnectCode !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screen.vm.quickConnectCode
                        textFormat: Text.PlainText
                        color: scaffold.accent
                        font.pixelSize: 48
                        font.weight: Font.Bold
                        font.letterSpacing: 8
                        font.family: "monospace"
                    }
                    Column {
                        visible: !screen.qrBeside && screen.vm.quickConnectApprovalAddress !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Components.SignInQrCodeFrame { size: 120; anchors.horizontalCenter: parent.horizontalCenter; text: screen.vm.quickConnectApprovalAddress }
                        Text { width: 260; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.tr("quickConnectTapOrScanHint"); textFormat: Text.PlainText; color: scaffold.fg(0.5); font.pixelSize: 12 }
                    }
                    Row {
                        visible: screen.vm.quickConnectCode !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        BusyIndicator { width: 18; height: 18; running: parent.visible }
                        Text { text: L10n.tr("waitingForAuthorization"); textFormat: Text.PlainText; color: scaffold.fg(0.6); font.pixelSize: 14 }
                    }
                }

                // Name and password.
                Column {
                    visible: !(screen.vm.quickConnectSelected && screen.vm.quickConnectAvailable)
                    width: parent.width
                    spacing: 12
                    SignInField {
                        id: usernameField
                        objectName: "usernameField"
                        visible: screen.vm.showUsernameField
                        width: parent.width
                        label: L10n.tr("username")
                        text: screen.vm.username
                        readOnly: screen.vm.loading
                        input.onTextEdited: screen.vm.username = usernameField.text
                        onAccepted: screen.vm.showPasswordField ? passwordField.forceActiveFocus() : signInButton.forceActiveFocus()
                        KeyNavigation.down: screen.vm.showPasswordField ? passwordField : signInButton
                    }
                    SignInField {
                        id: passwordField
                        objectName: "passwordField"
                        visible: screen.vm.showPasswordField
                        width: parent.width
                        label: L10n.tr("password")
                        password: true
                        readOnly: screen.vm.loading
                        text: screen.vm.password
                        input.onTextEdited: screen.vm.password = passwordField.text
                        onAccepted: screen.vm.signIn()
                        KeyNavigation.down: signInButton
                        KeyNavigation.up: screen.vm.showUsernameField ? usernameField : null
                    }
                }

                Text {
                    objectName: "loginError"
                    visible: screen.vm.errorMessage !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: screen.vm.errorMessage
                    textFormat: Text.PlainText
                    color: scaffold.orvaneTheme ? "#EF4444" : Theme.colors.statusRequested
                    font.pixelSize: 14
                }
                SignInButton { visible: screen.vm.offerSelfSigned; text: L10n.tr("settingsAllowSelfSignedCerts"); onClicked: screen.vm.allowSelfSignedAndRetry() }
                SignInButton { visible: screen.vm.offerClientCertificate; text: L10n.tr("clientCertAddButton"); onClicked: screen.vm.importClientCertificateAndRetry() }

                Flow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    SignInButton {
                        visible: screen.vm.showBack
                        text: L10n.tr("back")
                        onClicked: screen.vm.back()
                    }
                    SignInButton {
                        id: signInButton
                        objectName: "signInButton"
                        visible: !(screen.vm.quickConnectSelected && screen.vm.quickConnectAvailable)
                        primary: true
                        text: L10n.tr("signIn")
                        busy: screen.vm.loading
                        enabled: !screen.vm.loading
                        onClicked: screen.vm.signIn()
                    }
                }
            }
            Column {
                visible: screen.qrBeside
                width: 200
                spacing: 8
                Components.SignInQrCodeFrame { size: 180; text: screen.qrBeside ? screen.vm.quickConnectApprovalAddress : "" }
                Text { width: 220; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.tr("quickConnectTapOrScanHint"); textFormat: Text.PlainText; color: scaffold.fg(0.5); font.pixelSize: 12 }
            }
        }
    }

    function focusEntry() {
        if (vm.showUsernameField) usernameField.forceActiveFocus()
        else if (vm.showPasswordField) passwordField.forceActiveFocus()
        else signInButton.forceActiveFocus()
    }
    property bool wasResolving: true
    Connections {
        target: screen.vm
        function onChanged() {
            if (screen.wasResolving && !screen.vm.resolving) {
                screen.wasResolving = false
                if (!screen.vm.quickConnectSelected)
                    screen.focusEntry()
            }
        }
    }

    Component.onCompleted: {
        vm.start()
        if (!vm.resolving && !vm.quickConnectSelected)
            focusEntry()
    }
}
