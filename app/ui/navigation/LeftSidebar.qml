// The navigation rail at the left edge: 72 wide with icons, 264 wide with labels while the
// pointer or focus is in it (focus only once the gate has opened, 600 ms after it appeared).
// From the top: the user section, the entries, the clock. Right leaves the rail for the page;
// left stays in it; up and down walk the entries; up on Home reaches the user section.
import QtQuick
import Orvane.Design
import Orvane.Components
import Orvane.L10n

FocusScope {
    id: sidebar
    objectName: "leftSidebar"
    required property QtObject chrome
    property QtObject nowPlaying: null
    property Item contentTarget: null
    readonly property bool tvLayout: chrome.idiom === "tv"
    readonly property bool expanded: chrome.expanded
    readonly property bool labels: chrome.labelsVisible

    width: expanded ? 280 : 72
    Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    clip: true

    function focusHome() { const h = entryItem("sidebar-home"); if (h) h.children[0].forceActiveFocus() }
    function entryItem(key) {
        for (let i = 0; i < entries.count; ++i) {
            const it = entries.itemAt(i)
            if (it && it.entry.key === key) return it
        }
        return null
    }
    function exitToContent() {
        chrome.collapse()
        if (sidebar.contentTarget) sidebar.contentTarget.forceActiveFocus()
    }
    function run(entry) {
        if (entry.action === "libraries") { chrome.librariesOpen = !chrome.librariesOpen; return }
        if (chrome.activate(entry.key) === "content") exitToContent()
    }
    function holds(item) {
        for (let p = item; p; p = p.parent)
            if (p === sidebar) return true
        return false
    }
    function walk(down) {
        const from = sidebar.Window.activeFocusItem
        const next = from ? from.nextItemInFocusChain(down) : null
        if (next && next !== sidebar && holds(next)) next.forceActiveFocus()
    }

    onActiveFocusChanged: {
        const todo = chrome.scopeFocusChanged(activeFocus)
        if (todo === "content") Qt.callLater(exitToContent)
        else if (todo === "home") Qt.callLater(() => {
            const f = sidebar.Window.activeFocusItem
            if (!f || f === sidebar || !holds(f)) focusHome()
        })
    }
    Connections {
        target: sidebar.Window.window
        // After the rail's own focus handling of the same change, which still sees the flag.
        function onActiveFocusItemChanged() { Qt.callLater(sidebar.chrome.focusMoved) }
    }

    // Inside the music card, left and right move along its buttons first.
    function moveInCard(right) {
        const focus = sidebar.Window.activeFocusItem
        let inCard = false
        for (let p = focus; p; p = p.parent)
            if (p === musicCard) inCard = true
        if (!inCard) return false
        const row = focus.parent
        const items = []
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].activeFocusOnTab && row.children[i].visible) items.push(row.children[i])
        const at = items.indexOf(focus)
        const to = at < 0 ? -1 : right ? at + 1 : at - 1
        if (to < 0 || to >= items.length) return false
        items[to].forceActiveFocus()
        return true
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Right) {
            if (!moveInCard(true)) exitToContent()
            event.accepted = true
        } else if (event.key === Qt.Key_Left) {
            moveInCard(false)
            event.accepted = true
        } else if (event.key === Qt.Key_Up) {
            const home = entryItem("sidebar-home")
            if (home && home.children[0].activeFocus) {
                if (profile.visible) profile.forceActiveFocus()
            } else if (!tvLayout || !event.isAutoRepeat) {
                walk(false)
            }
            event.accepted = true
        } else if (event.key === Qt.Key_Down) {
            walk(true); event.accepted = true
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: !sidebar.tvLayout
        acceptedButtons: Qt.NoButton
        onEntered: sidebar.chrome.expand()
        onExited: sidebar.chrome.collapse()
    }

    Rectangle {
        visible: sidebar.expanded && !Theme.isGlass
        x: 264; width: 16; height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.5) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        visible: sidebar.expanded
        width: 264; height: parent.height
        color: Theme.isGlass ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.5)
        radius: Theme.isGlass ? 18 : 0
        border.width: Theme.isNeonPulse ? 1.2 : 0
        border.color: Theme.colors.accent
    }

    Column {
        id: column
        width: sidebar.expanded ? 264 : 72
        height: parent.height

        FocusScope {
            id: profile
            objectName: "sidebarProfile"
            visible: sidebar.expanded
            activeFocusOnTab: visible
            x: 8; width: parent.width - 16
            height: visible ? 40 + 12 + 24 : 0
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                    sidebar.chrome.actionRequested("userMenu"); event.accepted = true
                } else if (event.key === Qt.Key_Down) {
                    sidebar.focusHome(); event.accepted = true
                }
            }
            Rectangle {
                y: 16; width: parent.width; height: 52
                radius: Theme.radius(24)
                color: profile.activeFocus ? (sidebar.tvLayout && sidebar.labels ? "white" : Qt.rgba(1, 1, 1, 0.12)) : "transparent"
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 6; spacing: 12
                    Rectangle {
                        width: 40; height: 40; radius: 20
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#E71414" }
                            GradientStop { position: 1; color: "#B80F0F" }
                        }
                        Text { anchors.centerIn: parent; text: sidebar.chrome.avatarLetter; color: "white"; font.pixelSize: 18; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    }
                    Text {
                        visible: sidebar.labels
                        anchors.verticalCenter: parent.verticalCenter
                        text: sidebar.chrome.userName
                        textFormat: Text.PlainText
                        color: profile.activeFocus && sidebar.tvLayout ? "black" : Qt.rgba(1, 1, 1, 0.9)
                        font.pixelSize: 14; font.weight: Font.DemiBold
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: sidebar.chrome.actionRequested("userMenu") }
            }
        }

        Flickable {
            id: list
            width: parent.width
            height: parent.height - profile.height - clockBox.height - musicCard.height
            contentHeight: Math.max(entryColumn.implicitHeight + 8, height)
            clip: true
            Column {
                id: entryColumn
                y: Math.max(4, (list.height - implicitHeight) / 2)
                width: list.width
                Repeater {
                    id: entries
                    model: sidebar.chrome.entries
                    delegate: Column {
                        id: slot
                        required property var modelData
                        readonly property var entry: modelData
                        width: entryColumn.width
                        SidebarItem {
                            id: main
                            entry: slot.modelData
                            showLabel: sidebar.labels
                            tvLayout: sidebar.tvLayout
                            focusColor: sidebar.chrome.focusColor
                            trailing: slot.modelData.action === "libraries" ? arrow : null
                            onActivated: sidebar.run(slot.modelData)
                        }
                        Column {
                            width: parent.width
                            visible: slot.modelData.action === "libraries" && sidebar.chrome.librariesOpen
                            Repeater {
                                model: parent.visible ? sidebar.chrome.navLibraries : []
                                delegate: SidebarItem {
                                    required property var modelData
                                    objectName: "sidebar-library:" + modelData.id
                                    libraryChild: true
                                    label: modelData.name
                                    showLabel: sidebar.labels
                                    tvLayout: sidebar.tvLayout
                                    focusColor: sidebar.chrome.focusColor
                                    accent: Theme.navColorForSlot(slot.modelData.accentSlot)
                                    onActivated: sidebar.chrome.openLibrary(modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }

        Loader {
            id: musicCard
            width: parent.width
            active: sidebar.nowPlaying !== null
            height: item ? item.implicitHeight : 0
            sourceComponent: SidebarMusicCard {
                width: musicCard.width
                nowPlaying: sidebar.nowPlaying
                expanded: sidebar.labels
            }
        }

        Item {
            id: clockBox
            width: parent.width
            height: sidebar.chrome.showClock ? 37 : 16
            Text {
                anchors.centerIn: parent
                visible: sidebar.chrome.showClock && sidebar.labels
                text: sidebar.chrome.currentTime
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.5)
                font.pixelSize: 13; font.weight: Font.Medium
            }
        }
    }

    Component {
        id: arrow
        AdaptiveIcon {
            name: "expand_more"
            size: sidebar.tvLayout ? 16 : 18
            iconColor: Qt.rgba(1, 1, 1, 0.5)
            rotation: sidebar.chrome.librariesOpen ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
    }
}
