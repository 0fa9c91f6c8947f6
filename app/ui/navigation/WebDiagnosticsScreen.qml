// The page behind "/_diag": explains browser connection problems of a web deployment. On this
// desktop system it is informational: the failure that led here (from the query's reason, url
// and detail), the fixed runtime context, and a note that the checks are meant for web builds.
import QtQuick
import Orvane.Design
import Orvane.L10n

Flickable {
    id: screen
    objectName: "webDiagnostics"
    property var page: ({})
    readonly property var args: page.args || ({})
    readonly property string reason: {
        const r = String(args.reason || "").trim().toLowerCase()
        return r === "cors" ? "cors" : r === "mixed-content" ? "mixedContent" : ""
    }
    readonly property string url: String(args.url || "").trim()
    readonly property string detail: String(args.detail || "").trim()
    contentHeight: column.implicitHeight + 32
    clip: true

    component Card: Rectangle {
        property alias title: titleText.text
        property alias body: bodyText.text
        property color tint: Qt.rgba(1, 1, 1, 0.06)
        width: column.width
        height: inner.implicitHeight + 24
        radius: 12
        color: tint
        Column {
            id: inner
            x: 12; y: 12; width: parent.width - 24; spacing: 6
            Text { id: titleText; textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: 16; font.weight: Font.DemiBold; width: parent.width; wrapMode: Text.Wrap }
            Text { id: bodyText; textFormat: Text.PlainText; color: Theme.colors.onSurface; opacity: 0.8; font.pixelSize: 14; width: parent.width; wrapMode: Text.Wrap }
        }
    }

    Column {
        id: column
        x: 16; y: 16
        width: screen.width - 32
        spacing: 12
        Text { text: L10n.tr("webDiagnosticsTitle"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: 24; font.weight: Font.Bold }
        Text { text: L10n.tr("webDiagnosticsIntro"); textFormat: Text.PlainText; color: Theme.colors.onSurface; width: parent.width; wrapMode: Text.Wrap; font.pixelSize: 14 }
        Card {
            objectName: "diagFailureCard"
            visible: screen.reason !== ""
            tint: Qt.rgba(Qt.color(Theme.colors.statusRequested).r, Qt.color(Theme.colors.statusRequested).g, Qt.color(Theme.colors.statusRequested).b, 0.22)
            title: L10n.tr(screen.reason === "mixedContent" ? "webDiagnosticsDetectedMixedContentFailure" : "webDiagnosticsDetectedCorsPreflightFailure")
            body: [L10n.tr(screen.reason === "mixedContent" ? "webDiagnosticsMixedContentFailureBody" : "webDiagnosticsCorsFailureBody"),
                   screen.url ? L10n.message("webDiagnosticsTargetUrl", [screen.url]) : "",
                   screen.detail ? L10n.message("webDiagnosticsDetail", [screen.detail]) : ""].filter(s => s).join("\n")
        }
        Card {
            title: L10n.tr("webDiagnosticsCurrentRuntimeContext")
            body: [L10n.tr("webDiagnosticsForcedServerUrl") + ": —",
                   L10n.tr("webDiagnosticsDefaultServerUrl") + ": —",
                   L10n.tr("webDiagnosticsWebRtcScan") + ": ✓",
                   L10n.tr("webDiagnosticsPluginMode") + ": ✗",
                   L10n.tr("webDiagnosticsDiscoveryProxyUrl") + ": —"].join("\n")
        }
        Card { title: L10n.tr("webDiagnosticsMixedContent"); body: L10n.tr("webDiagnosticsNoMixedContentDetected") }
        Card { title: L10n.tr("webDiagnosticsCorsChecklist"); body: L10n.tr("webDiagnosticsNonWebNote") }
    }
}
