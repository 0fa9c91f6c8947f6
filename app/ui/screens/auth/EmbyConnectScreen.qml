// Emby Connect: the account's name and password, then the linked servers; the only server is
// connected at once. On a TV the fields open the on-screen keyboard.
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
    objectName: "page:EmbyConnectScreen"
    focus: true
    readonly property QtObject vm: SignInScreens.embyConnect(screen)
    readonly property bool busy: vm.phase === "authenticating"

    readonly property bool keyboardOpen: nameField.keyboardOpen || passwordField.keyboardOpen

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
        for (const field of [nameField, passwordField])
            if (field.keyboardOpen)
                return field
        return null
    }

    Components.LoginScaffold {
        id: scaffold
        anchors.fill: parent
        bottomInset: SignInLook.tvLayout && screen.keyboardOpen ? 280 : 0
        revealTarget: screen.keyboardField()
        maxContentWidth: 700
        header: Component { SignInLogo { logoHeight: 80 } }
        // Room under the form while the on-screen keyboard covers the lower part of the screen.
        footer: Component {
            Item {
                height: SignInLook.tvLayout && screen.keyboardOpen ? 280 : 0
                Behavior on height { NumberAnimation { duration: 180 } }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Components.ServerTypeIcon { anchors.verticalCenter: parent.verticalCenter; serverType: "emby"; size: 28; logoColor: "#7BD175" }
            Text { text: L10n.tr("embyConnect"); textFormat: Text.PlainText; color: SignInLook.foreground; font.pixelSize: 24; font.weight: Font.Bold }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.tr("embyConnectSignInSubtitle")
            textFormat: Text.PlainText
            color: SignInLook.fg(0.55)
        }

        Column {
            visible: screen.vm.phase === "credentials" || screen.vm.phase === "authenticating"
            width: parent.width
            spacing: 16
            SignInField {
                id: nameField
                objectName: "embyName"
                width: parent.width
                focus: true
                label: L10n.tr("emailOrUsername")
                readOnly: screen.busy
                text: screen.vm.name
                onTextEdited: screen.vm.name = nameField.text
                onAccepted: passwordField.forceActiveFocus()
                KeyNavigation.down: passwordField
            }
            SignInField {
                id: passwordField
                objectName: "embyPassword"
                width: parent.width
                label: L10n.tr("password")
                password: true
                readOnly: screen.busy
                text: screen.vm.password
                onTextEdited: screen.vm.password = passwordField.text
                onAccepted: screen.vm.signIn()
                KeyNavigation.up: nameField
                KeyNavigation.down: embySignIn
            }
            Text {
                visible: screen.vm.errorText !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screen.vm.errorText
                textFormat: Text.PlainText
                color: Theme.colors.statusRequested
            }
            Row {
                width: parent.width
                spacing: 12
                SignInButton { objectName: "embyBack"; width: (parent.width - 12) / 2; text: L10n.tr("back"); enabled: !screen.busy; onClicked: screen.vm.leave() }
                SignInButton { id: embySignIn; objectName: "embySignIn"; width: (parent.width - 12) / 2; text: L10n.tr("signIn"); busy: screen.busy; enabled: !screen.busy; onClicked: screen.vm.signIn() }
            }
        }
        Column {
            visible: screen.vm.phase === "serverList"
            width: parent.width
            spacing: 6
            Text { text: L10n.tr("selectAServer"); textFormat: Text.PlainText; color: SignInLook.foreground; font.weight: Font.Bold; font.pixelSize: 17 }
            Repeater {
                model: screen.vm.servers
                delegate: ServerTile {
                    required property var modelData
                    required property int index
                    objectName: "embyServer:" + modelData.name
                    width: parent ? parent.width : 0
                    type: "emby"
                    name: modelData.name
                    detail: modelData.detail
                    onActivated: screen.vm.connectTo(index)
                }
            }
            Text {
                visible: screen.vm.errorText !== ""
                width: parent.width
                wrapMode: Text.Wrap
                text: screen.vm.errorText
                textFormat: Text.PlainText
                color: Theme.colors.statusRequested
            }
            Row {
                width: parent.width
                spacing: 12
                SignInButton { width: (parent.width - 12) / 2; text: L10n.tr("back"); onClicked: screen.vm.leave() }
                SignInButton { width: (parent.width - 12) / 2; text: L10n.tr("tryAgain"); onClicked: screen.vm.retry() }
            }
        }
        Column {
            visible: screen.vm.phase === "connectingToServer"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; running: parent.visible }
            Text { text: L10n.tr("connectingToServerEllipsis"); textFormat: Text.PlainText; color: SignInLook.fg(0.6) }
        }
    }
}
