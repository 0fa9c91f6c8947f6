// The offline banner: a pill at the top centre that says the device is offline or the active
// server cannot be reached. It slides down while fading in, and can be closed or swiped away
// outside the TV layout; in the TV layout a seven-second countdown bar runs instead.
import QtQuick

Item {
    id: pill
    required property QtObject banner
    property bool tvLayout: false
    readonly property color tone: banner.serverUnreachable ? "#BA68C8" : "#FFB74D"
    readonly property bool present: banner.shown && !banner.leaving
    objectName: "offlineBanner"
    visible: banner.shown || opacity > 0
    height: body.implicitHeight + 20
    opacity: present ? 1 : 0
    transform: Translate { y: pill.present ? 0 : -0.4 * pill.height }

    Behavior on opacity { NumberAnimation { duration: pill.present ? 260 : 180; easing.type: pill.present ? Easing.OutCubic : Easing.InCubic } }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: height / 2
        color: "#F01A1F29"
        border.color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
    }

    Row {
        id: body
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        spacing: 12

        Rectangle {
            width: 36; height: 36; radius: 18
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(pill.tone.r, pill.tone.g, pill.tone.b, 0.2)
            Text {
                anchors.centerIn: parent
                text: pill.banner.serverUnreachable ? "cloud_off" : "wifi_off"
                font.family: "Material Icons"
                font.pixelSize: 20
                color: pill.tone
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 36 - 24 - trailing.width
            Text {
                width: parent.width
                text: pill.banner.title
                textFormat: Text.PlainText
                color: "#E8EAED"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text.length > 0
                text: pill.banner.subtitle
                textFormat: Text.PlainText
                color: "#9AA0A6"
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }

        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Rectangle {
                visible: pill.banner.actionLabel.length > 0
                height: 30
                width: actionText.implicitWidth + 24
                radius: 15
                color: Qt.rgba(pill.tone.r, pill.tone.g, pill.tone.b, 0.22)
                Text {
                    id: actionText
                    anchors.centerIn: parent
                    text: pill.banner.actionLabel
                    textFormat: Text.PlainText
                    color: "#E8EAED"
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                MouseArea { anchors.fill: parent; onClicked: pill.banner.switchServer() }
            }

            Text {
                visible: pill.banner.closable
                text: "close"
                font.family: "Material Icons"
                font.pixelSize: 18
                color: "#9AA0A6"
                anchors.verticalCenter: parent.verticalCenter
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: pill.banner.dismiss() }
            }

            Rectangle {
                id: countdown
                visible: pill.banner.countdown
                width: 60; height: 4; radius: 2
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(pill.tone.r, pill.tone.g, pill.tone.b, 0.25)
                Rectangle {
                    id: remaining
                    height: parent.height; radius: 2
                    color: pill.tone
                    width: parent.width
                    NumberAnimation on width {
                        id: run
                        running: false
                        from: countdown.width; to: 0; duration: 7000
                    }
                }
                Connections {
                    target: pill.banner
                    function onChanged() { if (pill.banner.countdown && pill.banner.shown) run.restart() }
                }
            }
        }
    }

    // Outside the TV layout the pill can be swiped away sideways.
    DragHandler {
        enabled: !pill.tvLayout
        xAxis.enabled: true
        yAxis.enabled: false
        onActiveChanged: if (!active && Math.abs(pill.x) > pill.width / 3) pill.banner.swipedAway()
    }
}
