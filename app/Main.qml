import QtQuick
import Orvane.App
import Orvane.Design

// The root scene of the application. The shell (router, chrome) replaces this content; it
// already reads the settings and the theme that start-up wires.
Rectangle {
    id: root
    objectName: "orvaneRoot"
    color: Theme.colors.background
    readonly property string interfaceLayout: Preferences.revision >= 0 ? Preferences.value("pref_interface_layout") : ""
}
