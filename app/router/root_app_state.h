#pragma once
// OrvaneAppState: the presentation settings the root of the application owns while it runs:
// the interface locale, the interface idiom, the glass tier and its settled quality, and the text
// scale. It reads them from the preferences at start, applies them to the process-wide holders
// and, whenever a preference changes, applies the new value and asks for a rebuild only when the
// visible result changed.
#include "app/preference_constants/preference_constants.h"
#include "system_ui.h"

#include <QLocale>
#include <QSizeF>
#include <QObject>

#include <functional>
#include <optional>

namespace orvane {

class UserPreferences;
class AppThemeController;
class ThemePreferences;

// The 68 interface locales, as "language", "language_COUNTRY" or "zh_Hant".
const QStringList& supportedLocaleTags();
// The locale the language preference names ("-" or "_" between the parts, exact case), or none to
// follow the system.
std::optional<QString> resolveLanguageOverride(const QString& value);
// The system locale's match: the same tag, else the first with the same language, else "en".
QString resolveSystemLocale(const QLocale& device);

// The TV layout is designed 1150 wide: the scale to the screen's width, the logical size it lays
// out in, and whether the scale is too close to 1 to apply.
inline constexpr double kTvDesignWidth = 1150.0;
double tvUiScale(double width);
QSizeF tvUiLogicalSize(const QSizeF& size);
bool tvUiScaleIsNegligible(double width);

class OrvaneAppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString locale READ localeTag NOTIFY rebuildRequested)
    Q_PROPERTY(QString idiom READ idiomText NOTIFY rebuildRequested)
    Q_PROPERTY(QString glassTier READ glassTierText NOTIFY rebuildRequested)
    Q_PROPERTY(bool glassAdaptive READ glassAdaptive NOTIFY rebuildRequested)
    Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    struct Platform {
        std::function<bool()> tvLayout = [] { return false; };
        int osMajor = 0;
        double systemTextScale = 1.0;
        std::function<bool()> pixelTheme = [] { return false; };
    };

    OrvaneAppState(UserPreferences& prefs, Platform platform, ThemePreferences* themePrefs = nullptr,
                   QObject* parent = nullptr);
    ~OrvaneAppState() override;

    // The resolved locale tag; empty to follow the system.
    QString localeTag() const { return locale_.value_or(QString()); }
    QString idiomText() const { return appUiIdiomText(AppUiIdiomResolver::current()); }
    QString glassTierText() const;
    bool glassAdaptive() const { return GlassCapability::adaptiveQuality(); }
    double textScale() const;
    QString title() const { return QStringLiteral("Tarsel"); }
    AppThemeController* themeController() const { return theme_.get(); }
    int rebuilds() const { return rebuilds_; }

    // The on-screen keyboard's style picker stores the picked style.
    void keyboardStylePicked(KeyboardStyle style);
    // The adaptive glass scope's start and its reports.
    std::optional<GlassQuality> settledGlassInitialQuality() const;
    void glassQualityChanged(GlassQuality previous, GlassQuality next);

signals:
    void rebuildRequested();
    void textScaleChanged();

private:
    void syncLocale();
    void applyKeyboardStrings();
    void syncIdiom();
    void syncGlass();

    UserPreferences& prefs_;
    Platform platform_;
    ThemePreferences* themePrefs_;
    std::unique_ptr<AppThemeController> theme_;
    std::optional<QString> locale_;
    int listener_ = -1;
    int rebuilds_ = 0;
};

} // namespace orvane
