// The root scene: a background layer, the router's pages in a StackView with the banner column
// above them, the floating notification cards, the progress snack bar, the exit confirmation, the
// sign-in dialogs and, topmost, the times-up screen. The router (C++) decides every page; this scene only shows them.
import QtQuick
import QtQuick.Controls
import Orvane.Home
import Orvane.SignIn

FocusScope {
    id: root
    required property QtObject shell
    readonly property QtObject router: shell.router
    readonly property QtObject gate: shell.timesUp
    property color backgroundColor: "#0E1117"
    // Screen name -> the QML file that shows it; other screens show the named placeholder.
    readonly property var screens: shell.screens || ({})
    // The navigation chrome (NavigationLayoutController) drawn around the pages; none: no chrome.
    property QtObject chromeLayout: null
    readonly property var topPage: stack.currentItem ? stack.currentItem.page : null
    focus: true

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    // While the times-up screen shows, nothing below can hold or take focus.
    FocusScope {
        id: content
        anchors.fill: parent
        enabled: !root.gate.showing
        focus: !root.gate.showing

        NavigationChrome {
            id: chrome
            anchors.fill: parent
            focus: true
            layout: root.chromeLayout
            // The pages the chrome frames; the administration shell has its own navigation.
            showNavigation: root.chromeLayout !== null && root.topPage !== null && !root.shell.chromeFree
                            && root.topPage.shell !== true && root.topPage.opaque !== true
                            && root.chromeLayout.framesPage(root.router.path)
            onBackRequested: root.router.pop()

            StackView {
                id: stack
                objectName: "pageStack"
                anchors.fill: parent
                focus: true
                onCurrentItemChanged: {
                    if (!root.chromeLayout || !currentItem || !currentItem.page)
                        return
                    // A shell page shows its innermost nested page.
                    const page = currentItem.page
                    const shown = page.nested && page.nested.length > 0 ? page.nested[page.nested.length - 1] : page
                    root.chromeLayout.setCurrentPath(shown.location ? shown.location.split("?")[0] : "")
                }
            }
        }

        Column {
            id: banners
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(560, root.width - 32)
            OfflineBannerPill {
                width: parent.width
                banner: root.shell.offlineBanner
                tvLayout: root.shell.tvLayout
            }
        }
    }

    Item {
        id: notificationLayer
        anchors.fill: parent
        Repeater {
            model: root.shell.notifications.cards
            delegate: FloatingNotificationCard {
                required property var modelData
                card: modelData
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 16
                width: Math.min(380, root.width - 32)
                onTapped: root.shell.notifications.tap(modelData.id)
                onCloseRequested: root.shell.notifications.dismiss(modelData.id)
            }
        }
    }

    ProgressSnackBar {
        host: root.shell.snackBar
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
    }

    Loader {
        anchors.fill: parent
        active: root.shell.shortcuts.shortcutsShowing && root.chromeLayout !== null
        sourceComponent: KeyboardShortcutsDialog {
            focus: true
            sections: root.chromeLayout.keyboardShortcuts(root.shell.shortcuts.shortcutsContext)
            onCloseRequested: root.shell.shortcuts.keyboardShortcutsClosed()
        }
        onLoaded: item.forceActiveFocus()
    }

    ExitConfirmationDialog {
        anchors.fill: parent
        dialog: root.shell.exitConfirmation
    }

    // The PIN, self-signed certificate and client-certificate dialogs the sign-in screens and the
    // account switcher wait on.
    SignInDialogLayer {
        anchors.fill: parent
    }

    TimesUpScreen {
        anchors.fill: parent
        gate: root.gate
        visible: root.gate.showing
        focus: root.gate.showing
        backgroundColor: root.backgroundColor
    }

    // "/home" shows the home screen of the signed-in user; screens not built yet show the
    // placeholder.
    Component {
        id: pageComponent
        Loader {
            id: pageLoader
            property var page: ({})
            readonly property var shown: page.nested && page.nested.length > 0 ? page.nested[page.nested.length - 1] : page
            readonly property QtObject homeController: shown.path === "/home" ? HomeScreens.controller() : null
            objectName: "page:" + (page.screen || "")
            focus: true
            sourceComponent: homeController ? homeScreen : placeholder
            // Home refreshes its continue-watching rows when it is on top again.
            StackView.onDeactivating: if (homeController) homeController.noteLeavingHome()
            StackView.onActivated: if (homeController) homeController.returnedToHome()
            Component {
                id: homeScreen
                HomeScreen {
                    controller: pageLoader.homeController
                    focus: true
                    Connections {
                        target: pageLoader.homeController
                        function onNavigationRequested(route) { root.router.push(route) }
                    }
                }
            }
            Component {
                id: placeholder
                PlaceholderScreen { page: pageLoader.page; router: root.router }
            }
        }
    }

    function pushPage(page, operation) {
        const url = root.screens[page.screen]
        if (url)
            stack.push(url, { page: page }, operation)
        else
            stack.push(pageComponent, { page: page }, operation)
    }

    function operation(page) {
        return page.opaque ? StackView.Immediate : StackView.PushTransition
    }

    // The router's stack as it stands; pages that stay keep their items (and their state).
    function showPages(pages) {
        let keep = 0
        while (keep < stack.depth && keep < pages.length && stack.get(keep).page.pageKey === pages[keep].pageKey)
            ++keep
        if (keep === 0)
            stack.clear(StackView.Immediate)
        else if (keep < stack.depth)
            stack.pop(stack.get(keep - 1), StackView.Immediate)
        for (let i = keep; i < pages.length; ++i)
            root.pushPage(pages[i], StackView.Immediate)
    }

    Connections {
        target: root.router
        function onReset(pages) { root.showPages(pages) }
        function onPushed(page) { root.pushPage(page, root.operation(page)) }
        function onPopped() { stack.pop() }
        function onReplaced(page) {
            const url = root.screens[page.screen]
            stack.replace(url ? url : pageComponent, { page: page }, StackView.Immediate)
        }
    }

    Component.onCompleted: showPages(router.pages)
}
