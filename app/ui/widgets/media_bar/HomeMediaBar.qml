// The hero slideshow at the top of home. The host sets `slides` (maps of slide fields, as the
// media-bar repository produces them) or fills `bar` from C++, and the settings; it answers
// moveDown (into the first row), moveUp and exitLeft (to the navigation bar), openItem and
// playItem (the item route). `status` shows the loading box or the error panel instead.
import QtQuick
import Orvane.Design
import Orvane.L10n
import Orvane.MediaBar

FocusScope {
    id: root

    property var slides: []
    property string mode: "orvane"
    property bool autoAdvance: true
    property int intervalMs: 10000
    property bool paused: false
    property real barHeight: 620
    property real rowPeekExtent: 80
    property real leftInset: 48
    property bool showNavArrows: true
    // The sidebar sits on the left edge: only the next arrow is drawn.
    property bool navbarAtLeft: false
    // "mediaBarOverlayColor" resolved to a colour and "mediaBarOverlayOpacity" / 100 (pellow).
    property color overlayColor: "#808080"
    property real overlayOpacity: 0.5
    property string status: "ready"   // "ready", "loading", "error", "disabled"
    property string errorText
    // The preview player's seam: a trailer layer drawn over the backdrop of the default style.
    property Component trailerLayer: null

    readonly property MediaBarSlideshow bar: state
    readonly property string style: state.style

    signal moveDown()
    signal moveUp()
    signal exitLeft()
    signal openItem(string route)
    signal playItem(string route)
    signal retry()

    width: parent ? parent.width : 1280
    height: status === "disabled" || (status === "ready" && state.count === 0) ? 0 : barHeight

    onStyleChanged: styleLoader.load()
    Component.onCompleted: styleLoader.load()
    onSlidesChanged: if (slides && slides.length !== undefined) state.setSlideMaps(slides)

    MediaBarSlideshow {
        id: state
        mode: root.mode
        autoAdvance: root.autoAdvance
        intervalMs: root.intervalMs
        paused: root.paused
        rightToLeft: root.LayoutMirroring.enabled
        backdropDecodeWidth: backdropWidthFor(root.width, Screen.devicePixelRatio)
        posterDecodeWidth: posterWidthFor(root.barHeight, Screen.devicePixelRatio, false)
        onMoveDownRequested: root.moveDown()
        onMoveUpRequested: root.moveUp()
        onExitLeftRequested: root.exitLeft()
        onOpenRequested: (route) => root.openItem(route)
        onPlayRequested: (route) => root.playItem(route)
        onStylePlayRequested: (route) => root.playItem(route)
    }

    // The slideshow frame every style sits in: hover pauses, keys go to the state.
    Item {
        id: frame
        objectName: "mediaBarFrame"
        anchors.fill: parent
        visible: root.status === "ready" && state.count > 0
        focus: visible
        activeFocusOnTab: false
        Keys.onPressed: (event) => { event.accepted = state.keyPressed(event.key, event.isAutoRepeat) }
        Keys.onReleased: (event) => { if (!event.isAutoRepeat) event.accepted = state.keyReleased(event.key) }
        onActiveFocusChanged: state.focusChanged(activeFocus)

        HoverHandler {
            enabled: root.style !== "banner"
            onHoveredChanged: state.hovered = hovered
        }

        Loader {
            id: styleLoader
            objectName: "mediaBarStyle"
            anchors.fill: parent
            active: frame.visible
            onLoaded: {
                // The style is created with these (setSource); a re-activated loader needs them again.
                if (item.bar !== state) item.bar = state
                if (item.host !== root) item.host = root
            }
            function load() {
                setSource("Media" + root.style.charAt(0).toUpperCase() + root.style.slice(1) + "Style.qml",
                          {bar: state, host: root})
            }
        }
    }

    MediaBarStatusFocus {
        objectName: "mediaBarStatus"
        anchors.fill: parent
        visible: root.status === "loading" || root.status === "error"
        focus: visible
        loading: root.status === "loading"
        title: L10n.tr("mediaBarError")
        message: root.errorText
        onMoveUp: root.moveUp()
        onMoveDown: root.moveDown()
        onExitLeft: root.exitLeft()
        onSelected: root.retry()
    }
}
