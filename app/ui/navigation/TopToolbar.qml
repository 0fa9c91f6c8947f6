// The navigation bar above the page: the avatar (and back arrow) at the start, the centre pill of
// navigation buttons, the clock at the end. Left and right move along the bar by screen position
// and never leave it; down hands focus to the page below. The libraries button opens a dropdown
// of the libraries.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.L10n

FocusScope {
    id: toolbar
    objectName: "topToolbar"
    required property QtObject chrome
    // The now-playing state (NowPlayingState); the music bar shows under the row while audio is current.
    property QtObject nowPlaying: null
    // The page below; down moves focus into it.
    property Item contentTarget: null
    property real windowWidth: width
    property real windowHeight: 720
    readonly property var metrics: chrome.metricsFor(windowWidth, windowHeight)
    readonly property bool tvLayout: chrome.idiom === "tv"
    readonly property color surfaceColor: Theme.transparentNavbarSurface ? "transparent" : Qt.rgba(0, 0, 0, 0.5)
    property bool librariesOpen: false
    // The chrome's controller: Back closes the open dropdown and focuses its button.
    property QtObject backHolder: null
    property int backToken: 0
    onLibrariesOpenChanged: {
        if (!backHolder) return
        if (librariesOpen && backToken === 0) backToken = backHolder.holdBack()
        else if (!librariesOpen && backToken !== 0) { backHolder.releaseBack(backToken); backToken = 0 }
    }
    Component.onDestruction: if (backHolder && backToken !== 0) backHolder.releaseBack(backToken)
    Connections {
        target: toolbar.backHolder
        function onBackPressed(token) {
            if (token !== toolbar.backToken) return
            toolbar.librariesOpen = false
            if (menu.anchorButton) menu.anchorButton.forceActiveFocus()
        }
    }
    signal backRequested()

    // The content height holds both vertical insets around the button row.
    height: metrics.height
    implicitHeight: height

    function inMusicBar(item) {
        for (let p = item; p; p = p.parent)
            if (p === musicBarLoader) return true
        return false
    }
    // The focusable controls of one bar (the main row, or the music bar), left to right.
    function focusables(root) {
        // Positions as laid out now, even when the row has not been polished since it changed.
        start.forceLayout()
        centre.forceLayout()
        let out = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (!c.visible) continue
                if (c.activeFocusOnTab && c.width > 0) out.push(c)
                else walk(c)
            }
        }
        walk(root)
        out.sort((a, b) => a.mapToItem(toolbar, 0, 0).x - b.mapToItem(toolbar, 0, 0).x)
        return out
    }
    function moveWithin(right) {
        const focus = toolbar.Window.activeFocusItem
        const list = focusables(focus && inMusicBar(focus) ? musicBarLoader : bar)
        let at = -1
        for (let i = 0; i < list.length; ++i)
            if (list[i].activeFocus) at = i
        if (at < 0) return false
        const to = right ? at + 1 : at - 1
        if (to < 0 || to >= list.length) return false
        list[to].forceActiveFocus()
        return true
    }
    function focusHome() { const b = buttonFor("toolbar_home"); if (b) b.forceActiveFocus() }
    function buttonFor(key) {
        for (let i = 0; i < buttons.count; ++i)
            if (buttons.itemAt(i) && buttons.itemAt(i).entry.key === key) return buttons.itemAt(i)
        return null
    }
    function restoreFocusBelow() {
        if (toolbar.contentTarget) toolbar.contentTarget.forceActiveFocus()
    }
    function chooseLibrary(id) {
        librariesOpen = false
        if (menu.anchorButton) menu.anchorButton.forceActiveFocus()
        chrome.openLibrary(id)
    }
    function run(entry) {
        if (entry.action === "libraries") {
            librariesOpen = !librariesOpen
            if (librariesOpen) {
                // Under the button, held inside the window.
                const at = buttonFor(entry.key).mapToItem(toolbar, 0, 0).x
                menu.x = Math.max(12, Math.min(at, toolbar.width - menu.width - 12))
                dropdown.currentIndex = 0
            }
            return
        }
        const after = chrome.activate(entry.key)
        if (after === "content") restoreFocusBelow()
    }

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat) return
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            moveWithin(event.key === Qt.Key_Right)
            event.accepted = true
        } else if (event.key === Qt.Key_Down) {
            toolbar.librariesOpen = false
            const focus = toolbar.Window.activeFocusItem
            if (musicBarLoader.item && musicBarLoader.item.visible && !(focus && inMusicBar(focus)))
                musicBarLoader.item.focusFirst()
            else
                restoreFocusBelow()
            event.accepted = true
        } else if (event.key === Qt.Key_Up) {
            const focus = toolbar.Window.activeFocusItem
            if (focus && inMusicBar(focus)) {
                focusHome()
                event.accepted = true
            }
        }
    }

    Item {
        id: bar
        x: toolbar.metrics.horizontalInset
        y: toolbar.metrics.verticalInset
        width: toolbar.width - 2 * toolbar.metrics.horizontalInset
        height: toolbar.metrics.rowHeight

        Row {
            id: start
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            FocusScope {
                id: avatar
                objectName: "toolbarAvatar"
                visible: toolbar.metrics.showAvatar
                activeFocusOnTab: true
                width: 40; height: 40
                scale: activeFocus ? 1.08 : 1.0
                Behavior on scale { NumberAnimation { duration: 200 } }
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                        toolbar.chrome.actionRequested("userMenu"); event.accepted = true
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: avatar.activeFocus && toolbar.tvLayout ? "white" : Qt.rgba(1, 1, 1, 0.1)
                    border.width: avatar.activeFocus && !toolbar.tvLayout ? Math.max(2, Theme.borders.focusBorder.width) : 0
                    border.color: Theme.borders.focusBorder.color
                    Text {
                        anchors.centerIn: parent
                        text: toolbar.chrome.avatarLetter
                        textFormat: Text.PlainText
                        color: avatar.activeFocus && toolbar.tvLayout ? "black" : "white"
                        font.pixelSize: toolbar.metrics.avatarLetterSize
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: toolbar.chrome.actionRequested("userMenu") }
            }
            Rectangle {
                visible: toolbar.metrics.showBackArrow
                width: 40; height: 40; radius: 20
                color: toolbar.surfaceColor
                AdaptiveIcon { anchors.centerIn: parent; name: "arrow_back"; size: 20; iconColor: Qt.rgba(1, 1, 1, 0.9) }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: toolbar.backRequested() }
            }
        }

        Rectangle {
            id: pill
            objectName: "toolbarPill"
            readonly property real inset: toolbar.metrics.stacked ? toolbar.metrics.sideReserve + 14 : start.width + 12
            anchors.verticalCenter: parent.verticalCenter
            x: toolbar.metrics.stacked ? Math.max(inset, (parent.width - width) / 2) : inset
            width: Math.min(centre.implicitWidth + 16, parent.width - 2 * inset)
            height: toolbar.metrics.rowHeight
            radius: Math.min(36, height / 2)
            clip: true
            color: Theme.isGlass ? Qt.rgba(1, 1, 1, 0.08) : toolbar.surfaceColor
            border.width: Theme.isNeonPulse ? 1 : 0
            border.color: Theme.colors.accent
            Flickable {
                anchors.fill: parent
                anchors.leftMargin: 8; anchors.rightMargin: 8
                contentWidth: centre.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                interactive: contentWidth > width
                Row {
                    id: centre
                    height: parent.height
                    spacing: toolbar.metrics.gap
                    Repeater {
                        id: buttons
                        model: toolbar.chrome.entries
                        delegate: ChromeButton {
                            required property var modelData
                            entry: modelData
                            rowHeight: toolbar.metrics.rowHeight
                            tvLayout: toolbar.tvLayout
                            alwaysExpanded: toolbar.chrome.alwaysExpanded
                            onActivated: toolbar.run(modelData)
                        }
                    }
                }
            }
        }

        Text {
            id: clock
            objectName: "toolbarClock"
            visible: toolbar.metrics.showClock
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: toolbar.chrome.currentTime
            textFormat: Text.PlainText
            color: Theme.isNeonPulse ? Theme.colors.onSurface : Qt.rgba(1, 1, 1, 0.9)
            font.pixelSize: 22
            font.weight: Font.Medium
        }
    }

    Loader {
        id: musicBarLoader
        active: toolbar.nowPlaying !== null
        x: bar.x
        y: bar.y + bar.height + 8
        width: bar.width
        height: item ? item.implicitHeight : 0
        sourceComponent: TopMusicBar {
            nowPlaying: toolbar.nowPlaying
            phoneLayout: toolbar.chrome.idiom === "phone"
        }
    }

    // The libraries dropdown, under the libraries button.
    Rectangle {
        id: menu
        objectName: "librariesDropdown"
        readonly property Item anchorButton: toolbar.buttonFor("toolbar_libraries")
        visible: toolbar.librariesOpen && anchorButton !== null
        y: bar.y + bar.height + 6
        width: 240
        height: Math.min(dropdown.contentHeight + 12, 320)
        radius: 14
        color: Qt.rgba(0.08, 0.08, 0.1, 0.95)
        z: 10
        onVisibleChanged: if (visible && toolbar.librariesOpen) dropdown.forceActiveFocus()
        ListView {
            id: dropdown
            anchors.fill: parent
            anchors.margins: 6
            clip: true
            objectName: "librariesList"
            model: toolbar.chrome.navLibraries
            keyNavigationEnabled: false
            delegate: Rectangle {
                required property var modelData
                required property int index
                objectName: "libraryEntry:" + modelData.id
                width: dropdown.width
                height: 40
                radius: 8
                readonly property bool lit: ListView.isCurrentItem && dropdown.activeFocus
                color: lit ? Qt.rgba(toolbar.chrome.focusColor.r, toolbar.chrome.focusColor.g, toolbar.chrome.focusColor.b, 0.12) : "transparent"
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 20; width: parent.width - 40
                    text: parent.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: parent.lit ? toolbar.chrome.focusColor : "white"
                    font.pixelSize: 15; font.weight: Font.Medium
                }
                MouseArea { anchors.fill: parent; onClicked: toolbar.chooseLibrary(parent.modelData.id) }
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Up) {
                    if (currentIndex === 0) { toolbar.librariesOpen = false; menu.anchorButton.forceActiveFocus() }
                    else currentIndex -= 1
                    event.accepted = true
                } else if (event.key === Qt.Key_Down) {
                    if (currentIndex < count - 1) { currentIndex += 1; event.accepted = true }
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                    toolbar.chooseLibrary(toolbar.chrome.navLibraries[currentIndex].id)
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                    toolbar.librariesOpen = false; menu.anchorButton.forceActiveFocus(); event.accepted = true
                } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                    event.accepted = true
                }
            }
        }
    }
}
