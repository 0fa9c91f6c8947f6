// The panel above the home rows with the focused item's details. Its height stays reserved
// without an item; a new item cross-fades in over 300 ms, a rebuild for the same item does not.
// `content` is the component that draws one item (it receives `item`).
import QtQuick
import Orvane.Components

Item {
    id: area
    property var item: null
    property Component content: null
    readonly property string itemKey: item ? (item.ServerId || "") + ":" + (item.Id || "") : ""

    implicitHeight: Kit.infoAreaHeight()
    height: implicitHeight

    property var shownItems: []
    onItemKeyChanged: show()
    Component.onCompleted: show()

    function show() {
        for (let i = 0; i < slots.count; ++i) {
            const slot = slots.itemAt(i)
            slot.current = false
        }
        if (!area.item)
            return
        const slot = slots.itemAt(slotIndex)
        slotIndex = 1 - slotIndex
        slot.shownItem = area.item
        slot.current = true
    }
    property int slotIndex: 0

    Repeater {
        id: slots
        model: 2
        Loader {
            property var shownItem: null
            property bool current: false
            anchors.left: parent.left
            anchors.top: parent.top
            width: area.width
            z: current ? 1 : 0
            opacity: current ? 1 : 0
            visible: opacity > 0
            active: shownItem !== null
            sourceComponent: area.content
            onLoaded: item.item = Qt.binding(() => shownItem)
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
    }
}
