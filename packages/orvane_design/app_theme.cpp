#include "app_theme.h"

#include "app_shapes.h"

namespace orvane {

namespace {

ThemeColor argb(std::uint32_t v)
{
    return ThemeColor::fromArgb(v);
}

ThemeBorderSide solidSide(const ThemeColor& color, double width)
{
    return {color, width, ThemeBorderStyle::solid};
}

AppShape squareShape(std::optional<ThemeBorderSide> outline = std::nullopt)
{
    return {AppShape::Kind::rectangle, ThemeCornerRadii::circular(0), outline};
}

TextStyle style(const QString& family, double size, int weight, double spacing, const ThemeColor& color)
{
    return {family, size, weight, spacing, color, {}};
}

} // namespace

TextTheme AppTheme::defaultTextTheme(const QString& f, const ThemeColor& c)
{
    // Type scale of the Material Design 3 dark defaults.
    TextTheme t;
    t.displayLarge = style(f, 57, 400, -0.25, c);
    t.displayMedium = style(f, 45, 400, 0, c);
    t.displaySmall = style(f, 36, 400, 0, c);
    t.headlineLarge = style(f, 32, 400, 0, c);
    t.headlineMedium = style(f, 28, 400, 0, c);
    t.headlineSmall = style(f, 24, 400, 0, c);
    t.titleLarge = style(f, 22, 400, 0, c);
    t.titleMedium = style(f, 16, 500, 0.15, c);
    t.titleSmall = style(f, 14, 500, 0.1, c);
    t.bodyLarge = style(f, 16, 400, 0.5, c);
    t.bodyMedium = style(f, 14, 400, 0.25, c);
    t.bodySmall = style(f, 12, 400, 0.4, c);
    t.labelLarge = style(f, 14, 500, 0.1, c);
    t.labelMedium = style(f, 12, 500, 0.5, c);
    t.labelSmall = style(f, 11, 500, 0.5, c);
    return t;
}

InterfaceTheme AppTheme::buildTheme(const ThemeSpec& theme, AppUiIdiom idiom)
{
    const ThemeColorTokens& c = theme.colors;
    InterfaceTheme t;
    t.idiom = idiom;

    // 1. Base shape and input radius.
    const AppShape base = theme.isPixel ? squareShape()
                          : idiom == AppUiIdiom::material ? AppShapes::smallShape()
                                                          : AppShapes::squircle();
    t.baseShape = base;
    t.inputRadius = theme.isPixel ? 0 : AppShapes::smallRadiusValue;

    // 2. Target platform.
    switch (idiom) {
    case AppUiIdiom::iosMobile: t.platform = TargetPlatform::iOS; break;
    case AppUiIdiom::macDesktop: t.platform = TargetPlatform::macOS; break;
    case AppUiIdiom::tvosLeanback: t.platform = TargetPlatform::toolkitDefault; break;
    case AppUiIdiom::material: t.platform = TargetPlatform::android; break;
    }

    // 3. and 4. Error colour and fonts.
    const ThemeColor e = c.error.value_or(argb(0xFFCF6679));
    t.fontFamily = theme.fontFamily.value_or(QString());
    t.fontFallbacks = {QStringLiteral("NotoSans"), QStringLiteral("Apple Color Emoji"),
                       QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji")};

    // 5. Colour scheme.
    const ThemeColor black = argb(0xFF000000);
    t.primary = c.accent;
    t.onPrimary = c.onAccent;
    t.secondary = argb(0xFFBCBCBC);
    t.onSecondary = black;
    t.error = e;
    t.onError = black;
    t.errorContainer = e.withAlpha(0.2);
    t.onErrorContainer = e;
    t.surface = c.surface;
    t.onSurface = c.onSurface;
    t.surfaceContainerHighest = c.surfaceVariant;
    t.scrim = c.scrim;
    t.background = argb(0xFF121212);
    t.onBackground = argb(0xFFFFFFFF);

    // 6. to 8. Page, selection, cards, bars.
    t.pageBackground = c.background;
    t.cursorColor = c.accent;
    t.selectionHandleColor = c.accent;
    t.selectionColor = c.accent.withAlpha(0.4);
    t.cardColor = c.card.value_or(argb(0xFF202020));
    t.cardShape = base;
    t.topBarBackground = c.background;
    t.bottomNavBackground = c.surface;
    t.bottomNavSelected = c.accent;
    t.bottomNavUnselected = argb(0xFF999999);

    // 9. Buttons.
    t.filledButtonBackground = c.buttonNormal;
    t.filledButtonContent = c.onButtonNormal;
    t.filledButtonDisabledBackground = c.buttonDisabled;
    t.filledButtonDisabledContent = c.onButtonDisabled;
    t.filledButtonShape = base;
    t.outlinedButtonContent = c.onSurface;
    t.outlinedButtonOutline = solidSide(c.inputBorder, 1);
    t.outlinedButtonShape = base;

    // 10. and 11. Text fields, sliders, progress.
    t.inputFill = c.inputBackground;
    t.inputBorder = solidSide(c.inputBorder, 1);
    t.inputBorderFocused = solidSide(c.inputBorderFocused, 2);
    t.sliderActiveTrack = c.rangeProgress;
    t.sliderInactiveTrack = c.rangeTrack;
    t.sliderThumb = c.rangeThumb;
    t.progressColor = c.rangeProgress;
    t.progressTrack = c.rangeTrack;

    // 12. Chips.
    t.chipBackground = c.buttonNormal;
    t.chipShape = theme.isPixel ? base : AppShapes::extraLargeShape();

    // 13. Dialogs.
    if (theme.isGlass) {
        t.dialogBackground = argb(0xD90E1117);
        t.dialogSurfaceTint = std::nullopt;
        // The radius follows the active theme's pixel flag, like every rounded corner.
        const double r = AppRadius::value(20);
        t.dialogShape = {AppShape::Kind::roundedRectangle, ThemeCornerRadii::circular(r),
                         solidSide(argb(0x33FFFFFF), 1)};
    } else {
        t.dialogBackground = c.surface;
        t.dialogSurfaceTint = c.accent;
        t.dialogShape = theme.isPixel ? squareShape(solidSide(c.surfaceVariant, 2)) : AppShapes::largeShape();
    }

    // 14. and 15. Switches, page transitions.
    t.switchThumbSelected = c.onAccent;
    t.pageTransition = idiom == AppUiIdiom::iosMobile ? PageTransitionKind::edgeSwipe : PageTransitionKind::fadeScale;

    // 16. Text theme.
    t.text = defaultTextTheme(t.fontFamily, c.onSurface);
    if (!theme.textGlow.empty()) {
        for (TextStyle* s : {&t.text.displayLarge, &t.text.displayMedium, &t.text.displaySmall,
                             &t.text.headlineLarge, &t.text.headlineMedium, &t.text.headlineSmall,
                             &t.text.titleLarge, &t.text.titleMedium, &t.text.titleSmall}) {
            s->color = c.accent;
            s->shadows = theme.textGlow;
            s->weight = 700;
            s->letterSpacing += 0.4;
        }
        const QString body = QStringLiteral("NeonPulseBody");
        for (TextStyle* s : {&t.text.bodyLarge, &t.text.bodyMedium, &t.text.bodySmall,
                             &t.text.labelMedium, &t.text.labelSmall}) {
            s->fontFamily = body;
            s->color = c.onSurface;
            s->letterSpacing = 0.6;
        }
        t.text.labelLarge.fontFamily = body;
        t.text.labelLarge.letterSpacing = 0.6;
        t.text.labelLarge.color = c.accent;
    }
    return t;
}

} // namespace orvane
