// A one-line text field of the sign-in screens: filled with the foreground at 8 %, a faint
// border that turns into a 2-wide accent border while focused, corners of 12. A password field
// hides its text behind "•" unless revealed.
import QtQuick
import Orvane.Design

FocusScope {
    id: field
    property alias text: input.text
    property string label: ""
    property string hint: ""
    property bool password: false
    property bool revealed: false
    property bool readOnly: false
    property alias input: input
    readonly property bool orvaneTheme: Theme.themeId === "orvane" || Theme.themeId === ""
    readonly property color foreground: orvaneTheme ? "#FFFFFF" : Theme.colors.onSurface
    readonly property color accent: Theme.colors.accent || "#00A4DC"
    signal accepted()

    implicitHeight: 56
    implicitWidth: 320
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(field.foreground.r, field.foreground.g, field.foreground.b, 0.08)
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? field.accent : Qt.rgba(field.foreground.r, field.foreground.g, field.foreground.b, 0.14)
    }
    Text {
        x: 16
        y: input.text.length > 0 || input.activeFocus ? 6 : (parent.height - height) / 2
        text: field.label
        textFormat: Text.PlainText
        color: Qt.rgba(field.foreground.r, field.foreground.g, field.foreground.b, 0.5)
        font.pixelSize: input.text.length > 0 || input.activeFocus ? 11 : 15
    }
    Text {
        x: 16
        anchors.verticalCenter: input.verticalCenter
        visible: input.text.length === 0 && input.activeFocus && field.hint !== ""
        text: field.hint
        textFormat: Text.PlainText
        color: Qt.rgba(field.foreground.r, field.foreground.g, field.foreground.b, 0.3)
        font.pixelSize: 15
    }
    TextInput {
        id: input
        x: 16
        y: field.label !== "" ? 24 : (parent.height - height) / 2
        width: parent.width - 32 - (field.password ? 36 : 0)
        focus: true
        clip: true
        readOnly: field.readOnly
        color: field.foreground
        selectionColor: field.accent
        font.pixelSize: 16
        echoMode: field.password && !field.revealed ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        onAccepted: field.accepted()
    }
    Text {
        visible: field.password
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: field.revealed ? "◉" : "○"
        color: Qt.rgba(field.foreground.r, field.foreground.g, field.foreground.b, 0.6)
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
