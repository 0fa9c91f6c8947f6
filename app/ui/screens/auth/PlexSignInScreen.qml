// Plex sign-in: the link code to approve on another device (or the password form), then the
// account's servers; the only server is connected at once. On a TV the link code's QR code
// stands beside the content instead of the link button, and the form's fields open the
// on-screen keyboard.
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
    objectName: "page:PlexSignInScreen"
    focus: true
    readonly property QtObject vm: SignInScreens.plexSignIn(page.args || {}, screen)
    readonly property bool tv: SignInLook.tvLayout
    readonly property bool qrShown: tv && vm.view === "pin" && vm.linkAddress !== ""
    readonly property bool keyboardOpen: login.keyboardOpen || plexPassword.keyboardOpen || codeField.keyboardOpen

    SignInBackScope {
        current: screen.StackView.status === StackView.Active
        onBack: {
            if (!screen.closeKeyboard())
                screen.vm.back()
        }
    }
    Keys.onPressed: (event) => { event.accepted = FocusTraversal.move(screen, event.key) }
    RequestInitialFocus { scope: screen; canClaim: screen.StackView.status === StackView.Active }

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
        for (const field of [login, plexPassword, codeField])
            if (field.keyboardOpen)
                return field
        return null
    }

    Components.LoginScaffold {
        id: scaffold
        anchors.fill: parent
        bottomInset: screen.tv && screen.keyboardOpen ? 280 : 0
        revealTarget: screen.keyboardField()
        maxContentWidth: screen.qrShown ? 900 : 700
        header: Component { SignInLogo { logoHeight: 80 } }
        // Room under the form while the on-screen keyboard covers the lower part of the screen.
        footer: Component {
            Item {
                height: screen.tv && screen.keyboardOpen ? 280 : 0
                Behavior on height { NumberAnimation { duration: 180 } }
            }
        }

      Row {
        width: parent.width
        spacing: screen.qrShown ? 40 : 0
      Column {
        width: screen.qrShown ? parent.width - 40 - plexQr.width : parent.width
        spacing: 16

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Components.ServerTypeIcon { anchors.verticalCenter: parent.verticalCenter; serverType: "plex"; size: 28; logoColor: "#F2BC45" }
            Text { text: L10n.tr("signInWithPlex"); textFormat: Text.PlainText; color: SignInLook.foreground; font.pixelSize: 24; font.weight: Font.Bold }
        }

        Text {
            visible: screen.vm.view === "error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.vm.errorText
            textFormat: Text.PlainText
            color: Theme.colors.statusRequested
        }
        Column {
            visible: screen.vm.view === "connecting" || screen.vm.view === "progress"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; running: parent.visible }
            Text { visible: screen.vm.view === "connecting"; text: L10n.tr("connectingToServerEllipsis"); textFormat: Text.PlainText; color: SignInLook.fg(0.6) }
        }
        // The link code.
        Column {
            visible: screen.vm.view === "pin"
            width: parent.width
            spacing: 14
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.message("plexLinkInstructions", ["plex.tv/link"])
                textFormat: Text.PlainText
                color: SignInLook.fg(0.6)
            }
            Text {
                objectName: "plexCode"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.vm.code
                textFormat: Text.PlainText
                color: SignInLook.foreground
                font.pixelSize: 44
                font.weight: Font.Bold
                font.letterSpacing: 8
            }
            SignInButton {
                visible: !screen.tv
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.message("plexOpenLink", ["plex.tv/link"])
                onClicked: Qt.openUrlExternally(screen.vm.linkAddress)
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                BusyIndicator { width: 16; height: 16; running: parent.visible }
                Text { text: L10n.tr("plexWaitingForApproval"); textFormat: Text.PlainText; color: SignInLook.fg(0.6) }
            }
            SignInButton {
                objectName: "plexUsePassword"
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.tr("plexSignInWithPassword")
                onClicked: { screen.vm.showPasswordForm(); login.forceActiveFocus() }
            }
        }
        // The password form.
        Column {
            visible: screen.vm.view === "password"
            width: parent.width
            spacing: 16
            SignInField {
                id: login
                objectName: "plexLogin"
                width: parent.width
                label: L10n.tr("emailOrUsername")
                readOnly: screen.vm.formLoading
                text: screen.vm.login
                onTextEdited: screen.vm.login = login.text
                onAccepted: plexPassword.forceActiveFocus()
                KeyNavigation.down: plexPassword
            }
            SignInField {
                id: plexPassword
                objectName: "plexPassword"
                width: parent.width
                label: L10n.tr("password")
                password: true
                readOnly: screen.vm.formLoading
                text: screen.vm.password
                onTextEdited: screen.vm.password = plexPassword.text
                onAccepted: if (!screen.vm.codeAsked) screen.vm.signInWithPassword()
                KeyNavigation.up: login
                KeyNavigation.down: screen.vm.codeAsked ? codeField : null
            }
            SignInField {
                id: codeField
                visible: screen.vm.codeAsked
                width: parent.width
                label: L10n.tr("plexVerificationCode")
                readOnly: screen.vm.formLoading
                text: screen.vm.verificationCode
                onTextEdited: screen.vm.verificationCode = codeField.text
                onAccepted: screen.vm.signInWithPassword()
                KeyNavigation.up: plexPassword
            }
            Text {
                visible: screen.vm.formError !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screen.vm.formError
                textFormat: Text.PlainText
                color: Theme.colors.statusRequested
            }
            SignInButton {
                objectName: "plexSignIn"
                width: parent.width
                text: L10n.tr("signIn")
                busy: screen.vm.formLoading
                enabled: !screen.vm.formLoading
                onClicked: screen.vm.signInWithPassword()
            }
        }
        Text {
            visible: screen.vm.view === "noServers"
            text: L10n.tr("plexNoServers")
            textFormat: Text.PlainText
            color: SignInLook.fg(0.6)
        }
        Column {
            visible: screen.vm.view === "servers"
            width: parent.width
            spacing: 6
            Text { text: L10n.tr("selectAServer"); textFormat: Text.PlainText; color: SignInLook.foreground; font.weight: Font.Bold; font.pixelSize: 17 }
            Repeater {
                model: screen.vm.servers
                delegate: ServerTile {
                    required property var modelData
                    required property int index
                    objectName: "plexServer:" + modelData.name
                    width: parent ? parent.width : 0
                    type: "plex"
                    name: modelData.name
                    detail: modelData.detail
                    onActivated: screen.vm.connectTo(index)
                }
            }
        }
        Row {
            width: parent.width
            spacing: 12
            SignInButton {
                objectName: "plexBack"
                width: screen.vm.view === "error" ? (parent.width - 12) / 2 : parent.width
                text: L10n.tr("back")
                onClicked: screen.vm.back()
            }
            SignInButton {
                visible: screen.vm.view === "error"
                width: (parent.width - 12) / 2
                text: L10n.tr("tryAgain")
                onClicked: screen.vm.retry()
            }
        }
      }
        Components.SignInQrCodeFrame {
            id: plexQr
            objectName: "plexQr"
            visible: screen.qrShown
            width: visible ? implicitWidth : 0
            size: 200
            text: screen.qrShown ? screen.vm.linkAddress : ""
        }
      }
    }

    Component.onCompleted: vm.start()
}
