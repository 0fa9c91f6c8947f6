// The root scene: a background layer, the router's pages in a StackView with the banner column
// above them, the floating notification cards, the progress snack bar, the exit confirmation and,
// topmost, the times-up screen. The router (C++) decides every page; this scene only shows them.
import QtQuick
import QtQuick.Controls
import Orvane.Home

FocusScope {
    id: root
    required property QtObject shell
    readonly property QtObject router: shell.router
    readonly property QtObject gate: shell.timesUp
    property color backgroundColor: "#0E1117"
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

        StackView {
            id: stack
            objectName: "pageStack"
            anchors.fill: parent
            focus: true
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

    ExitConfirmationDialog {
        anchors.fill: parent
        dialog: root.shell.exitConfirmation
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
                HomeScreen { controller: pageLoader.homeController; focus: true }
            }
            Component {
                id: placeholder
                PlaceholderScreen { page: pageLoader.page }
            }
        }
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
            stack.push(pageComponent, { page: pages[i] }, StackView.Immediate)
    }

    Connections {
        target: root.router
        function onReset(pages) { root.showPages(pages) }
        function onPushed(page) { stack.push(pageComponent, { page: page }, root.operation(page)) }
        function onPopped() { stack.pop() }
        function onReplaced(page) { stack.replace(pageComponent, { page: page }, StackView.Immediate) }
    }

    Component.onCompleted: showPages(router.pages)
}
