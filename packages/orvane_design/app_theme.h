#pragma once
// AppTheme::buildTheme: the interface theme (colour scheme, component colours and shapes, text
// styles, page transition) built from a theme. The QML Theme singleton exposes the result.
#include "app_shapes.h"
#include "theme_document.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvane {

// The interface idiom decided by the application shell; desktop Linux uses macDesktop.
enum class AppUiIdiom { iosMobile, macDesktop, tvosLeanback, material };
enum class TargetPlatform { iOS, macOS, toolkitDefault, android };
enum class PageTransitionKind { edgeSwipe, fadeScale };

struct TextStyle {
    QString fontFamily; // empty: the default family
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    ThemeColor color;
    std::vector<ThemeTextShadow> shadows;
    bool operator==(const TextStyle&) const = default;
};

struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;
};

struct InterfaceTheme {
    AppUiIdiom idiom = AppUiIdiom::macDesktop;
    TargetPlatform platform = TargetPlatform::macOS;
    AppShape baseShape;
    double inputRadius = 0;
    QString fontFamily; // empty: the default family
    QStringList fontFallbacks;

    // Colour scheme (dark).
    ThemeColor primary, onPrimary, secondary, onSecondary;
    ThemeColor error, onError, errorContainer, onErrorContainer;
    ThemeColor surface, onSurface, surfaceContainerHighest, scrim;
    ThemeColor background, onBackground;

    ThemeColor pageBackground;
    ThemeColor cursorColor, selectionColor, selectionHandleColor;
    ThemeColor cardColor;
    AppShape cardShape;
    ThemeColor topBarBackground;
    ThemeColor bottomNavBackground, bottomNavSelected, bottomNavUnselected;

    ThemeColor filledButtonBackground, filledButtonContent;
    ThemeColor filledButtonDisabledBackground, filledButtonDisabledContent;
    AppShape filledButtonShape;
    ThemeColor outlinedButtonContent;
    ThemeBorderSide outlinedButtonOutline;
    AppShape outlinedButtonShape;

    ThemeColor inputFill;
    ThemeBorderSide inputBorder, inputBorderFocused;
    double inputLabelGap = 4;

    ThemeColor sliderActiveTrack, sliderInactiveTrack, sliderThumb;
    ThemeColor progressColor, progressTrack;

    ThemeColor chipBackground;
    AppShape chipShape;

    ThemeColor dialogBackground;
    std::optional<ThemeColor> dialogSurfaceTint; // transparent (none) on glass themes
    AppShape dialogShape;

    std::optional<ThemeColor> switchThumbSelected;
    PageTransitionKind pageTransition = PageTransitionKind::fadeScale;

    TextTheme text;
};

struct AppTheme {
    static InterfaceTheme buildTheme(const ThemeSpec& theme, AppUiIdiom idiom);
    // The default dark text styles before the theme's glow changes them.
    static TextTheme defaultTextTheme(const QString& fontFamily, const ThemeColor& color);
};

} // namespace orvane
