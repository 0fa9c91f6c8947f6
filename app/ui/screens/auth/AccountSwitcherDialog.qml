// "Switch User": every stored account as a card, the add-user card, and the sign-out actions.
// The opener shows it over the page and closes it when `closeRequested` comes.
import QtQuick
import Orvane.Design
import Orvane.Focus
import Orvane.L10n
import Orvane.SignIn

FocusScope {
    id: dialog
    objectName: "accountSwitcher"
    property bool tvLayout: SignInLook.tvLayout
    readonly property QtObject vm: SignInScreens.accountSwitcher(dialog)
    readonly property color textColor: Theme.colors.onSurface || "#FFFFFF"
    signal closeRequested()

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.closeRequested() }
    }
    Keys.onEscapePressed: dialog.closeRequested()
    // Arrows move between the cards and the actions and stay inside the dialog.
    Keys.onPressed: (event) => { event.accepted = FocusTraversal.move(dialog, event.key) }

    Rectangle {
        anchors.fill: parent
        color: "#99050710"
        MouseArea { anchors.fill: parent; onClicked: dialog.closeRequested() }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.max(520, Math.min(800, parent.width - 48))
        height: Math.min(760, content.implicitHeight + 48, parent.height - 48)
        radius: 20
        color: Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, 0.9)
        border.width: 1
        border.color: Qt.rgba(dialog.textColor.r, dialog.textColor.g, dialog.textColor.b, 0.1)
        MouseArea { anchors.fill: parent }
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: content.implicitHeight
            clip: true
            Column {
                id: content
                width: parent.width
                spacing: 16
                Item {
                    width: parent.width
                    height: 44
                    Text { anchors.verticalCenter: parent.verticalCenter; text: L10n.tr("switchUser"); textFormat: Text.PlainText; color: dialog.textColor; font.pixelSize: 20; font.weight: Font.DemiBold }
                    CircleActionButton { visible: !dialog.tvLayout; anchors.right: parent.right; onTapped: dialog.closeRequested() }
                }
                Rectangle { width: parent.width; height: 1; color: Qt.rgba(dialog.textColor.r, dialog.textColor.g, dialog.textColor.b, 0.1) }
                ListView {
                    id: strip
                    width: parent.width
                    focus: true
                    height: 228
                    orientation: ListView.Horizontal
                    spacing: 20
                    clip: true
                    leftMargin: Math.max(0, (width - contentWidth) / 2)
                    model: dialog.vm.accounts
                    delegate: AccountCard {
                        required property var modelData
                        required property int index
                        objectName: "account:" + modelData.name
                        name: modelData.name
                        subtitle: modelData.subtitle
                        avatar: modelData.avatar
                        active: modelData.active
                        enabledAction: !dialog.vm.busy
                        focus: dialog.vm.focusIndex === index
                        onTapped: dialog.vm.switchAccount(index)
                    }
                    footer: Item {
                        width: addUser.width + 20
                        height: addUser.height
                        AddUserCard {
                            id: addUser
                            objectName: "addUserCard"
                            x: 20
                            label: L10n.tr("addUser")
                            enabledAction: !dialog.vm.busy
                            focus: dialog.vm.focusIndex < 0
                            onTapped: dialog.vm.addUser()
                        }
                    }
                }
                SignInButton { objectName: "signOutButton"; width: parent.width; text: L10n.tr("signOut"); enabled: !dialog.vm.busy; onClicked: dialog.vm.signOutCurrent() }
                SignInButton {
                    visible: dialog.vm.offerSignOutAll
                    width: parent.width
                    text: L10n.tr("signOutAllUsers")
                    enabled: !dialog.vm.busy
                    onClicked: dialog.vm.signOutAll()
                }
            }
        }
    }

    Component.onCompleted: { vm.load(); forceActiveFocus() }
}
