// The on-screen keyboard of the TV layout, drawn over the whole screen: a tinted backdrop (a tap
// on it submits and closes), and at the bottom the classic, glass or docked frame with the chips
// and the keys. `keyboard` is the C++ CustomKeyboardState; every key event of the focused key
// area goes to it.
import QtQuick
import Orvane.Design

Item {
    id: root
    objectName: "customKeyboard"
    required property QtObject keyboard
    visible: keyboard.visible
    readonly property int style: keyboard.style
    readonly property bool numericPurpose: keyboard.purpose === 6
    readonly property bool docked: style === 3
    readonly property bool glass: style === 2
    // The key area that takes the keyboard's key events.
    property alias keyArea: keyArea

    KeyboardPalette { id: palette; style: root.style }

    // The letter arrangement follows the interface's locale.
    readonly property string localeName: Qt.locale().name
    onLocaleNameChanged: keyboard.setLocaleName(localeName)
    Component.onCompleted: keyboard.setLocaleName(localeName)

    Rectangle {
        anchors.fill: parent
        color: palette.backdrop
        MouseArea { anchors.fill: parent; onClicked: root.keyboard.submitAndClose() }
    }

    Rectangle {
        id: frame
        objectName: "keyboardFrame"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.docked ? 0 : root.glass ? 18 : 16
        width: root.docked ? parent.width
             : Math.min(root.glass ? (root.numericPurpose ? 340 : 850) : (root.numericPurpose ? 320 : 820), parent.width - 48)
        height: content.height + (root.docked ? 44 : root.glass ? 34 : 24)
        // The glass look draws a frosted pane of the device's glass tier behind its content.
        color: root.glass ? "transparent" : palette.panel
        radius: root.docked ? 0 : root.glass ? 24 : palette.panelRadius
        border.width: root.docked || root.glass ? 0 : palette.panelBorderWidth
        border.color: palette.panelBorderColor
        GlassPane {
            visible: root.glass
            anchors.fill: parent
            color: palette.panel
            tier: Theme.glassTier
            radius: 24
            shadow: true
        }
        // The docked bar has only a top edge.
        Rectangle {
            visible: root.docked
            anchors.top: parent.top; width: parent.width; height: 1
            color: palette.panelBorderColor
        }
        MouseArea { anchors.fill: parent } // taps on the panel never reach the backdrop

        FocusScope {
            id: keyArea
            objectName: "keyboardKeyArea"
            focus: true
            x: root.docked ? (parent.width - width) / 2 : (root.glass ? 18 : 14)
            y: root.docked ? 22 : root.glass ? 16 : 12
            width: root.docked ? docked.width * docked.fit : parent.width - (root.glass ? 36 : 28)
            height: content.height

            Keys.onPressed: event => { event.accepted = root.keyboard.handleKeyFromQml(event.isAutoRepeat ? 1 : 0, event.key, event.text) }
            Keys.onReleased: event => {
                // Auto-repeat sends a release before each repeated press; only the real release counts.
                event.accepted = event.isAutoRepeat ? true : root.keyboard.handleKeyFromQml(2, event.key, event.text)
            }

            Column {
                id: content
                width: parent.width
                spacing: 0

                // Classic: the chips, then 8 of space.
                ChipBar {
                    visible: !root.docked && !root.glass && count > 0
                    width: content.width
                    height: visible ? 36 : 0
                    keyboard: root.keyboard
                    palette: palette
                }
                Item { width: 1; height: !root.docked && !root.glass && root.keyboard.chips.length > 0 ? 8 : 0 }

                // Glass: the chips and the hint on one line, 12 below it.
                Item {
                    visible: root.glass && (root.keyboard.chips.length > 0 || !root.numericPurpose)
                    width: content.width
                    height: visible ? 36 + 12 : 0
                    ChipBar {
                        anchors.left: parent.left
                        anchors.right: glassHint.visible ? glassHint.left : parent.right
                        anchors.rightMargin: glassHint.visible ? 16 : 0
                        keyboard: root.keyboard
                        palette: palette
                        searchGlyph: root.keyboard.purpose === 1
                    }
                    KeyHint {
                        id: glassHint
                        visible: !root.numericPurpose
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.top
                        anchors.verticalCenterOffset: 18
                        caption: root.keyboard.strings.holdForAccents
                    }
                }

                KeyboardGrid {
                    visible: !root.docked
                    width: content.width
                    keyboard: root.keyboard
                    palette: palette
                }

                Item {
                    visible: root.docked
                    width: content.width
                    height: visible ? docked.height * docked.fit : 0
                    DockedKeyboard {
                        id: docked
                        // Centred; scaled down, never up, to fit a narrow screen.
                        readonly property real fit: Math.min(1, (frame.width - 48) / width)
                        transformOrigin: Item.TopLeft
                        scale: fit
                        keyboard: root.keyboard
                        palette: palette
                    }
                }
            }
        }
    }
}
