// A page whose screen is not built yet: it names the screen, the location and what the screen is
// given, so that every route can be walked before its screen exists.
import QtQuick

Item {
    id: screen
    property var page: ({})
    readonly property var shown: page.nested && page.nested.length > 0 ? page.nested[page.nested.length - 1] : page
    objectName: "page:" + (page.screen || "")

    Rectangle {
        anchors.fill: parent
        color: screen.page.opaque ? "black" : "transparent"
    }

    // Screens built so far take the page's place.
    property var router: null
    Loader {
        anchors.fill: parent
        active: screen.shown.screen === "WebDiagnosticsScreen"
        sourceComponent: WebDiagnosticsScreen {
            page: screen.shown
            onNavigate: (location) => { if (screen.router) screen.router.go(location) }
        }
    }

    Column {
        visible: screen.shown.screen !== "WebDiagnosticsScreen"
        anchors.centerIn: parent
        spacing: 10
        width: Math.min(parent.width - 64, 720)

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.page.shell ? screen.page.screen + " › " + screen.shown.screen : (screen.page.screen || "")
            textFormat: Text.PlainText
            color: "#E8EAED"
            font.pixelSize: 30
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.shown.location || ""
            textFormat: Text.PlainText
            color: "#9AA0A6"
            font.pixelSize: 16
            elide: Text.ElideMiddle
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.shown.args ? JSON.stringify(screen.shown.args) : ""
            textFormat: Text.PlainText
            color: "#5F6368"
            font.pixelSize: 13
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 4
            elide: Text.ElideRight
        }
    }
}
