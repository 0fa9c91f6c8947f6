// One glass pane, drawn by tier: solid (opaque rounded fill), sheen (tinted translucent fill
// with a top highlight and a hairline edge), liquid/frost (blurred backdrop through glass).
// Backdrop blur samples Theme.backdropSource, the layer behind the panes; without one the
// glass is laid over nothing behind it. Every layer of a glass pane, the content included, is
// clipped to the rounded rectangle (anti-aliased through a mask where the scene graph runs
// shaders; the software renderer clips to the rectangle only); the shadow lies outside the clip.
import QtQuick
import Qt5Compat.GraphicalEffects
import Orvane.Design

Item {
    id: pane

    property color color: Theme.colors.surface
    property string tier: "solid"
    property real radius: 0
    property bool reinforced: false
    property bool shadow: false
    property real sigma: 14
    property color tint: "transparent"
    property real padding: 0
    default property alias content: contentItem.data
    // The item the content lives in: below the highlight and the hairline.
    readonly property Item contentArea: contentItem

    readonly property bool blurred: tier === "liquid" || tier === "frost"
    readonly property bool isSolid: tier !== "liquid" && tier !== "frost" && tier !== "sheen"
    readonly property real blurSigma: Theme.capSigmaFor(tier, sigma)
    // Shader effects need a hardware scene graph; the software renderer draws blur tiers flat.
    readonly property bool shadersAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown

    implicitWidth: contentItem.childrenRect.width + 2 * padding
    implicitHeight: contentItem.childrenRect.height + 2 * padding

    SoftShadowPainter {
        visible: pane.shadow && !pane.isSolid
        x: -shadowMargin
        y: 10 - shadowMargin
        width: pane.width + 2 * shadowMargin
        height: pane.height + 2 * shadowMargin
        radius: pane.radius
        blurRadius: 18
        color: "#59000000"
    }

    // Body, tint, reinforcement, content, highlight and hairline, clipped together.
    Item {
        id: clipper
        objectName: "glassClip"
        anchors.fill: parent
        readonly property bool clips: !pane.isSolid
        clip: clips
        layer.enabled: clips && pane.shadersAvailable && pane.radius > 0
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: clipper.width
                height: clipper.height
                radius: pane.radius
                antialiasing: true
            }
        }

        // Body.
        Rectangle {
            anchors.fill: parent
            visible: pane.isSolid
            radius: pane.radius
            color: pane.color
        }
        Rectangle {
            anchors.fill: parent
            visible: pane.tier === "sheen"
            radius: pane.radius
            color: Theme.sheenBody(pane.color)
        }
        Loader {
            anchors.fill: parent
            active: pane.blurred
            sourceComponent: pane.shadersAvailable && Theme.backdropSource ? liquidBody : flatGlassBody
        }

        // Tint and reinforcement.
        Rectangle {
            anchors.fill: parent
            visible: !pane.isSolid && pane.tint.a > 0
            radius: pane.radius
            color: pane.tint
        }
        Rectangle {
            anchors.fill: parent
            visible: !pane.isSolid && pane.reinforced
            radius: pane.radius
            color: "#73000000"
        }

        Item {
            id: contentItem
            anchors.fill: parent
            anchors.margins: pane.padding
        }

        // Top highlight and hairline of an unblurred pane.
        Rectangle {
            anchors.fill: parent
            visible: pane.tier === "sheen"
            radius: pane.radius
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#14FFFFFF" }
                GradientStop { position: 0.35; color: "#00FFFFFF" }
                GradientStop { position: 1.0; color: "#00FFFFFF" }
            }
        }
        GlassHairlinePainter {
            anchors.fill: parent
            visible: pane.tier === "sheen"
            radius: pane.radius
        }
    }

    Component {
        id: flatGlassBody
        Rectangle {
            radius: pane.radius
            color: "#1FFFFFFF"
        }
    }

    Component {
        id: liquidBody
        Item {
            ShaderEffectSource {
                id: backdrop
                anchors.fill: parent
                visible: false
                sourceItem: Theme.backdropSource
                live: true
                sourceRect: {
                    const src = Theme.backdropSource
                    // Reading the geometry re-evaluates the rectangle when the pane moves.
                    const geometry = [pane.x, pane.y, pane.width, pane.height]
                    if (!src)
                        return Qt.rect(0, 0, 0, 0)
                    const p = pane.mapToItem(src, 0, 0)
                    return Qt.rect(p.x, p.y, geometry[2], geometry[3])
                }
            }
            FastBlur {
                id: blur
                anchors.fill: parent
                visible: false
                source: backdrop
                radius: pane.blurSigma * 2
                transparentBorder: false
            }
            ShaderEffect {
                anchors.fill: parent
                property variant source: ShaderEffectSource { sourceItem: blur; hideSource: true }
                property size size: Qt.size(width, height)
                property real radius: pane.radius
                property real thickness: 20
                property real lightIntensity: 0.5
                property color glassColor: "#1FFFFFFF"
                fragmentShader: "qrc:/qt/qml/Orvane/Design/shaders/glass.frag.qsb"
            }
        }
    }
}
