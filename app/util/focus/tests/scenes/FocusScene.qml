import QtQuick
import Orvane.Design
import Orvane.Focus

// A small TV screen: a toolbar button, a row of cards and a grid, moved between by the
// coordinator, and a dialog that gives focus back when it closes.
Rectangle {
    id: screen
    width: 960
    height: 600
    color: Theme.colors.background

    property alias homeButton: home
    property alias row: row
    property alias grid: grid
    property alias dialog: dialog
    property alias coordinator: rows
    property int rowSelections: 0
    property int lastSelected: -1

    function openDialog() { dialog.open() }

    RowFocusCoordinator {
        id: rows
        entries: [home, row.rowState, grid]
    }

    Column {
        x: 40; y: 24
        spacing: 24

        FocusableWrapper {
            id: home
            objectName: "home"
            width: 120; height: 40
            solidFocus: true
            navigateDown: () => rows.moveVerticalFrom(home, false)
            Text {
                anchors.centerIn: parent
                text: "Home"
                textFormat: Text.PlainText
                color: home.foreground
                font.pixelSize: 18
            }
        }

        LockedFocusRow {
            id: row
            objectName: "row"
            width: 880; height: 250
            hubKey: "scene:latest"
            coordinator: rows
            itemExtent: 150
            spacing: 20
            model: 8
            onSelected: (index) => { screen.rowSelections++; screen.lastSelected = index }
            delegate: Item {
                id: card
                required property int index
                readonly property bool focused: ListView.view.rowState.hasRowFocus
                                                && index === ListView.view.rowState.focusedIndex
                width: 150; height: 225
                y: 12
                scale: focused && FocusTheme.cardFocusExpansion ? 1.05 : 1.0
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.radius(10)
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.hsla(card.index / 8, 0.45, 0.45, 1) }
                        GradientStop { position: 1; color: Qt.hsla(card.index / 8, 0.55, 0.2, 1) }
                    }
                }
                Text {
                    anchors { left: parent.left; bottom: parent.bottom; margins: 10 }
                    text: "Card " + card.index
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                }
                FocusRing {
                    anchors.fill: parent
                    radius: 10
                    shown: InputMode.showFocusVisuals(card.focused)
                }
            }
        }

        GridView {
            id: grid
            objectName: "grid"
            width: 4 * 130; height: 3 * 70
            cellWidth: 130; cellHeight: 70
            model: 10
            clip: false
            interactive: false
            keyNavigationEnabled: true

            GridFocusMemory {
                id: memory
                columns: 4
                onFocusRequested: (index) => { grid.currentIndex = index; grid.forceActiveFocus() }
            }

            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down) return
                const down = event.key === Qt.Key_Down
                const target = memory.verticalTarget(grid.currentIndex, down, grid.count)
                if (target >= 0) {
                    grid.currentIndex = target
                    event.accepted = true
                } else {
                    event.accepted = rows.moveVerticalFrom(grid, !down)
                }
            }

            delegate: Item {
                id: cell
                required property int index
                width: 130; height: 70
                onActiveFocusChanged: memory.trackFocus(index, activeFocus)
                Rectangle {
                    anchors { fill: parent; margins: 6 }
                    radius: Theme.radius(8)
                    color: Theme.colors.surfaceVariant
                    Text {
                        anchors.centerIn: parent
                        text: cell.index
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurface
                    }
                    FocusRing {
                        anchors.fill: parent
                        radius: 8
                        shown: cell.activeFocus
                    }
                }
            }
        }
    }

    FocusRestoringDialog {
        id: dialog
        objectName: "dialog"
        panelWidth: 360
        panelHeight: 160

        Row {
            anchors.centerIn: parent
            spacing: 20
            FocusableWrapper {
                id: confirm
                objectName: "confirm"
                width: 120; height: 44
                focus: true
                solidFocus: true
                navigateRight: () => cancel.forceActiveFocus()
                onSelected: dialog.close()
                Text { anchors.centerIn: parent; text: "OK"; textFormat: Text.PlainText; color: confirm.foreground }
            }
            FocusableWrapper {
                id: cancel
                objectName: "cancel"
                width: 120; height: 44
                solidFocus: true
                navigateLeft: () => confirm.forceActiveFocus()
                onSelected: dialog.close()
                Text { anchors.centerIn: parent; text: "Cancel"; textFormat: Text.PlainText; color: cancel.foreground }
            }
        }
    }
}
