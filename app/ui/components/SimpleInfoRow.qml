// An item's facts in one line (episode lead, year, rating, runtime, resolution, genres)
// separated by dots; ratings and resolutions as chips. It keeps its natural width and is cut at
// its parent's edge. `item` is a map of the item record's fields (see Kit.infoRowParts).
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: info
    property var item: ({})
    property string preformatted
    readonly property var parts: Kit.infoRowParts(item, preformatted)

    implicitWidth: parts.length > 0 ? row.implicitWidth : 0
    implicitHeight: parts.length > 0 ? row.implicitHeight : 0
    clip: true

    Row {
        id: row
        visible: info.parts.length > 0
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: info.parts
            Row {
                required property var modelData
                required property int index
                Text {
                    visible: index > 0
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 7.1875; rightPadding: 7.1875
                    text: "•"
                    font.pixelSize: Math.round(14.375)
                    lineHeight: 1.2
                    color: Kit.withAlpha(Theme.colors.onSurface, 0.5)
                    style: Text.Outline; styleColor: Qt.rgba(0, 0, 0, 0.12)
                }
                Text {
                    visible: modelData.kind !== "pill"
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    font.pixelSize: Math.round(14.375)
                    font.weight: modelData.kind === "lead" ? Font.DemiBold : Font.Medium
                    lineHeight: 1.2
                    color: modelData.kind === "lead" ? Theme.colors.onSurface : Kit.withAlpha(Theme.colors.onSurface, 0.8)
                    style: Text.Outline; styleColor: Qt.rgba(0, 0, 0, 0.12)
                }
                Rectangle {
                    objectName: "infoPill"
                    visible: modelData.kind === "pill"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 16.771
                    width: pillText.implicitWidth + 2 * 5.990
                    color: Theme.borders.chipBackgroundColor
                    radius: Theme.borders.chipRadius
                    border.width: Theme.borders.chipBorder.width
                    border.color: Theme.borders.chipBorder.color
                    Text {
                        id: pillText
                        anchors.centerIn: parent
                        text: modelData.text
                        textFormat: Text.PlainText
                        font.pixelSize: Math.round(11.979)
                        font.weight: Font.Medium
                        lineHeight: 1.2
                        color: Kit.withAlpha(Theme.colors.onSurface, 0.85)
                    }
                }
            }
        }
    }
}
