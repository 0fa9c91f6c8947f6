import QtQuick
import Orvane.Design
import Orvane.Focus

// The panel of an item's context menu: the item's name as a heading (none when empty) and one
// MenuActionRow per action, the first focused. Choosing an action first closes the menu (the
// dialog around it gives focus back), then runs the action.
//
//   ContextMenu { title: item.name; actions: [{ label: "Play", iconSource: "...", run: play }] }
FocusScope {
    id: menu
    property string title
    property var actions: []
    // Closes the menu before an action runs; a menu outside a dialog has nothing to close.
    property var closeMenu: null

    implicitWidth: Math.min(360, parent ? parent.width : 360)
    implicitHeight: column.implicitHeight + 16

    // The first action has focus whenever the menu receives focus from outside.
    onActiveFocusChanged: if (activeFocus && rows.count > 0) rows.itemAt(0).rowFocus = true

    function choose(action) {
        if (typeof closeMenu === "function") closeMenu()
        if (action && typeof action.run === "function") action.run()
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius(8)
        color: Theme.colors.surface
    }

    Column {
        id: column
        y: 8
        width: parent.width
        Text {
            visible: menu.title !== ""
            width: parent.width
            leftPadding: 20; rightPadding: 20; topPadding: 12; bottomPadding: 8
            text: menu.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 18
            color: Theme.colors.onSurface
        }
        Repeater {
            id: rows
            model: menu.actions
            MenuActionRow {
                required property var modelData
                required property int index
                width: column.width
                label: modelData.label
                iconSource: modelData.iconSource || ""
                rowFocus: index === 0
                onTapped: menu.choose(modelData)
            }
        }
    }
}
