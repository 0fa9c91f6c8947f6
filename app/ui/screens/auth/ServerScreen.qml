// The user picker of one server ("Who's watching?"): the stored and listed users in a row,
// "Add User" and "Select Server". Back goes to the server list.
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
    objectName: "page:ServerScreen"
    focus: true
    readonly property QtObject vm: SignInScreens.serverScreen(page.args || {}, screen)

    SignInBackScope {
        current: screen.StackView.status === StackView.Active
        onBack: screen.vm.back()
    }

    Rectangle { anchors.fill: parent; color: "#0A0F1C"; visible: screen.vm.loading || screen.vm.serverName === "" }
    BusyIndicator { anchors.centerIn: parent; visible: screen.vm.loading; running: visible }
    Text {
        anchors.centerIn: parent
        visible: !screen.vm.loading && screen.vm.serverName === ""
        text: screen.vm.errorText !== "" ? screen.vm.errorText : L10n.tr("unableToConnectToServer")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
    }

    Keys.onPressed: (event) => { event.accepted = FocusTraversal.move(screen, event.key) }

    Components.LoginScaffold {
        id: scaffold
        anchors.fill: parent
        visible: !screen.vm.loading && screen.vm.serverName !== ""
        maxContentWidth: 700
        header: Component { SignInLogo { logoHeight: 80 } }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.vm.serverName
            textFormat: Text.PlainText
            color: SignInLook.fg(0.55)
            font.pixelSize: 13
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.tr("whosWatching")
            textFormat: Text.PlainText
            color: SignInLook.foreground
            font.pixelSize: 26
            font.weight: Font.Bold
        }
        Text {
            visible: screen.vm.loginDisclaimer !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.vm.loginDisclaimer
            textFormat: Text.PlainText
            color: SignInLook.fg(0.5)
            font.pixelSize: 12
        }
        Item {
            width: parent.width
            height: 130
            Text {
                visible: !SignInLook.tvLayout && users.contentWidth > users.width
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "‹"; color: SignInLook.fg(0.7); font.pixelSize: 28
                MouseArea { anchors.fill: parent; onClicked: users.scrollBy(-150) }
            }
            ListView {
                id: users
                objectName: "userRow"
                anchors.fill: parent
                anchors.leftMargin: 28
                anchors.rightMargin: 28
                orientation: ListView.Horizontal
                model: screen.vm.users
                focus: true
                clip: true
                keyNavigationEnabled: true
                leftMargin: Math.max(0, (width - contentWidth) / 2)
                function scrollBy(delta) {
                    scrollAnimation.to = Math.max(-leftMargin, Math.min(contentX + delta, contentWidth - width))
                    scrollAnimation.restart()
                }
                NumberAnimation { id: scrollAnimation; target: users; property: "contentX"; duration: 300; easing.type: Easing.InOutQuad }
                delegate: FocusScope {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "user:" + modelData.name
                    width: 126
                    height: 130
                    activeFocusOnTab: true
                    scale: activeFocus ? 1.08 : 1
                    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
                    Rectangle {
                        id: avatar
                        width: 72; height: 72; radius: 36
                        x: (parent.width - width) / 2
                        y: 10
                        color: Qt.rgba(1, 1, 1, 0.08)
                        border.width: card.activeFocus ? 3 : 0
                        border.color: Theme.colors.primary || SignInLook.accent
                        RoundAvatar {
                            anchors.fill: parent
                            anchors.margins: 3
                            source: card.modelData.image
                            glyphColor: SignInLook.fg(0.6)
                        }
                    }
                    Text {
                        anchors.top: avatar.bottom
                        anchors.topMargin: 8
                        width: parent.width - 8
                        x: 4
                        horizontalAlignment: Text.AlignHCenter
                        text: card.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: card.activeFocus ? (Theme.colors.primary || SignInLook.accent) : SignInLook.fg(0.9)
                        font.pixelSize: 14
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: { users.currentIndex = card.index; card.forceActiveFocus() }
                        onClicked: { users.currentIndex = card.index; card.forceActiveFocus(); screen.vm.chooseUser(card.index) }
                    }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space || event.key === Qt.Key_Select) {
                            screen.vm.chooseUser(card.index)
                            event.accepted = true
                        }
                    }
                }
                KeyNavigation.down: addUser
            }
            Text {
                visible: !SignInLook.tvLayout && users.contentWidth > users.width
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "›"; color: SignInLook.fg(0.7); font.pixelSize: 28
                MouseArea { anchors.fill: parent; onClicked: users.scrollBy(150) }
            }
        }
        Text {
            visible: screen.vm.errorText !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.vm.errorText
            textFormat: Text.PlainText
            color: "#EF4444"
            font.pixelSize: 14
        }
        Row {
            width: parent.width
            spacing: 12
            SignInButton {
                id: addUser
                objectName: "addUserButton"
                width: (parent.width - 12) / 2
                text: L10n.tr("addUser")
                onClicked: screen.vm.addUser()
                KeyNavigation.right: selectServer
                KeyNavigation.up: users
            }
            SignInButton {
                id: selectServer
                objectName: "selectServerButton"
                width: (parent.width - 12) / 2
                text: L10n.tr("selectServer")
                onClicked: screen.vm.selectServer()
                KeyNavigation.up: users
            }
        }
    }

    Component.onCompleted: vm.start()
}
