// A pill (with a label) or round (icon only) action button of a music page header.
import QtQuick
import Orvane.Design
import Orvane.Components

FocusScope {
    id: pill
    property string icon
    property string label
    property bool primary: false
    property real size: 44
    property var iconColor
    signal tapped()
    signal navigate(int key)
    readonly property color fill: activeFocus ? Theme.colors.buttonFocused : primary ? Theme.colors.accent
        : Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.14)
    readonly property color content: activeFocus ? Theme.colors.onButtonFocused : primary ? Theme.colors.onAccent
        : (!label && iconColor ? iconColor : Theme.colors.onSurface)
    activeFocusOnTab: true
    implicitHeight: size
    implicitWidth: label ? row.implicitWidth + 48 : size
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) { pill.tapped(); event.accepted = true }
        else if ([Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right].includes(event.key)) { pill.navigate(event.key); event.accepted = true }
    }
    Rectangle {
        anchors.fill: parent
        radius: pill.size / 2
        color: pill.fill
        Behavior on color { ColorAnimation { duration: 90 } }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            AdaptiveIcon { name: pill.icon; size: 22; iconColor: pill.content; anchors.verticalCenter: parent.verticalCenter }
            Text {
                visible: pill.label.length > 0
                text: pill.label
                textFormat: Text.PlainText
                color: pill.content
                font.pixelSize: 16
                font.weight: pill.primary ? Font.ExtraBold : Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: pill.tapped() }
}
