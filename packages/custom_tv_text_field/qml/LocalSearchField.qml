// The search box that filters a library view: reports the query on every text change; on TV a
// select key opens the keyboard and other keys go to keyEvent; on the desktop a clear button
// empties it.
import QtQuick
import Orvane.Design
import Orvane.TvKeyboard

FocusScope {
    id: root
    property bool tvLayout: false
    property int keyboardStyle: 0
    property string hintText
    property color focusColor: "white"
    property alias searchState: model
    signal queryChanged(string text)
    // TV keys the field does not take; set event.accepted to keep them.
    signal keyEvent(var event)
    implicitWidth: 360
    implicitHeight: loader.item ? loader.item.implicitHeight : 48

    readonly property color textColor: Theme.colors.onSurface
    readonly property color fill: Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, 0.72)
    readonly property string hint: hintText.length > 0 ? hintText : model.defaultHint

    LocalSearchFieldState {
        id: model
        keyboardStyle: root.keyboardStyle
        onQueryChanged: text => root.queryChanged(text)
    }

    Loader {
        id: loader
        anchors.left: parent.left; anchors.right: parent.right
        focus: true
        sourceComponent: root.tvLayout ? tvField : desktopField
    }

    Component {
        id: tvField
        CustomTVTextField {
            field: model.field
            focus: true
            hintText: root.hint
            textColor: root.textColor
            hintColor: Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.62)
            prefixIcon: "search"
            borderRadius: 24
            borderColor: "transparent"
            focusedBorderColor: root.focusColor
            borderWidth: 2
            focusedBorderWidth: 2
            backgroundColor: root.fill
            padding: 12
            keyHandler: event => {
                if (model.handleKey(event.isAutoRepeat ? 1 : 0, event.key))
                    return true
                event.accepted = false
                root.keyEvent(event)
                return event.accepted
            }
        }
    }

    Component {
        id: desktopField
        Rectangle {
            implicitHeight: 44
            radius: 24
            color: root.fill
            border.width: 2
            border.color: input.activeFocus ? root.focusColor : "transparent"
            KeyGlyph {
                id: icon
                anchors.left: parent.left; anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"; size: 20; color: root.textColor
            }
            Text {
                anchors.left: icon.right; anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text.length === 0
                text: root.hint; textFormat: Text.PlainText
                color: Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.62); font.pixelSize: 17
            }
            TextInput {
                id: input
                anchors.left: icon.right; anchors.leftMargin: 10
                anchors.right: clearButton.left; anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                focus: true
                color: root.textColor; font.pixelSize: 17
                text: model.field.text
                onTextEdited: model.field.text = text
            }
            KeyGlyph {
                id: clearButton
                visible: model.field.text.length > 0
                anchors.right: parent.right; anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "close"; size: 20; color: root.textColor
                Accessible.name: model.clearLabel
                MouseArea { anchors.fill: parent; onClicked: model.clear() }
            }
        }
    }
}
