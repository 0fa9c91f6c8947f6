// The sign-in page: user name and password, or Quick Connect on Jellyfin (the code, its QR code
// and the wait for approval); in tenant mode the tenant's sign-in. Back (server mode) goes to
// the user picker or the server list. On a TV the fields open the on-screen keyboard, Back with
// a keyboard open only closes it, and the QR code stands beside the form.
import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.Focus
import Orvane.L10n
import Orvane.SignIn
import Orvane.Components as Components

FocusScope {
    id: screen
    property var page: ({})
    objectName: "page:LoginScreen"
    focus: true
    readonly property QtObject vm: SignInScreens.login(page.args || {}, screen)
    readonly property bool tv: SignInLook.tvLayout
    readonly property bool quickConnectShown: vm.quickConnectSelected && vm.quickConnectAvailable
    readonly property bool qrBeside: vm.quickConnectSelected && vm.quickConnectApprovalAddress !== ""
                                     && (tv || (Math.min(width, height) >= 600 && width > height))
    readonly property bool keyboardOpen: usernameField.keyboardOpen || passwordField.keyboardOpen

    // Back: an open on-screen keyboard closes first; then, in server mode, the screen's own Back.
    SignInBackScope {
        current: (!screen.vm.tenantMode || screen.keyboardOpen) && screen.StackView.status === StackView.Active
        onBack: {
            if (!screen.closeKeyboard())
                screen.vm.back()
        }
    }
    Keys.onPressed: (event) => { event.accepted = FocusTraversal.move(screen, event.key) }

    Rectangle { anchors.fill: parent; color: "#0A0F1C"; visible: screen.vm.resolving }
    BusyIndicator { anchors.centerIn: parent; visible: screen.vm.resolving; running: visible }

    Components.LoginScaffold {
        id: scaffold
        anchors.fill: parent
        bottomInset: screen.tv && screen.keyboardOpen ? 280 : 0
        revealTarget: screen.keyboardField()
        visible: !screen.vm.resolving
        maxContentWidth: screen.qrBeside ? 900 : 600
        header: Component { SignInLogo { logoHeight: 64; gap: 24 } }
        footer: Component {
            Item {
                height: screen.tv && screen.keyboardOpen ? 280 : 0
                Behavior on height { NumberAnimation { duration: 180 } }
            }
        }

        Row {
            width: parent.width
            spacing: screen.qrBeside ? 40 : 0
            Column {
                id: main
                width: screen.qrBeside ? parent.width - 40 - qrBlock.width : parent.width
                spacing: 16

                Text { text: L10n.tr("signIn"); textFormat: Text.PlainText; color: SignInLook.foreground; font.pixelSize: 26; font.weight: Font.Bold }
                Text { width: parent.width; wrapMode: Text.Wrap; text: screen.vm.subtitle; textFormat: Text.PlainText; color: SignInLook.fg(0.5); font.pixelSize: 14 }

                Row {
                    visible: screen.vm.quickConnectAvailable
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    SignInButton {
                        id: modeQuickConnect
                        objectName: "modeQuickConnect"
                        text: L10n.tr("quickConnect")
                        primary: screen.vm.quickConnectSelected
                        onClicked: screen.vm.selectQuickConnect()
                    }
                    SignInButton {
                        id: modePassword
                        objectName: "modePassword"
                        text: L10n.tr("password")
                        primary: !screen.vm.quickConnectSelected
                        onClicked: { screen.vm.selectPassword(); screen.focusEntry() }
                    }
                }

                // Quick Connect.
                Column {
                    visible: screen.quickConnectShown
                    width: parent.width
                    spacing: 14
                    Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.tr("quickConnectInstruction"); textFormat: Text.PlainText; color: SignInLook.fg(0.85); font.pixelSize: 15 }
                    BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; visible: screen.vm.quickConnectCode === "" && screen.vm.errorMessage === ""; running: visible }
                    Text {
                        objectName: "quickConnectCode"
                        visible: screen.vm.quickConnectCode !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screen.vm.quickConnectCode
                        textFormat: Text.PlainText
                        color: SignInLook.accent
                        font.pixelSize: 48
                        font.weight: Font.Bold
                        font.letterSpacing: 8
                        font.family: "monospace"
                        LayoutMirroring.enabled: false
                    }
                    Loader {
                        anchors.horizontalCenter: parent.horizontalCenter
                        active: !screen.qrBeside && screen.vm.quickConnectCode !== "" && screen.vm.quickConnectApprovalAddress !== ""
                        visible: active
                        sourceComponent: qrComponent
                    }
                    Row {
                        visible: screen.vm.quickConnectCode !== ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        BusyIndicator { width: 18; height: 18; running: parent.visible }
                        Text { text: L10n.tr("waitingForAuthorization"); textFormat: Text.PlainText; color: SignInLook.fg(0.6); font.pixelSize: 14 }
                    }
                }

                // Name and password.
                Column {
                    visible: !screen.quickConnectShown
                    width: parent.width
                    spacing: 12
                    SignInField {
                        id: usernameField
                        objectName: "usernameField"
                        visible: screen.vm.showUsernameField
                        width: parent.width
                        label: L10n.tr("username")
                        suggestions: screen.vm.recentUsernames
                        text: screen.vm.username
                        readOnly: screen.vm.loading
                        onTextEdited: screen.vm.username = usernameField.text
                        onAccepted: screen.vm.showPasswordField ? passwordField.forceActiveFocus() : signInButton.forceActiveFocus()
                        KeyNavigation.down: screen.vm.showPasswordField ? passwordField : signInButton
                        KeyNavigation.up: screen.vm.quickConnectAvailable ? modePassword : null
                    }
                    Row {
                        visible: screen.vm.showPasswordField
                        width: parent.width
                        spacing: 12
                        SignInField {
                            id: passwordField
                            objectName: "passwordField"
                            width: parent.width - (screen.tv ? 56 + 12 : 0)
                            label: L10n.tr("password")
                            password: true
                            readOnly: screen.vm.loading
                            text: screen.vm.password
                            onTextEdited: screen.vm.password = passwordField.text
                            onAccepted: screen.vm.signIn()
                            KeyNavigation.down: signInButton
                            KeyNavigation.up: screen.vm.showUsernameField ? usernameField
                                              : screen.vm.quickConnectAvailable ? modePassword : null
                            KeyNavigation.right: screen.tv ? revealButton : null
                        }
                        // On a TV the show/hide control is a button of its own beside the field.
                        SignInButton {
                            id: revealButton
                            objectName: "revealButton"
                            visible: screen.tv
                            width: 56; height: 56; minWidth: 56
                            anchors.verticalCenter: passwordField.verticalCenter
                            text: passwordField.revealed ? "◉" : "○"
                            ToolTip.visible: activeFocus
                            ToolTip.text: passwordField.revealed ? L10n.tr("tarselHidePassword") : L10n.tr("tarselShowPassword")
                            onClicked: passwordField.revealed = !passwordField.revealed
                            KeyNavigation.left: passwordField
                            KeyNavigation.down: signInButton
                        }
                    }
                }

                Text {
                    objectName: "loginError"
                    visible: screen.vm.errorMessage !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: screen.vm.errorMessage
                    textFormat: Text.PlainText
                    color: SignInLook.error
                    font.pixelSize: 14
                }
                SignInButton { id: selfSignedButton; visible: screen.vm.offerSelfSigned; text: L10n.tr("settingsAllowSelfSignedCerts"); onClicked: screen.vm.allowSelfSignedAndRetry() }
                SignInButton { id: clientCertButton; visible: screen.vm.offerClientCertificate; text: L10n.tr("clientCertAddButton"); onClicked: screen.vm.importClientCertificateAndRetry() }

                Flow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    SignInButton {
                        id: backButton
                        objectName: "backButton"
                        visible: screen.vm.showBack
                        text: L10n.tr("back")
                        onClicked: screen.vm.back()
                        KeyNavigation.up: screen.lastEntry()
                    }
                    SignInButton {
                        id: signInButton
                        objectName: "signInButton"
                        visible: !screen.quickConnectShown
                        primary: true
                        KeyNavigation.up: screen.lastEntry()
                        text: L10n.tr("signIn")
                        busy: screen.vm.loading
                        enabled: !screen.vm.loading
                        onClicked: screen.vm.signIn()
                    }
                }
            }
            Loader {
                id: qrBlock
                active: screen.qrBeside
                visible: active
                sourceComponent: qrComponent
            }
        }
    }

    // The approval address as a QR code with its hint: 200 beside the form, 140 under the code.
    // Off a TV a tap opens the address in the browser.
    Component {
        id: qrComponent
        Column {
            spacing: 8
            Components.SignInQrCodeFrame {
                objectName: "quickConnectQr"
                anchors.horizontalCenter: parent.horizontalCenter
                size: screen.qrBeside ? 200 : 140
                text: screen.vm.quickConnectApprovalAddress
                MouseArea {
                    anchors.fill: parent
                    enabled: !screen.tv
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Qt.openUrlExternally(screen.vm.quickConnectApprovalAddress)
                }
            }
            Text {
                width: screen.qrBeside ? 220 : 260
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screen.tv ? L10n.tr("quickConnectScanHint") : L10n.tr("quickConnectTapOrScanHint")
                textFormat: Text.PlainText
                color: SignInLook.fg(0.5)
                font.pixelSize: 12
            }
        }
    }

    // Closes an open on-screen keyboard and focuses its field again; false when none was open.
    function closeKeyboard() {
        const field = keyboardField()
        if (!field)
            return false
        field.closeKeyboard()
        field.forceActiveFocus()
        return true
    }
    // The field whose on-screen keyboard is open, or null.
    function keyboardField() {
        for (const field of [usernameField, passwordField])
            if (field.keyboardOpen)
                return field
        return null
    }
    // The field above the buttons: Up from them returns to the last credential field.
    function lastEntry() {
        if (quickConnectShown)
            return null
        return vm.showPasswordField ? passwordField : vm.showUsernameField ? usernameField : null
    }
    function focusEntry() {
        if (vm.showUsernameField) usernameField.forceActiveFocus()
        else if (vm.showPasswordField) passwordField.forceActiveFocus()
        else signInButton.forceActiveFocus()
    }
    // A D-pad user starts on the credentials, or on the selected mode while Quick Connect shows.
    function placeFirstFocus() {
        if (vm.quickConnectSelected && vm.quickConnectAvailable)
            modeQuickConnect.forceActiveFocus()
        else
            focusEntry()
    }
    property bool wasResolving: true
    property bool wasLoading: false
    property bool wasOfferingCertificate: false
    Connections {
        target: screen.vm
        function onChanged() {
            if (screen.wasResolving && !screen.vm.resolving) {
                screen.wasResolving = false
                screen.placeFirstFocus()
            }
            // A refused attempt returns focus to the password (or Sign In) on a TV, and a
            // certificate prompt focuses its button.
            const offering = screen.vm.offerSelfSigned || screen.vm.offerClientCertificate
            if (offering && !screen.wasOfferingCertificate)
                (screen.vm.offerSelfSigned ? selfSignedButton : clientCertButton).forceActiveFocus()
            else if (screen.tv && screen.wasLoading && !screen.vm.loading && screen.vm.errorMessage !== "")
                (screen.vm.showPasswordField ? passwordField : signInButton).forceActiveFocus()
            screen.wasOfferingCertificate = offering
            screen.wasLoading = screen.vm.loading
        }
    }

    Component.onCompleted: {
        vm.start()
        if (!vm.resolving) {
            wasResolving = false
            placeFirstFocus()
        }
    }
}
