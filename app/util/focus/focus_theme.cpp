#include "focus_theme.h"

#include "app/preference/user_preferences.h"

#include <orvane_design/theme_registry.h>

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace orvane {

FocusTheme::FocusTheme()
{
    connect(ThemeRegistry::notifier(), &ThemeRegistryNotifier::activeThemeChanged, this, &FocusTheme::changed);
}

FocusTheme* FocusTheme::instance()
{
    static FocusTheme* theme = new FocusTheme();
    return theme;
}

FocusTheme* FocusTheme::create(QQmlEngine*, QJSEngine*)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

QColor FocusTheme::fromArgb(std::uint32_t argb)
{
    return QColor::fromRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

QColor FocusTheme::focusColor() const
{
    const ThemeSpec& theme = ThemeRegistry::active();
    if (theme.id == QLatin1String("neon_pulse"))
        return theme.borders.focusBorder.color.toQColor();
    return fromArgb(userColor_);
}

qreal FocusTheme::borderWidth() const { return ThemeRegistry::active().borders.focusBorder.width; }

QColor FocusTheme::solidFill() const { return ThemeRegistry::active().colors.onSurface.toQColor(); }

QColor FocusTheme::solidFocusForeground() const
{
    const QColor fill = solidFill();
    // Relative luminance of the sRGB colour: light above the middle.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * linear(fill.redF()) + 0.7152 * linear(fill.greenF()) + 0.0722 * linear(fill.blueF());
    if (luminance > 0.179)
        return QColor::fromRgbF(0, 0, 0, 0.87f);
    return QColor(Qt::white);
}

bool FocusTheme::glassLookActive() const
{
    return ThemeRegistry::active().isGlass || !material_;
}

bool FocusTheme::appleStyleActive() const { return glassLookActive() && !(phone_ && !tv_); }

void FocusTheme::setLayout(bool tv, bool phone)
{
    if (tv == tv_ && phone == phone_)
        return;
    tv_ = tv;
    phone_ = phone;
    emit changed();
}

void FocusTheme::setMaterialIdiom(bool material)
{
    if (material == material_)
        return;
    material_ = material;
    emit changed();
}

void FocusTheme::setUserFocusColor(std::uint32_t argb)
{
    if (argb == userColor_)
        return;
    userColor_ = argb;
    emit changed();
}

void FocusTheme::setCardFocusExpansion(bool value)
{
    if (value == cardFocusExpansion_)
        return;
    cardFocusExpansion_ = value;
    emit changed();
}

void FocusTheme::setAnimationDurations(int navigationMs, int cardTransitionMs)
{
    if (navigationMs == navigationMs_ && cardTransitionMs == cardTransitionMs_)
        return;
    navigationMs_ = navigationMs;
    cardTransitionMs_ = cardTransitionMs;
    emit changed();
}

void FocusTheme::bindPreferences(UserPreferences& preferences)
{
    auto apply = [this, &preferences] {
        setUserFocusColor(appThemeFocusColor(preferences.get(UserPreferences::focusColor())));
        setCardFocusExpansion(preferences.get(UserPreferences::cardFocusExpansion()));
        setAnimationDurations(orvane::navigationAnimationMs(preferences.get(UserPreferences::navigationAnimationSpeed())),
                              orvane::modernCardTransitionMs(preferences.get(UserPreferences::modernCardTransitionSpeed())));
    };
    preferences.addListener(apply);
    apply();
}

qreal FocusTheme::pressedScale(qreal width, qreal height, qreal growth)
{
    const qreal longer = std::max(width, height);
    if (!(longer > 0))
        return 1.0;
    return std::clamp((growth + longer) / longer, qreal(1.0), qreal(1.3));
}

QColor FocusTheme::resolveColor(const QColor& color) const
{
    if (color.isValid())
        return color;
    if (appleStyleActive())
        return QColor(Qt::white);
    return ThemeRegistry::active().colors.accent.toQColor();
}

} // namespace orvane
