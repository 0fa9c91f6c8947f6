// A one-line text field of the sign-in screens. Off a TV: filled with the foreground at 8 %, a
// faint border that turns into a 2-wide accent border while focused, corners of 12. On a TV: the
// TV text field, whose Enter or Select opens the on-screen keyboard; its colours invert while
// focused. A password field hides its text behind "•" unless revealed.
import QtQuick
import Orvane.Design
import Orvane.TvKeyboard
import Orvane.SignIn

FocusScope {
    id: field
    property string text: ""
    property string label: ""
    property bool password: false
    property bool revealed: false
    property bool readOnly: false
    property bool tvLayout: SignInLook.tvLayout
    // Offered as chips on the on-screen keyboard (the recent user names).
    property var suggestions: []
    // The TV keyboard is open.
    readonly property bool keyboardOpen: tvLayout && tvState.field.overlayShowing
    readonly property color foreground: SignInLook.foreground
    signal accepted()
    signal textEdited()
    signal keyboardVisibilityChanged(bool visible)

    implicitHeight: tvLayout ? tvInput.implicitHeight : 56
    implicitWidth: 320

    function closeKeyboard() { tvState.field.closeKeyboard(false) }
    function fg(o) { return Qt.rgba(foreground.r, foreground.g, foreground.b, o) }

    onTextChanged: if (tvState.field.text !== text) tvState.field.text = text
    CredentialFieldState {
        id: tvState
        enabled: !field.readOnly
        obscureText: field.password && !field.revealed
        submittable: true
        recentEntries: field.suggestions
        keyboardStyle: SignInScreens.keyboardStyle()
        onSubmitted: field.accepted()
        onKeyboardVisibilityChanged: (visible) => field.keyboardVisibilityChanged(visible)
    }
    Connections {
        target: tvState.field
        function onTextChanged() {
            if (field.text !== tvState.field.text) {
                field.text = tvState.field.text
                field.textEdited()
            }
        }
    }

    // TV.
    CustomTVTextField {
        id: tvInput
        objectName: "tvInput"
        visible: field.tvLayout
        enabled: field.tvLayout
        width: parent.width
        focus: field.tvLayout
        field: tvState.field
        hintText: field.label
        textColor: activeFocus ? "black" : field.foreground
        hintColor: activeFocus ? Qt.rgba(0, 0, 0, 0.5) : field.fg(0.5)
        backgroundColor: activeFocus ? field.foreground : field.fg(0.08)
        borderRadius: 12
        borderColor: field.fg(0.14)
        focusedBorderColor: SignInLook.accent
        borderWidth: 1
        focusedBorderWidth: 2.5
        keyHandler: (event) => tvState.handleKey(event.isAutoRepeat ? 1 : 0, event.key, false, false)
                               === CredentialFieldState.Consumed
    }

    // Desktop.
    Item {
        anchors.fill: parent
        visible: !field.tvLayout
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: field.fg(0.08)
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? SignInLook.accent : field.fg(0.14)
        }
        Text {
            x: 16
            y: input.text.length > 0 || input.activeFocus ? 6 : (parent.height - height) / 2
            text: field.label
            textFormat: Text.PlainText
            color: field.fg(0.5)
            font.pixelSize: input.text.length > 0 || input.activeFocus ? 11 : 15
        }
        TextInput {
            id: input
            x: 16
            y: field.label !== "" ? 24 : (parent.height - height) / 2
            width: parent.width - 32 - (field.password ? 36 : 0)
            focus: !field.tvLayout
            enabled: !field.tvLayout
            clip: true
            readOnly: field.readOnly
            color: field.foreground
            selectionColor: SignInLook.accent
            font.pixelSize: 16
            text: field.text
            echoMode: field.password && !field.revealed ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            onTextEdited: { field.text = text; field.textEdited() }
            onAccepted: field.accepted()
        }
        Text {
            visible: field.password
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: field.revealed ? "◉" : "○"
            color: field.fg(0.6)
            font.pixelSize: 18
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: field.revealed = !field.revealed
            }
        }
        MouseArea {
            anchors.fill: parent
            anchors.rightMargin: field.password ? 40 : 0
            onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
        }
    }
}
