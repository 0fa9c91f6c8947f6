import QtQuick
import Orvane.Shell

// The root scene of the application: the shell that shows the router's pages and the app-wide
// overlays.
Item {
    id: root
    objectName: "orvaneRoot"
    required property QtObject appShell
    // The navigation chrome (NavigationLayoutController), set once start-up has read the settings.
    property QtObject chromeLayout: null

    RootShell {
        anchors.fill: parent
        shell: root.appShell
        chromeLayout: root.chromeLayout
    }
}
