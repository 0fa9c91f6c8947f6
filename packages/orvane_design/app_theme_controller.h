#pragma once
// AppThemeController: turns the theme settings into the registry's selection and tells the
// interface when the theme changes; AppThemeScope hands the one controller to every screen.
//
// The controller does not know the settings object itself: it reads and writes the four theme
// settings through ThemePreferences, which the application implements over its settings.
//
//   auto controller = AppThemeController::fromPreferences(prefs);
//   QObject::connect(controller.get(), &AppThemeController::changed, ...);
//   co_await controller->applyThemeById(prefs, "neon_pulse");
#include "oled_tuning.h"
#include "theme_document.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace orvane {

namespace design {
// The platform default visual theme here is `orvane`.
QString visualThemeName(VisualThemeId id);
std::optional<VisualThemeId> visualThemeFromName(const QString& name);
// "orvane", "neon_pulse", "glass", "8bit_hero".
QString builtinThemeIdFor(VisualThemeId id);
std::optional<VisualThemeId> visualThemeForThemeId(const QString& themeId);

// The focus colours the controller writes (values of the settings' focus-colour enumeration,
// written by value name: "white", "neonPulseMagenta", "eightBitGold").
enum class FocusColor { white, neonPulseMagenta, eightBitGold };
QString focusColorName(FocusColor color);
FocusColor focusColorFor(VisualThemeId id);
} // namespace design

// The theme settings as the controller sees them. Reads are synchronous and never fail; writes
// complete asynchronously and may fail (the exception ends the operation).
class ThemePreferences {
public:
    virtual ~ThemePreferences() = default;
    virtual design::VisualThemeId visualTheme() const = 0;
    virtual QString customThemeId() const = 0;
    virtual design::OledMode oledMode() const = 0;
    virtual QCoro::Task<void> setVisualTheme(design::VisualThemeId value) = 0;
    virtual QCoro::Task<void> setCustomThemeId(QString value) = 0;
    virtual QCoro::Task<void> setFocusColor(design::FocusColor value) = 0;
};

class AppThemeController : public QObject {
    Q_OBJECT
public:
    AppThemeController(ThemeSpec theme, design::VisualThemeId visualTheme, QString customThemeId,
                       design::OledMode oledMode, QObject* parent = nullptr);

    static std::unique_ptr<AppThemeController> fromPreferences(const ThemePreferences& prefs,
                                                               QObject* parent = nullptr);

    const ThemeSpec& activeTheme() const { return activeTheme_; }
    design::VisualThemeId visualTheme() const { return visualTheme_; }
    QString customThemeId() const { return customThemeId_; }
    design::OledMode oledMode() const { return oledMode_; }

    void refreshFromPreferences(const ThemePreferences& prefs);
    QCoro::Task<void> applyThemeSelection(ThemePreferences& prefs, design::VisualThemeId visualTheme);
    QCoro::Task<void> applyCustomTheme(ThemePreferences& prefs, QString id);
    QCoro::Task<void> applyThemeById(ThemePreferences& prefs, QString id);

    // A custom id is usable when non-empty, not built-in and registered.
    static bool isUsableCustomId(const QString& id);

signals:
    // After each effective change.
    void changed();

private:
    void apply(design::VisualThemeId visualTheme, const QString& customId, design::OledMode mode);

    ThemeSpec activeTheme_;
    design::VisualThemeId visualTheme_;
    QString customThemeId_;
    design::OledMode oledMode_;
};

// The controller the application root installed for every screen below it.
class AppThemeScope {
public:
    static void install(AppThemeController* controller);
    // Throws std::logic_error when no controller is installed (a programming error).
    static AppThemeController& of();
    static AppThemeController* current();
};

} // namespace orvane
