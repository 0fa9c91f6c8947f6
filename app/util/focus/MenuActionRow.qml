import QtQuick
import Orvane.Design
import Orvane.Focus

// One row of a pop-up menu in the solid focus style. The pointer entering it moves keyboard
// focus to it, so pointer and keys share one highlight.
Item {
    id: menuRow
    property url iconSource
    property string label
    property color color: Theme.colors.onSurface
    property alias rowFocus: wrapper.focus
    signal tapped()

    implicitWidth: parent ? parent.width : 320
    implicitHeight: labelText.implicitHeight + 18

    FocusableWrapper {
        id: wrapper
        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
        solidFocus: true
        disableScale: true
        borderRadius: 10
        onSelected: menuRow.tapped()

        Row {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 11; rightMargin: 11 }
            spacing: 16
            Image {
                visible: menuRow.iconSource.toString() !== ""
                source: menuRow.iconSource
                width: 22; height: 22
                sourceSize: Qt.size(22, 22)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: labelText
                text: menuRow.label
                textFormat: Text.PlainText
                font.pixelSize: Theme.text.bodyLarge ? Theme.text.bodyLarge.size : 16
                color: wrapper.highlighted ? wrapper.foreground : menuRow.color
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    HoverHandler {
        onHoveredChanged: if (hovered) wrapper.forceActiveFocus()
    }
}
