// The user-name or password input of the sign-in forms: on TV a D-pad field over the TV text
// field (Enter or Select opens the keyboard, up and down move to the neighbours, Back closes an
// open keyboard); on the desktop an outlined single-line input.
import QtQuick
import Orvane.Design
import Orvane.TvKeyboard

FocusScope {
    id: root
    property bool tvLayout: false
    property int keyboardStyle: 0
    property string label
    property bool fieldEnabled: true
    property bool obscureText: false
    property bool hasSubmit: false
    property Item previousItem: null
    property Item nextItem: null
    property string text
    signal submitted()
    signal keyboardVisibilityChanged(bool visible)
    implicitWidth: 360
    implicitHeight: loader.item ? loader.item.implicitHeight : 56

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    CredentialFieldState {
        id: model
        enabled: root.fieldEnabled
        obscureText: root.obscureText
        submittable: root.hasSubmit
        keyboardStyle: root.keyboardStyle
        onSubmitted: root.submitted()
        onKeyboardVisibilityChanged: visible => root.keyboardVisibilityChanged(visible)
    }
    onTextChanged: if (model.field.text !== text) model.field.text = text
    Connections {
        target: model.field
        function onTextChanged() { if (root.text !== model.field.text) root.text = model.field.text }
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
            hintText: root.label
            textColor: activeFocus ? Theme.colors.onButtonFocused : Theme.colors.onSurface
            hintColor: root.withAlpha(textColor, 0.5)
            borderRadius: 12
            borderColor: root.withAlpha(Theme.colors.onSurface, 0.1)
            focusedBorderColor: Theme.colors.buttonFocused
            borderWidth: 1
            focusedBorderWidth: 2.5
            backgroundColor: activeFocus ? Theme.colors.buttonFocused
                                         : Qt.rgba(Theme.colors.surfaceVariant.r, Theme.colors.surfaceVariant.g,
                                                   Theme.colors.surfaceVariant.b, Theme.colors.surfaceVariant.a * 0.6)
            keyHandler: event => {
                const result = model.handleKey(event.isAutoRepeat ? 1 : 0, event.key,
                                               root.previousItem !== null, root.nextItem !== null)
                if (result === CredentialFieldState.FocusPrevious)
                    root.previousItem.forceActiveFocus()
                else if (result === CredentialFieldState.FocusNext)
                    root.nextItem.forceActiveFocus()
                return result !== CredentialFieldState.Ignored
            }
        }
    }

    Component {
        id: desktopField
        Rectangle {
            implicitHeight: 56
            radius: 12
            color: Qt.rgba(Theme.colors.surfaceVariant.r, Theme.colors.surfaceVariant.g,
                           Theme.colors.surfaceVariant.b, Theme.colors.surfaceVariant.a * 0.6)
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? Theme.colors.accent : root.withAlpha(Theme.colors.onSurface, 0.1)
            Text {
                anchors.left: parent.left; anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text.length === 0
                text: root.label; textFormat: Text.PlainText
                color: root.withAlpha(Theme.colors.onSurface, 0.5); font.pixelSize: 16
            }
            TextInput {
                id: input
                anchors.fill: parent; anchors.leftMargin: 16; anchors.rightMargin: 16
                verticalAlignment: TextInput.AlignVCenter
                focus: true
                enabled: root.fieldEnabled
                color: Theme.colors.onSurface; font.pixelSize: 16
                echoMode: root.obscureText ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                text: model.field.text
                onTextEdited: model.field.text = text
                onAccepted: if (root.hasSubmit) root.submitted()
                KeyNavigation.tab: root.nextItem
            }
        }
    }
}
