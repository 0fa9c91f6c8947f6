// The shortcut sections: a header per section (accent bar, icon, title, scope), then one row per
// shortcut: the description on the left (three fifths), the key caps on the right, wrapping.
// Groups are set apart by extra space. `darkBackdrop`: white texts and stronger tints (dialog).
import QtQuick
import Orvane.Design
import Orvane.Components

Column {
    id: list
    property var sections: []
    property bool darkBackdrop: false
    readonly property color textColor: darkBackdrop ? "white" : Theme.colors.onSurface
    readonly property color dimColor: darkBackdrop ? Qt.rgba(1, 1, 1, 0.65)
        : Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.65)
    spacing: 12

    Repeater {
        model: list.sections
        delegate: Column {
            id: section
            required property var modelData
            width: list.width
            spacing: 4
            Rectangle {
                width: parent.width
                height: 56
                radius: 10
                color: list.darkBackdrop ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(1, 1, 1, 0.05)
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 0; spacing: 10
                    Rectangle { width: 4; height: 40; radius: 2; color: Theme.colors.accent }
                    AdaptiveIcon { name: section.modelData.icon; size: 22; iconColor: Theme.colors.accent; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: section.modelData.title; textFormat: Text.PlainText; color: list.textColor; font.pixelSize: 15; font.weight: Font.Bold }
                        Text { text: section.modelData.scope; textFormat: Text.PlainText; color: list.dimColor; font.pixelSize: 12 }
                    }
                }
            }
            Repeater {
                model: section.modelData.groups
                delegate: Column {
                    id: group
                    required property var modelData
                    required property int index
                    width: section.width
                    Repeater {
                        model: group.modelData
                        delegate: Item {
                            id: shortcut
                            required property var modelData
                            required property int index
                            readonly property real above: index === 0 && group.index > 0 ? 16 : 4
                            width: group.width
                            height: Math.max(label.implicitHeight, caps.implicitHeight) + above
                            Text {
                                id: label
                                y: shortcut.above
                                width: parent.width * 3 / 5 - 8
                                text: shortcut.modelData.description
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: list.textColor
                                font.pixelSize: 14
                            }
                            Flow {
                                id: caps
                                y: shortcut.above
                                x: parent.width * 3 / 5
                                width: parent.width * 2 / 5
                                spacing: 4
                                layoutDirection: Qt.RightToLeft
                                Repeater {
                                    // Right to left: reversed, so that the caps read in order.
                                    model: shortcut.modelData.keys.slice().reverse()
                                    delegate: Rectangle {
                                        required property string modelData
                                        width: Math.max(26, capText.implicitWidth + 12)
                                        height: 24
                                        radius: 5
                                        color: list.darkBackdrop ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.06)
                                        border.width: 1
                                        border.color: list.darkBackdrop ? Qt.rgba(1, 1, 1, 0.35) : Qt.rgba(1, 1, 1, 0.2)
                                        Text { id: capText; anchors.centerIn: parent; text: parent.modelData; textFormat: Text.PlainText; color: list.textColor; font.pixelSize: 12; font.weight: Font.DemiBold }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
