// The frame of a top-level page: the chosen chrome (top toolbar or left sidebar) around the page
// content. The content stays the same item whichever chrome shows, so it keeps its state.
import QtQuick

FocusScope {
    id: frame
    objectName: "navigationChrome"
    // The controller: kind ("toolbar", "sidebar" or "bottomBar"), toolbar and sidebar states.
    property QtObject layout: null
    property bool showNavigation: true
    property bool showBackButton: false
    property real windowHeight: height
    default property alias content: contentArea.data
    readonly property bool toolbarShown: showNavigation && layout !== null && layout.kind === "toolbar"
    readonly property bool sidebarShown: showNavigation && layout !== null && layout.kind === "sidebar"
    readonly property Item contentArea: contentArea
    // The stored accounts the user menu lists: [{serverId, userId, name, serverName, current}].
    property var accounts: []
    signal backRequested()
    // Actions of the user menu for the session services.
    signal userMenuAction(string action, string serverId, string userId)

    // Moves focus onto the chrome's first entry (pages call it at their top or left edge).
    function focusNavbar() {
        if (toolbarLoader.item) {
            toolbarLoader.item.focusHome()
            return true
        }
        if (sidebarLoader.item) {
            if (layout.sidebar.idiom !== "phone")
                layout.sidebar.expand()
            sidebarLoader.item.focusHome()
            return true
        }
        return false
    }

    FocusScope {
        id: contentArea
        objectName: "navigationContent"
        anchors.fill: parent
        anchors.topMargin: frame.toolbarShown ? toolbarLoader.height : 0
        anchors.leftMargin: frame.sidebarShown ? 72 : 0
        focus: true
    }

    Loader {
        id: toolbarLoader
        active: frame.toolbarShown
        width: parent.width
        height: item ? item.height : 0
        sourceComponent: TopToolbar {
            chrome: frame.layout.toolbar
            nowPlaying: frame.layout.nowPlaying
            backHolder: frame.layout
            contentTarget: contentArea
            windowHeight: frame.windowHeight
            onBackRequested: frame.backRequested()
        }
    }

    Connections {
        target: frame.layout ? frame.layout.toolbar : null
        function onActionRequested(action) { if (action === "userMenu") userMenu.open() }
    }
    Connections {
        target: frame.layout ? frame.layout.sidebar : null
        function onActionRequested(action) { if (action === "userMenu") userMenu.open() }
    }

    Loader {
        id: sidebarLoader
        active: frame.sidebarShown
        height: parent.height
        sourceComponent: LeftSidebar {
            height: frame.height
            chrome: frame.layout.sidebar
            nowPlaying: frame.layout.nowPlaying
            contentTarget: contentArea
        }
    }

    UserMenu {
        id: userMenu
        anchors.fill: parent
        z: 20
        accounts: frame.accounts
        backHolder: frame.layout
        tvLayout: frame.layout !== null && frame.layout.toolbar.idiom === "tv"
        bottomBarLayout: frame.layout !== null && frame.layout.kind === "bottomBar"
        onSwitchAccount: (serverId, userId) => frame.userMenuAction("switch", serverId, userId)
        onAddUser: frame.userMenuAction("addUser", "", "")
        onSignOut: frame.userMenuAction("signOut", "", "")
        onSignOutAll: frame.userMenuAction("signOutAll", "", "")
        onOpenSettings: frame.userMenuAction("settings", "", "")
        onOpenRemoteControl: frame.userMenuAction("remoteControl", "", "")
    }
}
