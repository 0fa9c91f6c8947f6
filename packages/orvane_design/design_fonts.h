#pragma once
// The fonts the themes name: "NeonPulseDisplay", "EightBitHero" and "NeonPulseBody", bundled as
// a resource file (share/orvane/orvane_design_fonts.rcc beside the program's folders) and
// registered under those names, plus the bundled default interface family.
#include <QString>

namespace orvane {

class DesignFonts {
public:
    // Loads the bundled fonts once and maps the theme family names onto them. Returns false
    // when a font could not be loaded.
    static bool registerThemeFonts();
    // The installed family a theme font name stands for; other names are returned unchanged and
    // no name gives the default family.
    static QString resolveFamily(const QString& themeFamily);
    // The bundled default interface family (for themes without a font of their own; the
    // application shell sets it as the application font).
    static QString defaultFamily();
};

} // namespace orvane
