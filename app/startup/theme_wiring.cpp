#include "app/startup/theme_wiring.h"

#include "app/preference/user_preferences.h"
#include "app/startup/platform_detection.h"

namespace orvane {

design::VisualThemeId UserThemePreferences::visualTheme() const
{
    const QString name = enumName(preferences_.get(UserPreferences::visualTheme()));
    return design::visualThemeFromName(name).value_or(design::VisualThemeId::orvane);
}

QString UserThemePreferences::customThemeId() const
{
    return preferences_.get(UserPreferences::customThemeId());
}

design::OledMode UserThemePreferences::oledMode() const
{
    return design::oledModeFromName(enumName(preferences_.get(UserPreferences::oledMode()))).value_or(design::OledMode::off);
}

QCoro::Task<void> UserThemePreferences::setVisualTheme(design::VisualThemeId value)
{
    const auto id = enumFromName<VisualThemeId>(design::visualThemeName(value));
    co_await preferences_.set(UserPreferences::visualTheme(), id.value_or(VisualThemeId::orvane));
}

QCoro::Task<void> UserThemePreferences::setCustomThemeId(QString value)
{
    co_await preferences_.set(UserPreferences::customThemeId(), std::move(value));
}

QCoro::Task<void> UserThemePreferences::setFocusColor(design::FocusColor value)
{
    const auto color = enumFromName<AppTheme>(design::focusColorName(value));
    co_await preferences_.set(UserPreferences::focusColor(), color.value_or(AppTheme::white));
}

} // namespace orvane
