#include "builtin_themes.h"

namespace orvane {

namespace {

// The built-in themes as theme documents; the default semantic tokens apply where "semantic"
// is absent and every built-in theme uses the default book tokens.
constexpr const char* kOrvane = R"({
  "schemaVersion": 1, "id": "orvane", "displayName": "Tarsel",
  "colors": {
    "background": "#FF101010", "onBackground": "#FFFFFFFF", "surface": "#FF1A1A1A",
    "onSurface": "#FFFFFFFF", "surfaceVariant": "#FF252525", "scrim": "#CC000000",
    "accent": "#FFE71414", "onAccent": "#FFFFFFFF", "buttonNormal": "#FF2A2A2A",
    "buttonFocused": "#FFFFFFFF", "buttonDisabled": "#FF1E1E1E", "buttonActive": "#FF3A3A3A",
    "onButtonNormal": "#FFFFFFFF", "onButtonFocused": "#FF101010", "onButtonDisabled": "#FF666666",
    "inputBackground": "#FF2A2A2A", "inputFocused": "#FF3A3A3A", "inputBorder": "#FF404040",
    "inputBorderFocused": "#FFE71414", "rangeTrack": "#FF404040", "rangeProgress": "#FFE71414",
    "rangeThumb": "#FFE71414", "seekbarBuffered": "#80FFFFFF", "badgeBackground": "#FFE71414",
    "onBadge": "#FFFFFFFF", "badgeUnplayed": "#FFE71414", "badgeWatched": "#FF4CAF50",
    "recordingActive": "#FFF44336", "recordingScheduled": "#FFFF9800"
  },
  "borders": {
    "cardBorder": {"color": "#00000000", "width": 1},
    "chipBorder": {"color": "#55E71414", "width": 1},
    "focusBorder": {"color": "#FFBCBCBC", "width": 2},
    "cardRadius": 8, "chipRadius": 999, "chipBackground": "#1FE71414",
    "focusGlow": []
  }
})";

constexpr const char* kNeonPulse = R"({
  "schemaVersion": 1, "id": "neon_pulse", "displayName": "Neon Pulse",
  "fontFamily": "NeonPulseDisplay",
  "textGlow": [{"color": "#6600E5FF", "blurRadius": 8, "offsetX": 0, "offsetY": 0}],
  "navColorCycle": ["#FFFF2E92", "#FF00E5FF"],
  "transparentNavbarSurface": true,
  "colors": {
    "background": "#FF0B0420", "onBackground": "#FF00E5FF", "surface": "#CC1E0A3F",
    "onSurface": "#FF00E5FF", "surfaceVariant": "#CC1E0A3F", "scrim": "#CC0B0420",
    "accent": "#FFFF2E92", "onAccent": "#FFFFFFFF", "buttonNormal": "#00000000",
    "buttonFocused": "#FF00E5FF", "buttonDisabled": "#22FFFFFF", "buttonActive": "#33FF2E92",
    "onButtonNormal": "#FFFF2E92", "onButtonFocused": "#FFFFFFFF", "onButtonDisabled": "#AAFFFFFF",
    "inputBackground": "#331E0A3F", "inputFocused": "#441E0A3F", "inputBorder": "#66FF2E92",
    "inputBorderFocused": "#FFFF2E92", "rangeTrack": "#66201840", "rangeProgress": "#FFFF2E92",
    "rangeThumb": "#FFFF2E92", "seekbarBuffered": "#66FFFFFF", "badgeBackground": "#FFFF2E92",
    "onBadge": "#FFFFFFFF", "badgeUnplayed": "#FFFF2E92", "badgeWatched": "#FFFF2E92",
    "recordingActive": "#FFFF2E92", "recordingScheduled": "#FF00E5FF", "error": "#FFFF003C"
  },
  "borders": {
    "cardBorder": {"color": "#66FF2E92", "width": 1},
    "chipBorder": {"color": "#CCFF2E92", "width": 1.2},
    "focusBorder": {"color": "#FFFF2E92", "width": 1.4},
    "cardRadius": 10, "chipRadius": 8, "chipBackground": "#00000000",
    "focusGlow": [
      {"color": "#99FF2E92", "blurRadius": 8, "spreadRadius": 0.5, "offsetX": 0, "offsetY": 0},
      {"color": "#6600E5FF", "blurRadius": 5, "spreadRadius": 0, "offsetX": 0, "offsetY": 0}
    ],
    "navBorder": {"color": "#CCFF2E92", "width": 1}
  }
})";

