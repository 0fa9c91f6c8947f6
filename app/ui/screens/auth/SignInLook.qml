// The colours the sign-in screens share: under the built-in "orvane" theme a white foreground,
// a red error text and a dark text on the accent; under any other theme the theme's onSurface,
// statusRequested and onAccent. `tvLayout` is the process's layout.
pragma Singleton
import QtQuick
import Orvane.Design
import Orvane.SignIn

QtObject {
    readonly property bool tvLayout: SignInScreens.tvLayout
    readonly property bool orvaneTheme: Theme.themeId === "orvane" || Theme.themeId === ""
    readonly property color foreground: orvaneTheme ? "#FFFFFF" : Theme.colors.onSurface
    readonly property color accent: Theme.colors.accent || "#00A4DC"
    readonly property color onAccent: orvaneTheme ? "#04151C" : Theme.colors.onAccent
    readonly property color error: orvaneTheme ? "#EF4444" : Theme.colors.statusRequested
    function fg(opacity) { return Qt.rgba(foreground.r, foreground.g, foreground.b, opacity) }
}
