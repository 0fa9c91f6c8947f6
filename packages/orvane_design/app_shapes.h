#pragma once
// AppRadius and AppShapes: the corner radii and shapes every screen uses. Radii go through
// AppRadius::circular so that pixel themes get square corners everywhere.
#include "theme_document.h"

#include <optional>

namespace orvane {

struct AppShape {
    enum class Kind { rectangle, roundedRectangle, superellipse };
    Kind kind = Kind::rectangle;
    ThemeCornerRadii radii;
    std::optional<ThemeBorderSide> outline;
    bool operator==(const AppShape&) const = default;
};

struct AppShapes {
    static constexpr double smallRadiusValue = 8;
    static constexpr double mediumRadiusValue = 12;
    static constexpr double largeRadiusValue = 16;
    static constexpr double extraLargeRadiusValue = 28;

    static ThemeCornerRadii smallRadius() { return ThemeCornerRadii::circular(smallRadiusValue); }
    static ThemeCornerRadii mediumRadius() { return ThemeCornerRadii::circular(mediumRadiusValue); }
    static ThemeCornerRadii largeRadius() { return ThemeCornerRadii::circular(largeRadiusValue); }
    static ThemeCornerRadii extraLargeRadius() { return ThemeCornerRadii::circular(extraLargeRadiusValue); }

    static AppShape smallShape() { return {AppShape::Kind::roundedRectangle, smallRadius(), std::nullopt}; }
    static AppShape largeShape() { return {AppShape::Kind::roundedRectangle, largeRadius(), std::nullopt}; }
    static AppShape extraLargeShape() { return {AppShape::Kind::roundedRectangle, extraLargeRadius(), std::nullopt}; }
    // Continuous-curvature corners of radius 8.
    static AppShape squircle() { return {AppShape::Kind::superellipse, smallRadius(), std::nullopt}; }
};

struct AppRadius {
    // Zero on all corners while the active theme is a pixel theme, else `radius` on all four.
    static ThemeCornerRadii circular(double radius);
    // The same as a single value, for drawing code that takes one radius.
    static double value(double radius);
};

} // namespace orvane
