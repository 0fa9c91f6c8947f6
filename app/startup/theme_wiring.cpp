#include "app/startup/theme_wiring.h"

#include "app/preference/user_preferences.h"
#include "app/startup/platform_detection.h"

namespace orvane {

design::VisualThemeId UserThemePreferences::visualTheme() const
{
    return preferences_.get(UserPreferences::visualTheme());
}

QString UserThemePreferences::customThemeId() const
{
    return preferences_.get(UserPreferences::customThemeId());
}

design::OledMode UserThemePreferences::oledMode() const
{
    return preferences_.get(UserPreferences::oledMode());
}

QCoro::Task<void> UserThemePreferences::setVisualTheme(design::VisualThemeId value)
{
    co_await preferences_.set(UserPreferences::visualTheme(), value);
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
