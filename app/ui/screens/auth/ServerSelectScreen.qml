// The server list: the saved servers, the servers found on the local network, the error of the
// last attempt, and the button that opens the add-server dialog.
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
    objectName: "page:ServerSelectScreen"
    focus: true
    readonly property QtObject vm: SignInScreens.serverSelect(screen)

    Keys.onPressed: (event) => { if (!dialog.visible && !confirm.visible) event.accepted = FocusTraversal.move(scaffold, event.key) }

    Components.LoginScaffold {
        id: scaffold
        anchors.fill: parent
        maxContentWidth: 700
        enabled: !dialog.visible && !confirm.visible
        header: Component { SignInLogo { logoHeight: 80 } }
        footer: Component {
            Text {
                horizontalAlignment: Text.AlignHCenter
                text: screen.vm.versionFooter
                textFormat: Text.PlainText
                color: SignInLook.fg(0.4)
                font.pixelSize: 12
            }
        }

        Text {
            visible: screen.vm.savedServers.length > 0
            text: L10n.tr("savedServers")
            textFormat: Text.PlainText
            color: SignInLook.foreground
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Repeater {
            model: screen.vm.savedServers
            delegate: ServerTile {
                required property var modelData
                required property int index
                objectName: "savedServer:" + modelData.name
                width: parent ? parent.width : 0
                type: modelData.type
                name: modelData.name
                detail: modelData.detail
                canLongPress: true
                focus: index === 0
                onActivated: screen.vm.openSavedServer(modelData.id)
                onLongPressed: confirm.ask(modelData.id)
            }
        }
        Text {
            text: L10n.tr("discoveredServers")
            textFormat: Text.PlainText
            color: SignInLook.foreground
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Repeater {
            model: screen.vm.discoveredServers
            delegate: ServerTile {
                required property var modelData
                required property int index
                width: parent ? parent.width : 0
                type: modelData.type
                name: modelData.name
                detail: modelData.detail
                canActivate: !screen.vm.connecting
                onActivated: screen.vm.connectToDiscovered(index)
            }
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.vm.discovering
            running: visible
            width: screen.vm.discoveredServers.length > 0 ? 24 : 36
            height: width
        }
        Text {
            visible: !screen.vm.discovering && screen.vm.discoveredServers.length === 0
            text: L10n.tr("noneFound")
            textFormat: Text.PlainText
            color: SignInLook.fg(0.4)
            font.pixelSize: 14
        }
        Text {
            visible: screen.vm.errorText !== ""
            width: parent.width
            text: screen.vm.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: SignInLook.error
            font.pixelSize: 14
        }
        SignInButton {
            visible: screen.vm.offerSelfSigned
            width: parent.width
            text: L10n.tr("settingsAllowSelfSignedCerts")
            enabled: !screen.vm.connecting
            onClicked: screen.vm.allowSelfSignedAndRetry()
        }
        // The add-server button: an accent square with a plus, the title and the subtitle.
        FocusScope {
            id: addButton
            objectName: "addServerButton"
            width: parent.width
            height: 72
            activeFocusOnTab: true
            focus: screen.vm.savedServers.length === 0
            enabled: !screen.vm.connecting
            opacity: enabled ? 1 : 0.5
            readonly property bool highlighted: enabled && (activeFocus || addMouse.containsMouse)
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: Qt.rgba(SignInLook.accent.r, SignInLook.accent.g, SignInLook.accent.b, addButton.highlighted ? 0.18 : 0.10)
                border.width: 1
                border.color: Qt.rgba(SignInLook.accent.r, SignInLook.accent.g, SignInLook.accent.b, addButton.highlighted ? 0.85 : 0.45)
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: 19
                visible: addButton.activeFocus
                color: "transparent"
                border.width: 2
                border.color: SignInLook.fg(0.9)
            }
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Rectangle {
                    width: 40; height: 40; radius: 12
                    color: SignInLook.accent
                    Text { anchors.centerIn: parent; text: "+"; color: SignInLook.onAccent; font.pixelSize: 26; font.weight: Font.DemiBold }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text { text: L10n.tr("addServer"); textFormat: Text.PlainText; color: SignInLook.fg(0.95); font.pixelSize: 16; font.weight: Font.DemiBold }
                    Text { text: L10n.tr("addServerButtonSubtitle"); textFormat: Text.PlainText; color: SignInLook.fg(0.6); font.pixelSize: 13 }
                }
            }
            Components.ServerTypeIcon {
                visible: addButton.width >= 360
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                serverType: "emby"
                size: 16
                logoColor: SignInLook.fg(0.5)
            }
            MouseArea {
                id: addMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: screen.openDialog()
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space || event.key === Qt.Key_Select) {
                    screen.openDialog()
                    event.accepted = true
                }
            }
        }
    }

    function openDialog() {
        if (!vm.openDialog())
            return
        dialog.open()
    }

    AddServerDialog {
        id: dialog
        anchors.fill: parent
        onSaved: (serverId) => screen.vm.dialogSaved(serverId)
        onPlexSignIn: (address) => screen.vm.dialogPlexSignIn(address)
        onDismissed: { screen.vm.dialogClosed(); addButton.forceActiveFocus() }
    }

    // The removal confirmation of a saved server.
    Rectangle {
        id: confirm
        property string serverId: ""
        function ask(id) { serverId = id; visible = true; cancelButton.forceActiveFocus() }
        anchors.fill: parent
        visible: false
        color: "#99050710"
        MouseArea { anchors.fill: parent; onClicked: confirm.visible = false }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(440, parent.width - 48)
            height: confirmColumn.implicitHeight + 48
            radius: 20
            color: "#171B26"
            MouseArea { anchors.fill: parent }
            Column {
                id: confirmColumn
                x: 24; y: 24
                width: parent.width - 48
                spacing: 16
                Text { text: L10n.tr("removeServer"); textFormat: Text.PlainText; color: "white"; font.pixelSize: 20; font.weight: Font.DemiBold }
                Text { width: parent.width; wrapMode: Text.Wrap; text: confirm.visible ? screen.vm.removeConfirmation(confirm.serverId) : ""; textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.75); font.pixelSize: 15 }
                Row {
                    anchors.right: parent.right
                    spacing: 12
                    SignInButton { id: cancelButton; text: L10n.tr("cancel"); onClicked: confirm.visible = false }
                    SignInButton { text: L10n.tr("removeServerAction"); primary: true; onClicked: { confirm.visible = false; screen.vm.removeServer(confirm.serverId) } }
                }
            }
        }
    }

    Component.onCompleted: vm.start()
}
