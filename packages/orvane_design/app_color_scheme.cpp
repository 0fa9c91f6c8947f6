#include "app_color_scheme.h"

#include "app_shapes.h"
#include "theme_registry.h"

#include <cmath>

namespace orvane {

namespace {
const ThemeSpec& t()
{
    return ThemeRegistry::active();
}
} // namespace

bool AppColorScheme::isPixel() { return t().isPixel; }
bool AppColorScheme::isGlass() { return t().isGlass; }
bool AppColorScheme::isNeonPulse() { return t().id == QLatin1String("neon_pulse"); }

ThemeColor AppColorScheme::background() { return t().colors.background; }
ThemeColor AppColorScheme::onBackground() { return t().colors.onBackground; }
ThemeColor AppColorScheme::surface() { return t().colors.surface; }
ThemeColor AppColorScheme::onSurface() { return t().colors.onSurface; }
ThemeColor AppColorScheme::surfaceVariant() { return t().colors.surfaceVariant; }
ThemeColor AppColorScheme::scrim() { return t().colors.scrim; }
ThemeColor AppColorScheme::accent() { return t().colors.accent; }
ThemeColor AppColorScheme::onAccent() { return t().colors.onAccent; }
ThemeColor AppColorScheme::buttonNormal() { return t().colors.buttonNormal; }
ThemeColor AppColorScheme::buttonFocused() { return t().colors.buttonFocused; }
ThemeColor AppColorScheme::onButtonNormal() { return t().colors.onButtonNormal; }
ThemeColor AppColorScheme::onButtonFocused() { return t().colors.onButtonFocused; }
ThemeColor AppColorScheme::inputBackground() { return t().colors.inputBackground; }
ThemeColor AppColorScheme::rangeTrack() { return t().colors.rangeTrack; }
ThemeColor AppColorScheme::rangeProgress() { return t().colors.rangeProgress; }
ThemeColor AppColorScheme::rangeThumb() { return t().colors.rangeThumb; }
ThemeColor AppColorScheme::onBadge() { return t().colors.onBadge; }
ThemeColor AppColorScheme::badgeUnplayed() { return t().colors.badgeUnplayed; }
ThemeColor AppColorScheme::badgeWatched() { return t().colors.badgeWatched; }
ThemeColor AppColorScheme::recordingActive() { return t().colors.recordingActive; }
ThemeColor AppColorScheme::recordingScheduled() { return t().colors.recordingScheduled; }

ThemeColor AppColorScheme::statusAvailable() { return t().semantic.statusAvailable; }
ThemeColor AppColorScheme::statusRequested() { return t().semantic.statusRequested; }
ThemeColor AppColorScheme::statusPending() { return t().semantic.statusPending; }
ThemeColor AppColorScheme::statusDownloading() { return t().semantic.statusDownloading; }
ThemeColor AppColorScheme::statusError() { return t().semantic.statusError; }
ThemeColor AppColorScheme::mediaTypeBadgeMovie() { return t().semantic.mediaTypeBadgeMovie; }
ThemeColor AppColorScheme::mediaTypeBadgeShow() { return t().semantic.mediaTypeBadgeShow; }

std::vector<ThemeColor> AppColorScheme::navColorCycle() { return t().navColorCycle; }

std::optional<ThemeColor> AppColorScheme::navColorForSlot(int slot)
{
    const auto& cycle = t().navColorCycle;
    if (cycle.empty())
        return std::nullopt;
    const int n = static_cast<int>(cycle.size());
    return cycle[static_cast<std::size_t>(((slot % n) + n) % n)];
}

double relativeLuminance(const ThemeColor& c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

ThemeColor readableOnFocusFill(const ThemeColor& fill)
{
    const double l = relativeLuminance(fill);
    if ((l + 0.05) * (l + 0.05) > 0.15)
        return ThemeColor::fromArgb(0xFF000000);
    return AppColorScheme::onSurface();
}

ThemeCornerRadii AppRadius::circular(double radius)
{
    return ThemeCornerRadii::circular(value(radius));
}

double AppRadius::value(double radius)
{
    return AppColorScheme::isPixel() ? 0.0 : radius;
}

} // namespace orvane
