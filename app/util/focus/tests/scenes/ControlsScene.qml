import QtQuick
import Orvane.Design
import Orvane.Focus

// The focusable controls side by side, with a dialog of rows and a context menu that give
// focus back to what opened them.
Rectangle {
    id: screen
    width: 760
    height: 420
    color: Theme.colors.background

    property alias play: play
    property alias toolbar: toolbar
    property alias switchTile: switchTile
    property alias rowsDialog: rowsDialog
    property alias menuDialog: menuDialog
    property var log: []
    property bool switchValue: false
    property bool haloFocused: true

    function note(what) { log = log.concat([what]) }

    // The last handler an arrow reaches: directional traversal over the whole screen.
    Keys.onPressed: (event) => { event.accepted = FocusTraversal.move(screen, event.key) }

    Row {
        x: 30; y: 30
        spacing: 20
        FocusableButton {
            id: play
            objectName: "play"
            text: "Play"
            focus: true
            navigateRight: () => toolbar.forceActiveFocus()
            navigateDown: () => list.forceActiveFocus()
            onPressed: rowsDialog.open()
        }
        FocusableToolbarButton {
            id: toolbar
            objectName: "toolbar"
            variant: "translucent"
            navigateUp: () => screen.note("toolbar up")
            onPressed: { screen.note("toolbar"); menuDialog.open() }
        }
        FocusableWrapper {
            id: holdCard
            objectName: "holdCard"
            width: 60; height: 40
            longPressSelect: true
            onSelected: screen.note("card select")
            onLongPressed: screen.note("card long")
        }
        GlassFocusHalo {
            width: 160; height: 90
            focused: screen.haloFocused
            focusScale: 1.04
            Rectangle { anchors.fill: parent; anchors.margins: 6; radius: 8; color: "#3a5f8f" }
        }
    }

    FocusScope {
        id: list
        x: 30; y: 170
        width: 420; height: column.height
    Column {
        id: column
        width: 420
        DpadListTile {
            id: plainTile
            objectName: "plainTile"
            width: parent.width
            title: "Downloads"
            subtitle: "Wi-Fi only"
            trailing: "›"
            focus: true
            onTapped: screen.note("tile")
        }
        DpadSwitchListTile {
            id: switchTile
            objectName: "switchTile"
            width: parent.width
            title: "Automatic downloads"
            value: screen.switchValue
            onToggled: (v) => { screen.switchValue = v; screen.note("switch " + v) }
        }
    }
    }

    FocusRestoringDialog {
        id: rowsDialog
        objectName: "rowsDialog"
        panelWidth: 360
        panelHeight: 130
        initialFocus: addRow
        Column {
            y: 10
            width: 360
            FocusableDialogRow {
                id: addRow
                objectName: "addRow"
                width: parent.width
                label: "Add to playlist"
                focus: true
                onTapped: { screen.note("add"); rowsDialog.close() }
            }
            FocusableDialogRow {
                id: cancelRow
                objectName: "cancelRow"
                width: parent.width
                label: "Cancel"
                muted: true
                onTapped: { screen.note("cancel"); rowsDialog.close() }
            }
        }
    }

    FocusRestoringDialog {
        id: menuDialog
        objectName: "menuDialog"
        panelWidth: 300
        panelHeight: menu.implicitHeight
        ContextMenu {
            id: menu
            objectName: "menu"
            width: 300
            focus: true
            title: ""
            closeMenu: () => menuDialog.close()
            actions: [
                { label: "Mark played", run: () => screen.note("played") },
                { label: "Add to favourites", run: () => screen.note("favourite") }
            ]
        }
    }
}