constexpr const char* kGlass = R"({
  "schemaVersion": 1, "id": "glass", "displayName": "Glass",
  "transparentNavbarSurface": true, "isGlass": true,
  "colors": {
    "background": "#CC07090F", "onBackground": "#FFFFFFFF", "surface": "#D90E1117",
    "onSurface": "#FFFFFFFF", "surfaceVariant": "#29FFFFFF", "scrim": "#99060810",
    "accent": "#FF0A84FF", "onAccent": "#FFFFFFFF", "buttonNormal": "#1FFFFFFF",
    "buttonFocused": "#F2FFFFFF", "buttonDisabled": "#14FFFFFF", "buttonActive": "#3DFFFFFF",
    "onButtonNormal": "#FFFFFFFF", "onButtonFocused": "#FF0A0A12", "onButtonDisabled": "#66FFFFFF",
    "inputBackground": "#1FFFFFFF", "inputFocused": "#33FFFFFF", "inputBorder": "#33FFFFFF",
    "inputBorderFocused": "#FF0A84FF", "rangeTrack": "#33FFFFFF", "rangeProgress": "#FF0A84FF",
    "rangeThumb": "#FFFFFFFF", "seekbarBuffered": "#80FFFFFF", "badgeBackground": "#CC0A84FF",
    "onBadge": "#FFFFFFFF", "badgeUnplayed": "#FF0A84FF", "badgeWatched": "#FF30D158",
    "recordingActive": "#FFFF453A", "recordingScheduled": "#FFFF9F0A"
  },
  "borders": {
    "cardBorder": {"color": "#29FFFFFF", "width": 1},
    "chipBorder": {"color": "#3DFFFFFF", "width": 1},
    "focusBorder": {"color": "#FFFFFFFF", "width": 2},
    "cardRadius": 14, "chipRadius": 999, "chipBackground": "#1FFFFFFF",
    "focusGlow": [
      {"color": "#40FFFFFF", "blurRadius": 12, "spreadRadius": 0, "offsetX": 0, "offsetY": 0},
      {"color": "#330A84FF", "blurRadius": 22, "spreadRadius": 1, "offsetX": 0, "offsetY": 0}
    ],
    "navBorder": {"color": "#1FFFFFFF", "width": 1}
  },
  "semantic": {
    "statusAvailable": "#FF30D158", "statusRequested": "#FFBF5AF2", "statusPending": "#FFFFD60A",
    "statusDownloading": "#FF0A84FF", "statusError": "#FFFF453A",
    "mediaTypeBadgeMovie": "#FF0A84FF", "mediaTypeBadgeShow": "#FFBF5AF2"
  }
})";

constexpr const char* kEightBitHero = R"({
  "schemaVersion": 1, "id": "8bit_hero", "displayName": "8-bit Hero",
  "fontFamily": "EightBitHero",
  "navColorCycle": ["#FFEF7D57", "#FFFFCD75", "#FFA7F070", "#FF41A6F6"],
  "isPixel": true,
  "colors": {
    "background": "#FF1A1C2C", "onBackground": "#FFF4F4F4", "surface": "#FF333C57",
    "onSurface": "#FFF4F4F4", "surfaceVariant": "#FF566C86", "scrim": "#CC1A1C2C",
    "accent": "#FFEF7D57", "onAccent": "#FF1A1C2C", "buttonNormal": "#FF29366F",
    "buttonFocused": "#FFFFCD75", "buttonDisabled": "#FF333C57", "buttonActive": "#FF41A6F6",
    "onButtonNormal": "#FFF4F4F4", "onButtonFocused": "#FF1A1C2C", "onButtonDisabled": "#FF566C86",
    "inputBackground": "#FF333C57", "inputFocused": "#FF3B5DC9", "inputBorder": "#FF566C86",
    "inputBorderFocused": "#FFFFCD75", "rangeTrack": "#FF333C57", "rangeProgress": "#FFA7F070",
    "rangeThumb": "#FFFFCD75", "seekbarBuffered": "#FF566C86", "badgeBackground": "#FFB13E53",
    "onBadge": "#FFF4F4F4", "badgeUnplayed": "#FF41A6F6", "badgeWatched": "#FF38B764",
    "recordingActive": "#FFB13E53", "recordingScheduled": "#FFFFCD75"
  },
  "borders": {
    "cardBorder": {"color": "#FF566C86", "width": 2},
    "chipBorder": {"color": "#FFF4F4F4", "width": 2},
    "focusBorder": {"color": "#FFFFCD75", "width": 3},
    "cardRadius": 0, "chipRadius": 0, "chipBackground": "#FF29366F",
    "focusGlow": [
      {"color": "#99FFCD75", "blurRadius": 0, "spreadRadius": 0, "offsetX": 4, "offsetY": 4}
    ],
    "navBorder": {"color": "#FF566C86", "width": 2}
  },
  "semantic": {
    "statusAvailable": "#FF38B764", "statusRequested": "#FF5D275D", "statusPending": "#FFFFCD75",
    "statusDownloading": "#FF41A6F6", "statusError": "#FFB13E53",
    "mediaTypeBadgeMovie": "#FF3B5DC9", "mediaTypeBadgeShow": "#FFB13E53"
  }
})";

ThemeSpec parseBuiltIn(const char* text)
{
    return ThemeSpec::fromJson(nlohmann::ordered_json::parse(text));
}

} // namespace

const std::vector<ThemeSpec>& BuiltinThemes::all()
{
    static const std::vector<ThemeSpec> themes{parseBuiltIn(kOrvane), parseBuiltIn(kNeonPulse),
                                               parseBuiltIn(kGlass), parseBuiltIn(kEightBitHero)};
    return themes;
}

const ThemeSpec& BuiltinThemes::orvane()
{
    return all()[0];
}

const QStringList& BuiltinThemes::ids()
{
    static const QStringList list{QStringLiteral("orvane"), QStringLiteral("neon_pulse"),
                                  QStringLiteral("glass"), QStringLiteral("8bit_hero")};
    return list;
}

bool BuiltinThemes::isReservedId(const QString& id)
{
    return ids().contains(id);
}

} // namespace orvane
