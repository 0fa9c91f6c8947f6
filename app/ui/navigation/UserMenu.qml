// The account dialog opened from the avatar: the stored accounts (choosing one switches to it),
// Add User, Sign Out, Sign out all users (with at least two accounts), and, outside the TV and
// bottom-bar layouts, Settings and Remote control. Up and down walk the rows; Back closes it.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.L10n

FocusScope {
    id: menu
    objectName: "userMenu"
    // [{serverId, userId, name, serverName, current}]
    property var accounts: []
    property bool tvLayout: false
    property bool bottomBarLayout: false
    property Item restoreFocusTo: null
    // The chrome's controller: Back closes the menu while it is open.
    property QtObject backHolder: null
    property int backToken: 0
    signal switchAccount(string serverId, string userId)
    signal addUser()
    signal signOut()
    signal signOutAll()
    signal openSettings()
    signal openRemoteControl()
    visible: false

    function open() {
        restoreFocusTo = menu.Window.activeFocusItem
        visible = true
        if (backHolder && backToken === 0) backToken = backHolder.holdBack()
        const first = rows.itemAt(0)
        if (first) first.forceActiveFocus()
    }
    function close() {
        visible = false
        if (backHolder && backToken !== 0) { backHolder.releaseBack(backToken); backToken = 0 }
        if (restoreFocusTo) restoreFocusTo.forceActiveFocus()
    }
    function run(action, account) {
        close()
        if (action === "switch") switchAccount(account.serverId, account.userId)
        else if (action === "add") addUser()
        else if (action === "signOut") signOut()
        else if (action === "signOutAll") signOutAll()
        else if (action === "settings") openSettings()
        else if (action === "remote") openRemoteControl()
    }
    readonly property var entries: {
        let out = []
        for (const a of accounts)
            out.push({ action: "switch", icon: "person", label: a.name, detail: a.serverName || "", account: a, current: a.current === true })
        out.push({ action: "add", icon: "person_add", label: L10n.tr("addUser") })
        if (!tvLayout && !bottomBarLayout) {
            out.push({ action: "settings", icon: "settings", label: L10n.tr("settings") })
            out.push({ action: "remote", icon: "settings_remote", label: L10n.tr("remoteControlTitle") })
        }
        out.push({ action: "signOut", icon: "logout", label: L10n.tr("signOut") })
        if (accounts.length >= 2)
            out.push({ action: "signOutAll", icon: "logout", label: L10n.tr("signOutAllUsers") })
        return out
    }

    Connections {
        target: menu.backHolder
        function onBackPressed(token) { if (token === menu.backToken) menu.close() }
    }
    Component.onDestruction: if (backHolder && backToken !== 0) backHolder.releaseBack(backToken)
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.55) }
    MouseArea { anchors.fill: parent; onClicked: menu.close() }

    Rectangle {
        anchors.centerIn: parent
        width: 360
        height: column.implicitHeight + 24
        radius: Theme.dialogRadius
        color: Theme.colors.surface
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 12; y: 12
            width: parent.width - 24
            Repeater {
                id: rows
                model: menu.entries
                delegate: FocusScope {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "userMenu:" + modelData.action + (modelData.account ? ":" + modelData.account.userId : "")
                    activeFocusOnTab: true
                    width: column.width
                    height: 48
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                            menu.run(modelData.action, modelData.account); event.accepted = true
                        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                            const next = rows.itemAt(index + (event.key === Qt.Key_Down ? 1 : -1))
                            if (next) next.forceActiveFocus()
                            event.accepted = true
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: row.activeFocus ? (menu.tvLayout ? "white" : Qt.rgba(1, 1, 1, 0.12)) : "transparent"
                    }
                    Row {
                        x: 12; spacing: 12
                        anchors.verticalCenter: parent.verticalCenter
                        AdaptiveIcon {
                            name: row.modelData.icon; size: 22
                            iconColor: row.activeFocus && menu.tvLayout ? "black" : Theme.colors.onSurface
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                text: row.modelData.label
                                textFormat: Text.PlainText
                                color: row.activeFocus && menu.tvLayout ? "black" : Theme.colors.onSurface
                                font.pixelSize: 15
                                font.weight: row.modelData.current ? Font.Bold : Font.Medium
                            }
                            Text {
                                visible: (row.modelData.detail || "").length > 0
                                text: row.modelData.detail || ""
                                textFormat: Text.PlainText
                                color: row.activeFocus && menu.tvLayout ? "black" : Qt.rgba(1, 1, 1, 0.6)
                                font.pixelSize: 12
                            }
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: menu.run(row.modelData.action, row.modelData.account) }
                }
            }
        }
    }
}
