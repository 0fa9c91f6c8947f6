// The TV text field: the display of FieldDisplay.qml over a hidden platform text input (used only
// while system input is active), the validation message under it, and, while the field's state
// shows its overlay, the on-screen keyboard over the whole window. `field` is the C++
// CustomTVTextFieldState; select keys and taps open its keyboard.
import QtQuick
import QtQuick.Window

FocusScope {
    id: root
    required property QtObject field
    property alias hintText: display.hintText
    property alias textColor: display.textColor
    property alias hintColor: display.hintColor
    property alias prefixIcon: display.prefixIcon
    property alias borderRadius: display.borderRadius
    property alias borderColor: display.borderColor
    property alias focusedBorderColor: display.focusedBorderColor
    property alias borderWidth: display.borderWidth
    property alias focusedBorderWidth: display.focusedBorderWidth
    property alias backgroundColor: display.backgroundColor
    property alias padding: display.padding
    implicitWidth: 320
    implicitHeight: column.implicitHeight
    activeFocusOnTab: true

    // A wrapper's own key handling (event => handled); by default Enter and Select open the keyboard.
    property var keyHandler: null

    onActiveFocusChanged: field.isFocused = activeFocus
    Keys.onPressed: event => {
        if (root.keyHandler) {
            event.accepted = root.keyHandler(event)
            return
        }
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            field.openKeyboard()
            event.accepted = true
        }
    }

    Column {
        id: column
        width: root.width
        Item {
            width: parent.width
            height: display.implicitHeight
            FieldDisplay {
                id: display
                objectName: "fieldDisplay"
                anchors.fill: parent
                field: root.field
                SequentialAnimation on blink {
                    running: root.field.isFocused
                    loops: Animation.Infinite
                    NumberAnimation { from: 0; to: 1; duration: 500 }
                    NumberAnimation { from: 1; to: 0; duration: 500 }
                }
            }
            TextInput {
                id: systemInput
                objectName: "systemInput"
                anchors.fill: parent
                anchors.margins: display.padding
                verticalAlignment: TextInput.AlignVCenter
                text: root.field.text
                onTextEdited: root.field.text = text
                readOnly: !root.field.systemInputActive
                enabled: root.field.systemInputActive
                opacity: root.field.systemInputActive ? 0.01 : 0
                cursorVisible: root.field.systemInputActive
                echoMode: root.field.obscured ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhNoAutoUppercase | (root.field.purpose === 2 ? Qt.ImhUrlCharactersOnly
                                  : root.field.purpose === 3 ? Qt.ImhEmailCharactersOnly
                                  : root.field.purpose === 6 ? Qt.ImhDigitsOnly : Qt.ImhNone)
                onAccepted: root.field.submitSystemInput(text)
                onActiveFocusChanged: if (!activeFocus && root.field.systemInputActive) root.field.systemInputFocusLost()
                Keys.onPressed: event => { event.accepted = root.field.systemInputKey(event.key) }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.field.systemInputActive ? systemInput.forceActiveFocus() : root.field.openKeyboard()
            }
        }
        Text {
            visible: root.field.errorText.length > 0
            topPadding: 6; leftPadding: 4
            text: root.field.errorText; textFormat: Text.PlainText
            color: "#FF5252"; font.pixelSize: 12
        }
    }

    Connections {
        target: root.field
        function onStateChanged() {
            if (root.field.systemInputActive && !systemInput.activeFocus)
                systemInput.forceActiveFocus()
        }
        function onOverlayClosed() { root.forceActiveFocus() }
    }

    Loader {
        id: overlay
        active: root.field.overlayShowing && root.field.keyboard !== null
        parent: root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        z: 1000
        sourceComponent: CustomKeyboard { keyboard: root.field.keyboard }
        onLoaded: item.keyArea.forceActiveFocus()
    }
}
