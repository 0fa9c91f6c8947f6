// The add-server dialog: the address step (field, Connect, the checking note and the notice of
// a failed attempt with its fix) and the found step (the server's card, "Use a different
// address" and Continue). Opened over the server list; a tap on the barrier dismisses it. In the
// TV layout the address is typed on the TV text field's on-screen keyboard and the D-pad moves
// between the field and Connect.
import QtQuick
import QtQuick.Controls
import Orvane.Components
import Orvane.Design
import Orvane.TvKeyboard
import Orvane.L10n
import Orvane.SignIn
import Orvane.Components as Components

FocusScope {
    id: dialog
    objectName: "addServerDialog"
    visible: false
    property QtObject vm: null
    readonly property bool orvaneTheme: Theme.themeId === "orvane" || Theme.themeId === ""
    readonly property color foreground: orvaneTheme ? "#FFFFFF" : Theme.colors.onSurface
    readonly property color accent: Theme.colors.accent || "#00A4DC"
    readonly property bool found: vm !== null && vm.step === "found"
    readonly property bool tvLayout: Kit.layout === "tv"
    readonly property string failureKind: vm ? vm.failure : ""
    readonly property bool keyboardUp: tvLayout && vm !== null && vm.addressField.isKeyboardVisible
    signal saved(string serverId)
    signal plexSignIn(string address)
    signal dismissed()

    function fg(o) { return Qt.rgba(foreground.r, foreground.g, foreground.b, o) }

    function open() {
        if (vm)
            vm.destroy()
        vm = SignInScreens.addServerDialog(dialog)
        vm.saved.connect((id) => { dialog.finish(); dialog.saved(id) })
        vm.plexSignIn.connect((address) => { dialog.finish(); dialog.plexSignIn(address) })
        vm.closed.connect(() => { dialog.finish(); dialog.dismissed() })
        visible = true
        focus = true
        focusAddress()
    }
    function focusAddress() {
        if (tvLayout)
            tvField.forceActiveFocus()
        else
            addressField.forceActiveFocus()
    }
    // Where the focus goes after a failed attempt: the notice's fix, else Connect (TV) or the field.
    onFailureKindChanged: {
        if (failureKind === "untrusted")
            allowSelfSignedButton.forceActiveFocus()
        else if (failureKind === "clientCert")
            clientCertButton.forceActiveFocus()
        else if (failureKind === "unreachable")
            tvLayout ? tvConnectButton.forceActiveFocus() : addressField.forceActiveFocus()
    }
    function finish() { visible = false; focus = false }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            if (event.isAutoRepeat) {
                event.accepted = true
                return
            }
            if (keyboardUp) {
                // Closing the keyboard submits what was typed.
                vm.addressField.closeKeyboard(true)
                tvField.forceActiveFocus()
            } else if (vm && !vm.connecting) {
                vm.back()
            }
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#99050710"
        MouseArea { anchors.fill: parent; onClicked: if (dialog.vm) dialog.vm.close() }
    }

    Rectangle {
        id: panel
        objectName: "addServerPanel"
        anchors.centerIn: parent
        // Above the on-screen keyboard while it is open (a bottom inset of 360).
        anchors.verticalCenterOffset: dialog.keyboardUp ? -180 : 0
        Behavior on anchors.verticalCenterOffset { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
        width: Math.min(520, parent.width - 40)
        height: content.implicitHeight + 48
        radius: 24
        color: dialog.orvaneTheme ? "#F0121626" : Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, 0.94)
        border.width: 1
        border.color: dialog.fg(0.1)
        Behavior on height { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            x: 24; y: 24
            width: parent.width - 48
            spacing: 14

            // The address step.
            Item {
                visible: !dialog.found
                width: parent.width
                height: header.implicitHeight
                Column {
                    id: header
                    width: parent.width - 52
                    spacing: 4
                    Text { text: L10n.tr("connectToServer"); textFormat: Text.PlainText; color: dialog.fg(1); font.pixelSize: 22; font.weight: Font.DemiBold }
                    Text { width: parent.width; wrapMode: Text.Wrap; text: L10n.tr("addServerAddressHelp"); textFormat: Text.PlainText; color: dialog.fg(0.6); font.pixelSize: 14 }
                }
                Rectangle {
                    anchors.right: parent.right
                    width: 40; height: 40; radius: 20
                    color: closeMouse.containsMouse ? dialog.fg(0.12) : dialog.fg(0.06)
                    opacity: dialog.vm && dialog.vm.connecting ? 0.4 : 1
                    Text { anchors.centerIn: parent; text: "✕"; color: dialog.fg(0.8); font.pixelSize: 16 }
                    MouseArea { id: closeMouse; anchors.fill: parent; hoverEnabled: true; onClicked: if (dialog.vm && !dialog.vm.connecting) dialog.vm.close() }
                    ToolTip.visible: closeMouse.containsMouse
                    ToolTip.text: L10n.tr("close")
                }
            }
            Text { visible: !dialog.found; text: L10n.tr("serverAddress"); textFormat: Text.PlainText; color: dialog.fg(0.55); font.pixelSize: 12 }
            Item {
                visible: !dialog.found && !dialog.tvLayout
                width: parent.width
                height: 56
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: addressField.activeFocus ? -4 : 0
                    radius: 20
                    color: "transparent"
                    border.width: addressField.activeFocus ? 4 : 0
                    border.color: Qt.rgba(dialog.accent.r, dialog.accent.g, dialog.accent.b, 0.18)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: dialog.fg(0.05)
                    border.width: 1
                    border.color: addressField.activeFocus ? dialog.accent : dialog.fg(0.1)
                }
                Text { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "◍"; color: dialog.fg(0.5); font.pixelSize: 18 }
                TextInput {
                    id: addressField
                    objectName: "addServerAddress"
                    x: 44
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 44 - connectButton.width - 20
                    clip: true
                    color: dialog.fg(1)
                    selectionColor: dialog.accent
                    font.pixelSize: 16
                    readOnly: dialog.vm !== null && dialog.vm.connecting
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                    text: dialog.vm ? dialog.vm.address : ""
                    onTextEdited: if (dialog.vm) dialog.vm.address = text
                    onAccepted: if (dialog.vm) dialog.vm.submit()
                    KeyNavigation.tab: connectButton
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: addressField.text.length === 0
                        text: L10n.tr("serverAddressHint")
                        textFormat: Text.PlainText
                        color: dialog.fg(0.3)
                        font.pixelSize: 16
                    }
                }
                SignInButton {
                    id: connectButton
                    objectName: "addServerConnect"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    height: 44
                    minWidth: 96
                    primary: true
                    text: L10n.tr("connect")
                    busy: dialog.vm !== null && dialog.vm.connecting
                    onClicked: dialog.vm.submit()
                }
            }
            // The TV field: inverted while focused; select opens the keyboard, down goes to Connect.
            Loader {
                id: tvField
                visible: !dialog.found && dialog.tvLayout
                active: dialog.tvLayout && dialog.vm !== null
                width: parent.width
                height: item ? item.implicitHeight : 0
                sourceComponent: CustomTVTextField {
                    id: tvInput
                    objectName: "addServerAddressTv"
                    focus: true
                    width: parent ? parent.width : 0
                    field: dialog.vm.addressField
                    hintText: L10n.tr("serverAddressHint")
                    borderRadius: 16
                    backgroundColor: tvInput.activeFocus ? dialog.fg(1) : dialog.fg(0.08)
                    textColor: tvInput.activeFocus ? "black" : dialog.fg(1)
                    hintColor: tvInput.activeFocus ? Qt.rgba(0, 0, 0, 0.5) : dialog.fg(0.4)
                    borderColor: dialog.fg(0.12)
                    focusedBorderColor: dialog.accent
                    borderWidth: 1
                    focusedBorderWidth: 2.5
                    keyHandler: (event) => {
                        if (event.key === Qt.Key_Down) {
                            tvConnectButton.forceActiveFocus()
                            return true
                        }
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                            if (!event.isAutoRepeat && !dialog.vm.connecting)
                                dialog.vm.addressField.openKeyboard()
                            return true
                        }
                        return false
                    }
                }
            }
            SignInButton {
                id: tvConnectButton
                objectName: "addServerConnectTv"
                visible: !dialog.found && dialog.tvLayout
                width: parent.width
                height: 48
                primary: true
                text: L10n.tr("connect")
                busy: dialog.vm !== null && dialog.vm.connecting
                onClicked: dialog.vm.submit()
                Keys.onUpPressed: tvField.forceActiveFocus()
            }
            Rectangle {
                visible: !dialog.found && dialog.vm !== null && dialog.vm.connecting
                width: parent.width
                height: 2
                color: dialog.fg(0.08)
                clip: true
                Rectangle {
                    width: parent.width * 0.3
                    height: 2
                    color: dialog.accent
                    NumberAnimation on x { from: -width; to: content.width; duration: 1100; loops: Animation.Infinite; running: parent.visible }
                }
            }
            Text {
                visible: !dialog.found
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.vm ? dialog.vm.note : ""
                textFormat: Text.PlainText
                color: dialog.fg(0.5)
                font.pixelSize: 13
            }
            // The notice of a failed attempt.
            Rectangle {
                id: notice
                objectName: "addServerNotice"
                readonly property string kind: dialog.vm ? dialog.vm.failure : ""
                visible: !dialog.found && kind !== ""
                width: parent.width
                height: noticeColumn.implicitHeight + 28
                radius: 14
                color: kind === "unreachable" ? "#26EF4444" : "#26F5A524"
                border.width: 1
                border.color: kind === "unreachable" ? "#66EF4444" : "#66F5A524"
                Column {
                    id: noticeColumn
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 8
                    Text {
                        visible: notice.kind === "unreachable"
                        text: L10n.tr("unableToConnectToServer")
                        textFormat: Text.PlainText
                        color: dialog.fg(0.95)
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: dialog.fg(0.8)
                        font.pixelSize: 13
                        text: notice.kind === "unreachable" ? L10n.tr("addServerUnreachableDetail")
                            : notice.kind === "untrusted" ? L10n.tr("untrustedServerCertificate")
                            : notice.kind === "clientCert" ? L10n.tr("clientCertRequired") : ""
                    }
                    SignInButton {
                        id: allowSelfSignedButton
                        objectName: "addServerAllowSelfSigned"
                        visible: notice.kind === "untrusted"
                        text: L10n.tr("settingsAllowSelfSignedCerts")
                        enabled: dialog.vm !== null && !dialog.vm.connecting
                        onClicked: dialog.vm.retryUntrusted()
                    }
                    SignInButton {
                        id: clientCertButton
                        objectName: "addServerClientCert"
                        visible: notice.kind === "clientCert" || (dialog.vm !== null && dialog.vm.offerClientCertificate)
                        text: L10n.tr("clientCertAddButton")
                        enabled: dialog.vm !== null && !dialog.vm.connecting
                        onClicked: dialog.vm.retryWithClientCertificate()
                    }
                }
            }

            // The found step.
            Row {
                visible: dialog.found
                spacing: 10
                Rectangle {
                    width: 22; height: 22; radius: 11
                    color: "#2E9E5B"
                    anchors.verticalCenter: parent.verticalCenter
                    Text { anchors.centerIn: parent; text: "✓"; color: "white"; font.pixelSize: 13; font.weight: Font.Bold }
                }
                Text { text: L10n.tr("addServerFound"); textFormat: Text.PlainText; color: dialog.fg(1); font.pixelSize: 22; font.weight: Font.DemiBold }
            }
            Rectangle {
                visible: dialog.found
                width: parent.width
                height: 88
                radius: 16
                color: dialog.fg(0.05)
                readonly property var server: dialog.vm ? dialog.vm.found : ({})
                readonly property var tint: ({ jellyfin: ["#C88BE0", "#29BCBCBC"], emby: ["#7BD175", "#2452B54B"], plex: ["#F2BC45", "#24E5A00D"] })
                Rectangle {
                    id: typeTile
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 56; height: 56; radius: 14
                    color: (parent.tint[parent.server.type] || ["#FFFFFF", "#20FFFFFF"])[1]
                    Components.ServerTypeIcon {
                        anchors.centerIn: parent
                        serverType: parent.parent.server.type || "jellyfin"
                        size: 30
                        logoColor: (parent.parent.tint[parent.parent.server.type] || ["#FFFFFF"])[0]
                    }
                }
                Column {
                    anchors.left: typeTile.right
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    Text { width: parent.width; text: parent.parent.server.name || ""; textFormat: Text.PlainText; color: dialog.fg(0.95); font.pixelSize: 17; font.weight: Font.DemiBold; elide: Text.ElideRight; maximumLineCount: 2; wrapMode: Text.Wrap }
                    Row {
                        spacing: 6
                        Repeater {
                            model: parent.parent.parent.server.chips || []
                            delegate: Rectangle {
                                required property var modelData
                                width: chip.implicitWidth + 14; height: 20; radius: 10
                                color: dialog.fg(0.1)
                                Text { id: chip; anchors.centerIn: parent; text: modelData; textFormat: Text.PlainText; color: dialog.fg(0.8); font.pixelSize: 11 }
                            }
                        }
                    }
                    Text { width: parent.width; text: parent.parent.server.address || ""; textFormat: Text.PlainText; color: dialog.fg(0.6); font.family: "monospace"; font.pixelSize: 12; elide: Text.ElideRight }
                }
            }
            Text { visible: dialog.found; text: L10n.tr("addServerFoundNote"); textFormat: Text.PlainText; color: dialog.fg(0.6); font.pixelSize: 14 }
            Row {
                visible: dialog.found
                anchors.right: parent.right
                spacing: 10
                SignInButton { text: L10n.tr("addServerUseDifferentAddress"); onClicked: dialog.vm.useDifferentAddress() }
                SignInButton {
                    id: continueButton
                    objectName: "addServerContinue"
                    primary: true
                    text: L10n.tr("continueAction")
                    onClicked: dialog.vm.continueWithServer()
                }
            }
        }
    }

    onFoundChanged: if (found) continueButton.forceActiveFocus(); else if (visible) focusAddress()
}
