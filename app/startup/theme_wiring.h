#pragma once
// What the design system waits for from the application: its theme settings read and written
// through the settings object, and the glass tier chosen from the glass-quality setting, the
// layout and what the window's renderer can draw.
#include <orvane_design/app_theme_controller.h>
#include <orvane_design/glass_settings.h>

#include "app/preference_constants/preference_constants.h"

namespace orvane {

class UserPreferences;

class UserThemePreferences : public ThemePreferences {
public:
    explicit UserThemePreferences(UserPreferences& preferences) : preferences_(preferences) {}
    design::VisualThemeId visualTheme() const override;
    QString customThemeId() const override;
    design::OledMode oledMode() const override;
    QCoro::Task<void> setVisualTheme(design::VisualThemeId value) override;
    QCoro::Task<void> setCustomThemeId(QString value) override;
    QCoro::Task<void> setFocusColor(design::FocusColor value) override;

private:
    UserPreferences& preferences_;
};

// Registers the design system's QML module and theme fonts (before any QML is loaded).
void startDesignSystem();

} // namespace orvane
