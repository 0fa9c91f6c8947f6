#pragma once
// The measures of the item detail screen's loading skeletons: which form (desktop or phone,
// landscape or portrait) each detail style takes for a screen, and the insets, scales and sizes
// of its regions, so that the real layout replaces the skeleton without a jump.
#include "app/ui/components/media_card_geometry.h"

#include <QSizeF>

namespace orvane {

struct DetailScreenContext {
    KitLayout layout = KitLayout::desktop;
    double width = 0;
    double height = 0;
    double desktopScale = 1; // the desktop interface scale factor
    bool navbarOnLeft = false;
    bool navbarOnTop = true;
    double safeTop = 0, safeLeft = 0, safeRight = 0;
};

struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

double topToolbarBaseHeight(KitLayout layout);
bool detailUsesLandscapeLayout(const DetailScreenContext& c);
bool useDesktopDetailLayout(const DetailScreenContext& c);
QSizeF classicDetailPosterSize(const DetailScreenContext& c);
double detailPortraitBackdropGap(double screenHeight, double toolbarHeight);
double nouveauHeroScale(double width, double height);
double nouveauHorizontalInset(KitLayout layout, double width);
double nouveauHeroTop(const DetailScreenContext& c);
double nouveauHeroMinHeight(double width, double height);
double spotlightHeroWidth(double screenWidth);
// The minimalist layout's episode card for the width available to its rail.
double minimalistEpisodeCardWidth(bool landscape, double availableWidth, double scale);

Insets modernSkeletonInsets(const DetailScreenContext& c);
Insets spotlightSkeletonInsets(const DetailScreenContext& c);
double spotlightSummaryCardHeight(const DetailScreenContext& c);
Insets nouveauSkeletonInsets(const DetailScreenContext& c);

} // namespace orvane
