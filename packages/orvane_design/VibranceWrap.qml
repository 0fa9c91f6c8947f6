// Shows its content through the theme's vibrance filter (saturation and contrast of the OLED
// tuning); unchanged while there is no filter or the renderer cannot run shader effects.
import QtQuick
import Orvane.Design

Item {
    id: wrap
    default property alias content: holder.data

    readonly property bool filtering: Theme.hasVibrance
                                      && GraphicsInfo.api !== GraphicsInfo.Software
                                      && GraphicsInfo.api !== GraphicsInfo.Unknown

    Item {
        id: holder
        anchors.fill: parent
        layer.enabled: wrap.filtering
        layer.effect: ShaderEffect {
            readonly property var m: Theme.vibranceMatrix
            property matrix4x4 matrix: m.length === 20
                ? Qt.matrix4x4(m[0], m[1], m[2], m[3], m[5], m[6], m[7], m[8],
                               m[10], m[11], m[12], m[13], m[15], m[16], m[17], m[18])
                : Qt.matrix4x4()
            property vector4d offset: m.length === 20
                ? Qt.vector4d(m[4] / 255, m[9] / 255, m[14] / 255, m[19] / 255)
                : Qt.vector4d(0, 0, 0, 0)
            fragmentShader: "qrc:/qt/qml/Orvane/Design/shaders/color_matrix.frag.qsb"
        }
    }
}
