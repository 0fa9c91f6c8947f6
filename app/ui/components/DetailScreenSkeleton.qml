// The item detail screen while it loads: a pulsing outline of the layout about to appear, in
// the detail style the screen will use ("classic", "modern", "spotlight", "nouveau" or
// "minimalist"), with that style's regions, proportions and responsive rules. The measures come
// from Kit.detailSkeleton for the skeleton's own size; it follows size changes at once.
import QtQuick
import Orvane.Components

SkeletonShimmer {
    id: skeleton
    property string detailStyle: "classic"
    property string navbarPosition: "top"
    property real safeTop: 0
    property real safeLeft: 0
    property real safeRight: 0
    readonly property var m: Kit.detailSkeleton(width, height, navbarPosition, safeTop, safeLeft, safeRight)
    readonly property real s: m.scale

    clip: true

    component Line: SkeletonBox { radius: 4 }
    component Circle: SkeletonBox { property real diameter: 40; boxWidth: diameter; boxHeight: diameter; radius: diameter / 2 }
    component Gap: Item { property real size: 0; width: size; height: size }
    // White fading to transparent from the top over `reach` of the height.
    component TopGlow: Rectangle {
        property int alpha: 20
        property real reach: 0.45
        width: skeleton.width
        height: skeleton.height * reach
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, parent.alpha / 255) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    // A row that never scrolls and cuts what does not fit.
    component ClippedRow: Item {
        default property alias items: clippedContent.data
        property real spacing: 0
        width: parent ? parent.width : 0
        height: clippedContent.implicitHeight
        clip: true
        Row { id: clippedContent; spacing: parent.spacing }
    }

    // The classic header's text: title, chips, two full lines and a short one; left-aligned in
    // the desktop form, centred otherwise.
    component ClassicText: Column {
        property bool desktop: false
        objectName: "classicText"
        Line { anchors.horizontalCenter: desktop ? undefined : parent.horizontalCenter
               boxWidth: (desktop ? 0.32 : 0.62) * skeleton.width; boxHeight: 34; radius: 8; objectName: "classicTitle" }
        Gap { size: 14 }
        Flow {
            width: desktop ? parent.width : Math.min(parent.width, 60 + 80 + 50 + 24)
            anchors.horizontalCenter: desktop ? undefined : parent.horizontalCenter
            spacing: 12
            Line { boxWidth: 60; boxHeight: 20 }
            Line { boxWidth: 80; boxHeight: 20 }
            Line { boxWidth: 50; boxHeight: 20 }
        }
        Gap { size: 18 }
        Line { boxWidth: parent.width; boxHeight: 14 }
        Gap { size: 10 }
        Line { boxWidth: parent.width; boxHeight: 14 }
        Gap { size: 10 }
        Line { anchors.horizontalCenter: desktop ? undefined : parent.horizontalCenter
               boxWidth: (desktop ? 0.2 : 0.4) * skeleton.width; boxHeight: 14 }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: skeleton.detailStyle === "modern" ? modern
                         : skeleton.detailStyle === "spotlight" ? spotlight
                         : skeleton.detailStyle === "nouveau" ? nouveau
                         : skeleton.detailStyle === "minimalist" ? minimalist
                         : classic
    }

    Component {
        id: classic
        Item {
            readonly property bool desk: skeleton.m.desktopForm
            readonly property real side: desk ? 48 : 16
                        readonly property real b: desk ? 108 * skeleton.s : 80
            TopGlow { alpha: 20; reach: 0.45 }
            Flickable {
                anchors.fill: parent
                boundsBehavior: Flickable.StopAtBounds
                contentHeight: classicColumn.implicitHeight
                Column {
                    id: classicColumn
                    width: parent.width
                    // Header: text beside the poster, bottom-aligned (desktop), or the poster above
                    // the centred text.
                    Item {
                        width: parent.width
                        height: (desk ? deskHeader.height : phoneHeader.implicitHeight)
                                + skeleton.safeTop + (desk ? 80 + 16 : 60 + 12)
                        Item {
                            id: deskHeader
                            visible: desk
                            x: side; y: skeleton.safeTop + 80
                            width: parent.width - 2 * side
                            height: Math.max(deskText.implicitHeight, skeleton.m.posterHeight)
                            ClassicText { id: deskText; desktop: true; anchors.bottom: parent.bottom; width: parent.width - 32 - skeleton.m.posterWidth }
                            SkeletonBox { objectName: "classicPoster"; anchors.right: parent.right; anchors.bottom: parent.bottom
                                          boxWidth: skeleton.m.posterWidth; boxHeight: skeleton.m.posterHeight; radius: 12 }
                        }
                        Column {
                            id: phoneHeader
                            visible: !desk
                            x: side; y: skeleton.safeTop + 60
                            width: parent.width - 2 * side
                            spacing: 16
                            SkeletonBox { anchors.horizontalCenter: parent.horizontalCenter
                                          boxWidth: skeleton.m.posterWidth; boxHeight: skeleton.m.posterHeight; radius: 12 }
                            ClassicText { width: phoneHeader.width }
                        }
                    }
                    // Action buttons in a centred wrap.
                    Item {
                        width: parent.width
                        height: actions.implicitHeight
                        Column {
                            id: actions
                            objectName: "classicActions"
                            readonly property int perLine: Math.max(1, Math.min(5, Math.floor((parent.width - 2 * side + 8) / (b + 8))))
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 12
                            Repeater {
                                model: Math.ceil(5 / actions.perLine)
                                Row {
                                    required property int index
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 8
                                    Repeater {
                                        model: Math.min(actions.perLine, 5 - index * actions.perLine)
                                        Column {
                                            width: b
                                            spacing: desk ? 8 * skeleton.s : 6
                                            SkeletonBox { anchors.horizontalCenter: parent.horizontalCenter
                                                          boxWidth: desk ? 58 * skeleton.s : 44; boxHeight: boxWidth
                                                          radius: desk ? 15 * skeleton.s : 14 }
                                            Line { anchors.horizontalCenter: parent.horizontalCenter; boxWidth: 0.6 * b; boxHeight: 11 }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Gap { size: 32 }
                    Item { width: parent.width; height: 24
                           SkeletonBox { x: side; boxWidth: 120; boxHeight: 24; radius: 6 } }
                    Gap { size: 16 }
                    Flickable {
                        x: side
                        width: parent.width - side
                        height: 72 + 8 + 12
                        contentWidth: castRow.implicitWidth
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Row {
                            id: castRow
                            spacing: 20
                            Repeater {
                                model: 6
                                Column {
                                    spacing: 8
                                    Circle { diameter: 72 }
                                    Line { anchors.horizontalCenter: parent.horizontalCenter; boxWidth: 60; boxHeight: 12 }
                                }
                            }
                        }
                    }
                    Gap { size: 32 }
                }
            }
        }
    }

    Component {
        id: modern
        Item {
            readonly property var inset: skeleton.m.modernInsets
            readonly property real s: skeleton.s
            TopGlow { alpha: 25; reach: 0.55 }
            Flickable {
                anchors.fill: parent
                boundsBehavior: Flickable.StopAtBounds
                contentHeight: modernColumn.implicitHeight + inset.top + inset.bottom
                Column {
                    id: modernColumn
                    objectName: "modernColumn"
                    x: inset.left; y: inset.top
                    width: parent.width - inset.left - inset.right
                    Gap { size: !skeleton.m.landscape ? skeleton.m.portraitGap : 0 }
                    SkeletonBox { boxWidth: 240 * s; boxHeight: 64 * s; radius: 8 }
                    Gap { size: 10 * s }
                    SkeletonBox { objectName: "modernTitle"; boxWidth: 0.35 * skeleton.width; boxHeight: 40 * s; radius: 8 }
                    Gap { size: 12 * s }
                    Row { spacing: 8 * s
                          Repeater { model: [56, 72, 48, 60]; Line { required property int modelData; boxWidth: modelData * s; boxHeight: 20 * s } } }
                    Gap { size: 14 * s }
                    Line { boxWidth: 52 * s; boxHeight: 24 * s }
                    Gap { size: 18 * s }
                    Row { spacing: 14 * s
                          SkeletonBox { boxWidth: 120 * s; boxHeight: 46 * s; radius: 23 * s }
                          Repeater { model: 4; Circle { diameter: 46 * s } } }
                    Gap { size: 28 * s }
                    Row { spacing: 14 * s
                          Repeater { model: [90, 70, 70, 85, 75]
                                     SkeletonBox { required property int modelData; boxWidth: modelData * s; boxHeight: 32 * s; radius: 16 * s } } }
                }
            }
        }
    }

    Component {
        id: spotlight
        Item {
            readonly property var inset: skeleton.m.spotlightInsets
            readonly property real s: skeleton.s
            readonly property bool land: skeleton.m.landscape
            readonly property real cardHeight: skeleton.m.summaryCardHeight
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: land ? Gradient.Horizontal : Gradient.Vertical
                    GradientStop { position: land ? 1 : 0; color: Qt.rgba(1, 1, 1, 25 / 255) }
                    GradientStop { position: land ? 0.55 : 0.45; color: Qt.rgba(1, 1, 1, 8 / 255) }
                    GradientStop { position: land ? 0 : 1; color: "transparent" }
                }
            }
            component SummaryCard: Rectangle {
                property real k: 1
                height: cardHeight
                radius: 12
                color: Qt.rgba(1, 1, 1, 12 / 255)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 20 / 255)
                SkeletonBox { x: 16 * k; y: 16 * k; boxWidth: 22 * k; boxHeight: 22 * k; radius: 6 }
                Column {
                    x: 16 * k
                    anchors.bottom: parent.bottom; anchors.bottomMargin: 16 * k
                    spacing: 6 * k
                    Line { boxWidth: 120 * k; boxHeight: 14 * k }
                    SkeletonBox { boxWidth: 70 * k; boxHeight: 10 * k; radius: 3 }
                }
                SkeletonBox { anchors.right: parent.right; anchors.rightMargin: 16 * k
                              anchors.bottom: parent.bottom; anchors.bottomMargin: 16 * k
                              boxWidth: 14 * k; boxHeight: 14 * k; radius: 4 }
            }
            Flickable {
                anchors.fill: parent
                boundsBehavior: Flickable.StopAtBounds
                contentHeight: spotColumn.implicitHeight + inset.top + inset.bottom
                Column {
                    id: spotColumn
                    x: inset.left; y: inset.top
                    width: parent.width - inset.left - inset.right
                    Column {
                        objectName: "spotlightHero"
                        width: skeleton.m.spotlightHeroWidth > 0 ? Math.min(parent.width, skeleton.m.spotlightHeroWidth) : parent.width
                        SkeletonBox { boxWidth: 240 * s; boxHeight: 12 * s; radius: 3 }
                        Gap { size: 8 * s }
                        SkeletonBox { boxWidth: land ? 280 * s : 0.65 * skeleton.width; boxHeight: (land ? 48 : 40) * s; radius: 8 }
                        Gap { size: 8 * s }
                        Row { spacing: 8 * s
                              Repeater { model: [40, 24, 54, 140]; Line { required property int modelData; boxWidth: modelData * s; boxHeight: 16 * s } } }
                        Gap { size: 8 * s }
                        Row { spacing: 8 * s
                              Repeater { model: [48, 44, 44, 58, 44]; Line { required property int modelData; boxWidth: modelData * s; boxHeight: 22 * s } } }
                        Gap { size: 16 * s }
                        Row { spacing: 12 * s; Repeater { model: 5; Circle { diameter: 52 * s } } }
                    }
                    Gap { size: 20 / s }
                    Row {
                        visible: land
                        spacing: 16
                        Repeater { model: land ? 3 : 0
                                   SummaryCard { k: s; width: (spotColumn.width - 32) / 3 } }
                    }
                    Flickable {
                        visible: !land
                        width: parent.width
                        height: cardHeight
                        contentWidth: 3 * 260 + 2 * 14
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Row { spacing: 14; Repeater { model: land ? 0 : 3; SummaryCard { width: 260 } } }
                    }
                }
            }
        }
    }

    Component {
        id: nouveau
        Item {
            readonly property var inset: skeleton.m.nouveauInsets
            readonly property real s: skeleton.m.nouveauScale
            readonly property bool land: skeleton.m.wide
            TopGlow { alpha: 30; reach: 0.6 }
            Flickable {
                anchors.fill: parent
                boundsBehavior: Flickable.StopAtBounds
                contentHeight: nouveauColumn.implicitHeight + inset.top + inset.bottom
                Column {
                    id: nouveauColumn
                    x: inset.left; y: inset.top
                    width: parent.width - inset.left - inset.right
                    Item {
                        width: parent.width
                        height: land ? hero.implicitHeight : Math.max(skeleton.m.nouveauHeroMinHeight, hero.implicitHeight)
                        Column {
                            id: hero
                            objectName: "nouveauHero"
                            anchors.bottom: parent.bottom
                            SkeletonBox { boxWidth: 200 * s; boxHeight: 12 * s; radius: 3 }
                            Gap { size: 16 * s }
                            SkeletonBox { boxWidth: land ? 280 * s : 0.7 * skeleton.width; boxHeight: (land ? 48 : 40) * s; radius: 8 }
                            Gap { size: 14 * s }
                            Row { spacing: 8 * s
                                  Repeater { model: [42, 24, 56, 48, 42]; Line { required property int modelData; boxWidth: modelData * s; boxHeight: 16 * s } } }
                            Gap { size: 20 * s }
                            Row { spacing: 14 * s
                                  SkeletonBox { boxWidth: 110 * s; boxHeight: 48 * s; radius: 24 * s }
                                  Repeater { model: 4; Circle { diameter: 48 * s } } }
                        }
                    }
                    Gap { size: 36 * s }
                    Line { boxWidth: 90 * s; boxHeight: 20 * s }
                    Gap { size: 16 * s }
                    Flickable {
                        width: parent.width
                        height: 180 * s
                        contentWidth: 5 * 240 * s + 4 * 16 * s
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Row { spacing: 16 * s
                              Repeater { model: 5
                                         Column { spacing: 8 * s
                                                  SkeletonBox { boxWidth: 240 * s; boxHeight: 135 * s; radius: 10 }
                                                  Line { boxWidth: 140 * s; boxHeight: 12 * s } } } }
                    }
                }
            }
        }
    }

    Component {
        id: minimalist
        Item {
            readonly property bool land: skeleton.m.wide
            readonly property real side: skeleton.m.minimalistSide
            readonly property real e: skeleton.m.episodeWidth
            readonly property real gap: land ? 20 : 14
            Column {
                objectName: "minimalistColumn"
                x: side
                width: parent.width - 2 * side
                anchors.bottom: parent.bottom
                anchors.bottomMargin: land ? 44 : 28
                SkeletonBox { boxWidth: land ? 300 : 210; boxHeight: land ? 96 : 68; radius: 8 }
                Gap { size: 26 }
                ClippedRow {
                    objectName: "minimalistPlayRow"
                    SkeletonBox { objectName: "minimalistPlay"; boxWidth: land ? 210 : skeleton.width - 2 * side; boxHeight: land ? 92 : 76; radius: 46 }
                    Repeater { model: land ? 3 : 0
                               Row { Gap { size: 22 }
                                     Circle { diameter: 92 }
                                     Gap { size: 22; visible: index === 2 } } }
                }
                Gap { size: 34 }
                ClippedRow {
                    Repeater { model: 4
                               Row { SkeletonBox { boxWidth: e; boxHeight: 9 * e / 16; radius: 16 }
                                     Gap { size: gap } } }
                }
            }
        }
    }
}
