// The colours and key metrics of one keyboard look: classic (also native) from the active theme,
// glass and docked from fixed values. Colours in #AARRGGBB.
import QtQuick
import Orvane.Design

QtObject {
    id: palette
    // 0 native, 1 classic, 2 glass, 3 docked
    property int style: 1
    readonly property bool isGlass: style === 2
    readonly property bool isDocked: style === 3
    readonly property bool isClassic: !isGlass && !isDocked

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function scaledAlpha(c, f) { return Qt.rgba(c.r, c.g, c.b, c.a * f) }
    function luminance(c) {
        function lin(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
    }

    readonly property color accent: Theme.colors.accent
    readonly property color accentTint: Qt.rgba(accent.r + (1 - accent.r) * 0.55, accent.g + (1 - accent.g) * 0.55,
                                                accent.b + (1 - accent.b) * 0.55, 1)
    readonly property color panel: isGlass ? "#E01C1E24" : isDocked ? "#F70B0C10" : Theme.colors.surface
    readonly property color panelBorderColor: isGlass ? "#17FFFFFF" : isDocked ? "#12FFFFFF" : Theme.borders.cardBorder.color
    readonly property real panelBorderWidth: isClassic ? Theme.borders.cardBorder.width : 1
    readonly property real panelRadius: isClassic ? Theme.borders.cardRadius : 14
    readonly property color keyFill: isGlass ? "#13FFFFFF" : isDocked ? "#0FFFFFFF"
                                    : scaledAlpha(Theme.colors.surfaceContainerHighest, 0.92)
    readonly property color keyBorderColor: isClassic ? Theme.borders.chipBorder.color : "transparent"
    readonly property real keyBorderWidth: isClassic ? Theme.borders.chipBorder.width : 0
    readonly property color focusedKeyFill: isGlass ? "#FFF5F7FA" : isDocked ? accent : Theme.colors.buttonFocused
    readonly property color focusedKeyBorderColor: isClassic ? Theme.borders.focusBorder.color : "transparent"
    readonly property real focusedKeyBorderWidth: isClassic ? Theme.borders.focusBorder.width : 0
    readonly property color labelColor: isGlass ? "#EBFFFFFF" : isDocked ? "#D1FFFFFF" : Theme.colors.onSurface
    readonly property color dimLabelColor: isGlass ? "#9EFFFFFF" : isDocked ? "#73FFFFFF"
                                          : withAlpha(Theme.colors.onSurface, 0.64)
    readonly property color focusedLabelColor: isGlass ? "#FF0B0D12"
                                              : isDocked ? (luminance(accent) > 0.19 ? "#FF04131A" : "white")
                                              : Theme.colors.onButtonFocused
    readonly property color chipFill: isGlass ? "#0FFFFFFF" : isDocked ? "transparent" : Theme.borders.chipBackgroundColor
    readonly property color chipBorderColor: isClassic ? Theme.borders.chipBorder.color : "transparent"
    readonly property real smallRadius: isClassic ? Theme.borders.chipRadius : 10
    readonly property color backdrop: isGlass ? "#6B06080C" : isDocked ? "#8C040508" : "transparent"
    readonly property color functionKeyFill: isGlass ? "#09FFFFFF" : isDocked ? "#0DFFFFFF" : keyFill
    readonly property real keyHeight: isGlass ? 44 : 40
    readonly property real rowGap: isGlass ? 8 : 4
    readonly property real keyRadius: isGlass ? 12 : isDocked ? 0 : Theme.borders.chipRadius
    readonly property real focusScale: isGlass ? 1.12 : 1
    readonly property color focusGlowColor: isDocked ? withAlpha(accent, 0.28) : isGlass ? "#8C000000"
                                          : (Theme.focusGlow.length > 0 ? Theme.focusGlow[0].color : "transparent")
    readonly property string fontFamily: Theme.text.titleMedium.family
}
