// A sheet over the application: a dimming barrier that closes it when tapped, the content
// aligned in the window or anchored at a point (opening towards the side where it fits, 12
// from the edges), a 200 ms fade and slide, Back closes it, and closing gives focus back to
// the item that had it when the sheet opened.
import QtQuick
import Orvane.Components

FocusScope {
    id: sheet

    property Component content
    property int alignment: Qt.AlignCenter
    property bool hasAnchor: false
    property point anchor
    property color barrierColor: Qt.rgba(0, 0, 0, 0.7)
    property Item initialFocus: null
    property Item previousFocus: null
    property int duration: 200
    readonly property real margin: 12

    property bool closing: false
    property bool restoreOnClose: true
    property var result

    signal closed(var result)

    anchors.fill: parent
    z: 1000

    function close(value, restoreFocus) {
        if (restoreFocus === false)
            restoreOnClose = false
        if (closing)
            return
        closing = true
        result = value
        exit.start()
    }

    Rectangle {
        anchors.fill: parent
        color: sheet.barrierColor
        opacity: body.opacity
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.close(undefined, true)
        }
    }

    Item {
        id: body
        objectName: "sheetBody"
        opacity: 0
        width: loader.item ? Math.min(loader.item.implicitWidth, sheet.width - 2 * sheet.margin) : 0
        height: loader.item ? Math.min(loader.item.implicitHeight, sheet.height - 2 * sheet.margin) : 0
        property real slide: 0.04 * height

        x: sheet.hasAnchor ? sheet.anchoredX(width) : sheet.alignedX(width)
        y: (sheet.hasAnchor ? sheet.anchoredY(height) : sheet.alignedY(height)) + slide

        FocusScope {
            id: scope
            objectName: "OverlaySheet"
            anchors.fill: parent
            focus: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                    if (!event.isAutoRepeat)
                        sheet.close(undefined, true)
                    event.accepted = true
                }
            }
            Keys.onReleased: (event) => {
                if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
                    event.accepted = true
            }
            Loader {
                id: loader
                anchors.fill: parent
                focus: true
                sourceComponent: sheet.content
                property Item sheet: sheet
            }
        }
    }

    function alignedX(w) {
        if (alignment & Qt.AlignLeft) return margin
        if (alignment & Qt.AlignRight) return width - w - margin
        return (width - w) / 2
    }
    function alignedY(h) {
        if (alignment & Qt.AlignTop) return margin
        if (alignment & Qt.AlignBottom) return height - h - margin
        return (height - h) / 2
    }
    function anchoredX(w) {
        let x = anchor.x
        if (x + w > width - margin)
            x = anchor.x - w
        return Math.max(margin, Math.min(x, width - margin - w))
    }
    function anchoredY(h) {
        let y = anchor.y
        if (y + h > height - margin)
            y = anchor.y - h
        return Math.max(margin, Math.min(y, height - margin - h))
    }

    ParallelAnimation {
        id: enter
        NumberAnimation { target: body; property: "opacity"; from: 0; to: 1; duration: sheet.duration; easing.type: Easing.OutQuad }
        NumberAnimation { target: body; property: "slide"; from: 0.04 * body.height; to: 0; duration: sheet.duration; easing.type: Easing.OutCubic }
    }
    ParallelAnimation {
        id: exit
        NumberAnimation { target: body; property: "opacity"; to: 0; duration: sheet.duration; easing.type: Easing.OutQuad }
        NumberAnimation { target: body; property: "slide"; to: 0.04 * body.height; duration: sheet.duration; easing.type: Easing.OutCubic }
        onFinished: {
            OverlaySheetController.unregisterSheet(sheet)
            sheet.closed(sheet.result)
            if (sheet.restoreOnClose)
                OverlaySheetController.safeRestoreFocus(sheet.previousFocus)
            sheet.destroy()
        }
    }

    // Focus moves in once the sheet has been laid out.
    Timer {
        interval: 32
        running: true
        onTriggered: {
            if (sheet.initialFocus && sheet.initialFocus.visible && sheet.initialFocus.enabled)
                sheet.initialFocus.forceActiveFocus()
            else
                scope.forceActiveFocus()
        }
    }

    Component.onCompleted: {
        OverlaySheetController.registerSheet(sheet)
        enter.start()
    }
    Component.onDestruction: {
        if (!closing)
            OverlaySheetController.unregisterSheet(sheet)
    }
}
