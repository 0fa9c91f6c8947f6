#include "app/ui/components/detail_skeleton_layout.h"

#include <algorithm>
#include <cmath>

namespace orvane {

double topToolbarBaseHeight(KitLayout layout)
{
    switch (layout) {
    case KitLayout::tv: return 95;
    case KitLayout::phone: return 60;
    case KitLayout::desktop: return 80;
    }
    return 80;
}

bool detailUsesLandscapeLayout(const DetailScreenContext& c)
{
    return c.layout != KitLayout::phone || c.width > c.height;
}

bool useDesktopDetailLayout(const DetailScreenContext& c)
{
    switch (c.layout) {
    case KitLayout::tv: return true;
    case KitLayout::desktop: return c.width >= 600;
    case KitLayout::phone: return c.width > c.height && c.width >= 700;
    }
    return false;
}

QSizeF classicDetailPosterSize(const DetailScreenContext& c)
{
    if (useDesktopDetailLayout(c))
        return {165 * c.desktopScale, 248 * c.desktopScale};
    return {120, 180};
}

double detailPortraitBackdropGap(double screenHeight, double toolbarHeight)
{
    return screenHeight * 0.26 + toolbarHeight;
}

double nouveauHeroScale(double width, double height)
{
    if (height > width)
        return std::clamp(width / 430, 0.84, 1.0);
    return std::clamp(width / 1920, 0.9, 1.08);
}

double nouveauHorizontalInset(KitLayout layout, double width)
{
    if (layout == KitLayout::tv)
        return 56;
    return std::clamp(width * 0.046, 56.0, 96.0);
}

double nouveauHeroTop(const DetailScreenContext& c)
{
    const double s = nouveauHeroScale(c.width, c.height);
    const double byBar = c.navbarOnTop ? std::clamp(212 * s, 190.0, 232.0) : std::clamp(152 * s, 136.0, 166.0);
    const double floor = std::max(c.navbarOnTop ? topToolbarBaseHeight(c.layout) : 0.0, c.height * 0.2);
    return std::min(byBar, floor);
}

double nouveauHeroMinHeight(double width, double height)
{
    if (height > width && width < 600)
        return std::clamp(height * 0.6, 500.0, 610.0);
    return std::clamp(height * 0.74, 560.0, 720.0);
}

double spotlightHeroWidth(double screenWidth)
{
    return std::clamp(screenWidth * 0.85, 450.0, 1100.0);
}

double minimalistEpisodeCardWidth(bool landscape, double availableWidth, double scale)
{
    // The rail shows a little over three cards in landscape and a little over one in portrait.
    const double width = landscape ? std::clamp(availableWidth / 3.4, 220.0, 360.0) * scale
                                   : std::clamp(availableWidth * 0.78, 200.0, 420.0);
    return std::round(width);
}

namespace {

double modernLeft(const DetailScreenContext& c, bool landscape)
{
    if (!landscape)
        return 20;
    return c.navbarOnLeft ? 120 : 40;
}

} // namespace

Insets modernSkeletonInsets(const DetailScreenContext& c)
{
    const bool landscape = detailUsesLandscapeLayout(c);
    const double t = topToolbarBaseHeight(c.layout);
    const double s = c.desktopScale;
    return {modernLeft(c, landscape), landscape ? (t - 12) / s + 10 / s : 0, landscape ? 40.0 : 20.0, 20};
}

Insets spotlightSkeletonInsets(const DetailScreenContext& c)
{
    const bool landscape = detailUsesLandscapeLayout(c);
    const double t = topToolbarBaseHeight(c.layout);
    const double s = c.desktopScale;
    return {modernLeft(c, landscape), landscape ? (t - 12) / s + 10 / s : detailPortraitBackdropGap(c.height, t),
            landscape ? 40.0 : 20.0, 30};
}

double spotlightSummaryCardHeight(const DetailScreenContext& c)
{
    if (!detailUsesLandscapeLayout(c))
        return 140;
    return std::min(200 * c.desktopScale, std::max(120.0, 0.28 * c.height));
}

Insets nouveauSkeletonInsets(const DetailScreenContext& c)
{
    const bool landscape = c.width >= c.height;
    const bool tv = c.layout == KitLayout::tv;
    const double safeLeft = tv ? 0 : c.safeLeft;
    const double safeRight = tv ? 0 : c.safeRight;
    // The top inset comes from the screen even in the TV layout.
    if (landscape) {
        const double side = nouveauHorizontalInset(c.layout, c.width);
        return {safeLeft + side, nouveauHeroTop(c) + c.safeTop, side + safeRight, 40};
    }
    return {20, c.safeTop, 20, 40};
}

} // namespace orvane
