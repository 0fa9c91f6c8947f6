// Tabs as pills on a track with a highlight that slides to the selected one. `trackWidth` is
// the sum of the measured pill widths (0 before any is measured).
import QtQuick
import Orvane.Design
import Orvane.Components

FocusScope {
    id: tabs
    property var labels: []
    property int currentIndex: 0
    readonly property real trackWidth: {
        let sum = 0
        for (let i = 0; i < pills.count; ++i) {
            const pill = pills.itemAt(i)
            if (pill)
                sum += pill.width
        }
        return sum
    }

    signal selected(int index)

    implicitWidth: trackWidth + 8
    implicitHeight: 40
    activeFocusOnTab: true
    Keys.onLeftPressed: if (currentIndex > 0) { currentIndex -= 1; selected(currentIndex) }
    Keys.onRightPressed: if (currentIndex < labels.length - 1) { currentIndex += 1; selected(currentIndex) }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius(height / 2)
        color: Kit.withAlpha(Theme.colors.onSurface, 0.08)
        border.width: tabs.activeFocus ? 2 : 0
        border.color: Theme.colors.primary
    }

    Rectangle {
        objectName: "tabHighlight"
        readonly property Item target: pills.count > tabs.currentIndex ? pills.itemAt(tabs.currentIndex) : null
        x: target ? 4 + target.x : 4
        y: 4
        width: target ? target.width : 0
        height: tabs.height - 8
        radius: Theme.radius(height / 2)
        color: Theme.colors.primary
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }

    Row {
        x: 4; y: 4
        height: tabs.height - 8
        Repeater {
            id: pills
            model: tabs.labels
            Item {
                required property string modelData
                required property int index
                width: text.implicitWidth + 32
                height: parent.height
                Text {
                    id: text
                    anchors.centerIn: parent
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: index === tabs.currentIndex ? Font.DemiBold : Font.Normal
                    color: index === tabs.currentIndex ? Theme.colors.onPrimary : Theme.colors.onSurface
                }
                TapHandler { onTapped: { tabs.currentIndex = index; tabs.selected(index) } }
            }
        }
    }
}
