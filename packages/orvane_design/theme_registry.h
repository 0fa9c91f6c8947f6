#pragma once
// ThemeRegistry: the process-wide table of themes and the holder of the active theme.
//
// Three sources share one id space: the four built-in themes, themes installed from the theme
// store, and custom themes (server companion or saved by the user). The registry keeps the
// selected theme (base) and the theme every screen paints with (active = base after the OLED
// tuning). Interface thread only; no locking.
//
//   ThemeRegistry::setActiveById("neon_pulse");
//   ThemeRegistry::setOledTuning(OledTuning::forMode(design::OledMode::subtle));
//   const ThemeSpec& t = ThemeRegistry::active();
#include "oled_tuning.h"
#include "theme_document.h"

#include <QObject>

#include <utility>
#include <vector>

namespace orvane {

// Emits when the registry's tables or its active theme change, so QML-facing objects can refresh.
class ThemeRegistryNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void activeThemeChanged();
    void themesChanged();
};

class ThemeRegistry {
public:
    // An ordered id → theme table.
    using ThemeList = std::vector<std::pair<QString, ThemeSpec>>;

    // Built-in themes in their order, then store themes, then custom themes; a later source's
    // theme with an id already listed replaces that entry in its place. Built anew on each call.
    static ThemeList availableThemes();
    static bool hasTheme(const QString& id);
    // The available theme with that id, else the built-in "orvane" theme.
    static ThemeSpec resolveById(const QString& id);

    static void setActiveById(const QString& id);
    // No-op when the tuning is the current one.
    static void setOledTuning(const OledTuning& tuning);

    // Throws std::invalid_argument for a reserved id and changes nothing.
    static void registerStoreTheme(const ThemeSpec& spec);
    static void removeStoreTheme(const QString& id);
    static std::vector<ThemeSpec> storeThemes();
    // Reserved ids are dropped silently; a repeated id replaces the earlier one in its place.
    static void replaceCustomThemes(const std::vector<ThemeSpec>& themes);
    static void removeCustom(const QString& id);

    // The selected theme as registered, and the theme after the OLED tuning.
    static const ThemeSpec& base();
    static const ThemeSpec& active();
    static const OledTuning& oledTuning();

    // How many times the active theme has been recomputed (for change detection in tests).
    static int recomputeCount();

    static ThemeRegistryNotifier* notifier();

    // Back to the initial state: "orvane", neutral tuning, empty tables. For tests.
    static void resetForTesting();
};

} // namespace orvane
