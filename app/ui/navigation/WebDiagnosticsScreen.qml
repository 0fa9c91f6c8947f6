// The page behind "/_diag": explains browser connection problems of a web deployment. On this
// desktop system it is informational: the failure that led here (from the query's reason, url
// and detail), the fixed runtime context, the CORS checklist, an example proxy configuration and
// a note that the checks are meant for web builds; the button goes back to the server choice.
import QtQuick
import QtQuick.Controls
import Orvane.Design
import Orvane.Components
import Orvane.L10n
import Orvane.Shell

Flickable {
    id: screen
    objectName: "webDiagnostics"
    property var page: ({})
    // Where the button leads; the router's go.
    signal navigate(string location)
    readonly property var args: page.args || ({})
    readonly property string reason: WebDiagnostics.failureReason(String(args.reason || ""))
    readonly property string url: WebDiagnostics.normalizeUrl(String(args.url || ""))
    readonly property string detail: String(args.detail || "").trim()
    readonly property color onSurface: Theme.colors.onSurface
    function tint(c, a) { return Qt.rgba(Qt.color(c).r, Qt.color(c).g, Qt.color(c).b, a) }
    contentHeight: column.implicitHeight + 32
    clip: true

    component StatusCard: Rectangle {
        id: card
        property string title
        property string icon
        property var tintColor: undefined
        default property alias body: bodyColumn.data
        width: column.width
        height: inner.implicitHeight + 28
        radius: 12
        color: tintColor !== undefined ? tintColor : screen.tint(screen.onSurface, 0.06)
        border.width: 1
        border.color: screen.tint(screen.onSurface, 0.18)
        Column {
            id: inner
            x: 14; y: 14; width: parent.width - 28; spacing: 10
            Row {
                spacing: 8
                AdaptiveIcon { name: card.icon; size: 20; iconColor: screen.onSurface; anchors.verticalCenter: parent.verticalCenter }
                Text { text: card.title; textFormat: Text.PlainText; color: screen.onSurface; font.pixelSize: 16; font.bold: true }
            }
            Column { id: bodyColumn; width: parent.width; spacing: 4 }
        }
    }
    component BodyText: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: screen.onSurface
        font.pixelSize: 14
    }
    component ContextRow: Text {
        property string label
        property string value
        width: parent ? parent.width : 0
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        color: screen.onSurface
        font.pixelSize: 14
        // The label in semibold, then ": " and the value (both escaped).
        text: "<b>" + label.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</b>: " + value.replace(/&/g, "&amp;").replace(/</g, "&lt;")
    }

    Column {
        id: column
        x: 16; y: 16
        width: screen.width - 32
        spacing: 12
        Text { text: L10n.tr("webDiagnosticsTitle"); textFormat: Text.PlainText; color: screen.onSurface; font.pixelSize: 24; font.weight: Font.Bold }
        BodyText { text: L10n.tr("webDiagnosticsIntro") }
        StatusCard {
            objectName: "diagFailureCard"
            visible: screen.reason !== ""
            icon: "error"
            tintColor: screen.tint(Theme.colors.statusRequested, 0.22)
            title: L10n.tr(screen.reason === "mixedContent" ? "webDiagnosticsDetectedMixedContentFailure" : "webDiagnosticsDetectedCorsPreflightFailure")
            BodyText { text: L10n.tr(screen.reason === "mixedContent" ? "webDiagnosticsMixedContentFailureBody" : "webDiagnosticsCorsFailureBody") }
            BodyText { objectName: "diagTargetUrl"; visible: screen.url !== ""; text: L10n.message("webDiagnosticsTargetUrl", [screen.url]) }
            BodyText { visible: screen.detail !== ""; text: L10n.message("webDiagnosticsDetail", [screen.detail]) }
        }
        StatusCard {
            objectName: "diagRuntimeCard"
            icon: "public"
            title: L10n.tr("webDiagnosticsCurrentRuntimeContext")
            // The application runs from local files: a scheme, but no origin in the HTTP sense.
            ContextRow { label: L10n.tr("webDiagnosticsOrigin"); value: "null" }
            ContextRow { label: L10n.tr("webDiagnosticsScheme"); value: "file" }
            ContextRow { label: L10n.tr("webDiagnosticsPluginMode"); value: L10n.tr(WebDiagnostics.pluginMode ? "enabled" : "disabled") }
            ContextRow { label: L10n.tr("webDiagnosticsWebRtcScan"); value: L10n.tr(WebDiagnostics.webRtcScanEnabled ? "enabled" : "disabled") }
            ContextRow { label: L10n.tr("webDiagnosticsForcedServerUrl"); value: L10n.tr("notConfigured") }
            ContextRow { label: L10n.tr("webDiagnosticsDefaultServerUrl"); value: L10n.tr("notConfigured") }
            ContextRow { label: L10n.tr("webDiagnosticsDiscoveryProxyUrl"); value: L10n.tr("notConfigured") }
        }
        StatusCard {
            icon: "check_circle"
            tintColor: screen.tint(Theme.colors.accent, 0.14)
            title: L10n.tr("webDiagnosticsMixedContent")
            BodyText { text: L10n.tr("webDiagnosticsNoMixedContentDetected") }
        }
        StatusCard {
            icon: "rule"
            title: L10n.tr("webDiagnosticsCorsChecklist")
            BodyText { text: L10n.tr("webDiagnosticsCorsChecklistItem1") }
            BodyText { text: L10n.tr("webDiagnosticsCorsChecklistItem2") }
            BodyText { text: L10n.tr("webDiagnosticsCorsChecklistItem3") }
            BodyText { text: L10n.tr("webDiagnosticsCorsChecklistItem4") }
        }
        StatusCard {
            icon: "code"
            title: L10n.tr("webDiagnosticsHeaderSnippetTitle")
            TextEdit {
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: screen.onSurface
                font.family: "monospace"
                font.pixelSize: 13
                text: "# Example reverse-proxy headers for Orvane web\n"
                    + "add_header Access-Control-Allow-Origin \"$http_origin\" always;\n"
                    + "add_header Access-Control-Allow-Credentials \"true\" always;\n"
                    + "add_header Access-Control-Allow-Headers \"Authorization, X-Emby-Authorization, X-Emby-Token, Content-Type, Range, Accept, Origin\" always;\n"
                    + "add_header Access-Control-Expose-Headers \"Content-Length, Content-Range, Accept-Ranges\" always;\n"
                    + "add_header Access-Control-Allow-Methods \"GET, POST, PUT, DELETE, OPTIONS\" always;\n"
                    + "if ($request_method = OPTIONS) { return 204; }"
            }
        }
        StatusCard {
            icon: "info_outline"
            title: L10n.tr("note")
            BodyText { text: L10n.tr("webDiagnosticsNonWebNote") }
        }
        Item { width: 1; height: 6 }
        Button {
            id: back
            objectName: "diagBackToServerSelect"
            focus: true
            onClicked: screen.navigate("/server-select")
            contentItem: Row {
                spacing: 8
                AdaptiveIcon { name: "arrow_back"; size: 18; iconColor: Theme.colors.onAccent; anchors.verticalCenter: parent.verticalCenter }
                Text { text: L10n.tr("backToServerSelect"); textFormat: Text.PlainText; color: Theme.colors.onAccent; font.pixelSize: 15; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
            }
            background: Rectangle {
                implicitHeight: 44
                radius: 22
                color: Theme.colors.accent
                border.width: back.activeFocus ? 2 : 0
                border.color: Theme.borders.focusBorder.color
            }
        }
    }
}
