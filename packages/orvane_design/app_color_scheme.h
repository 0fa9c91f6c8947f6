#pragma once
// AppColorScheme: the colour roles of the active theme (the registry's active theme, so every
// value already includes the OLED tuning). Read each time; no state.
#include "theme_document.h"

#include <optional>
#include <vector>

namespace orvane {

struct AppColorScheme {
    static bool isPixel();
    static bool isGlass();
    static bool isNeonPulse();

    static ThemeColor background();
    static ThemeColor onBackground();
    static ThemeColor surface();
    static ThemeColor onSurface();
    static ThemeColor surfaceVariant();
    static ThemeColor scrim();
    static ThemeColor accent();
    static ThemeColor onAccent();
    static ThemeColor buttonNormal();
    static ThemeColor buttonFocused();
    static ThemeColor onButtonNormal();
    static ThemeColor onButtonFocused();
    static ThemeColor inputBackground();
    static ThemeColor rangeTrack();
    static ThemeColor rangeProgress();
    static ThemeColor rangeThumb();
    static ThemeColor onBadge();
    static ThemeColor badgeUnplayed();
    static ThemeColor badgeWatched();
    static ThemeColor recordingActive();
    static ThemeColor recordingScheduled();

    static ThemeColor statusAvailable();
    static ThemeColor statusRequested();
    static ThemeColor statusPending();
    static ThemeColor statusDownloading();
    static ThemeColor statusError();
    static ThemeColor mediaTypeBadgeMovie();
    static ThemeColor mediaTypeBadgeShow();

    static std::vector<ThemeColor> navColorCycle();
    // Nothing when the cycle is empty, else the colour at slot modulo the cycle length taken as
    // a non-negative remainder (slot -1 gives the last colour).
    static std::optional<ThemeColor> navColorForSlot(int slot);
};

// Black on a light fill, else the active theme's onSurface. Light: (L + 0.05)^2 > 0.15 with L
// the WCAG 2.0 relative luminance (alpha ignored).
ThemeColor readableOnFocusFill(const ThemeColor& fill);
double relativeLuminance(const ThemeColor& color);

} // namespace orvane
