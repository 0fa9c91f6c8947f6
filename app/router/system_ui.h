#pragma once
// Small process-wide services that screens use to adapt to the platform: the counted hold on the
// immersive system-UI mode, the interface idiom, whether surfaces use the glass look, the glass
// tier a quality mode gives, and the window's full-screen state.
#include "app/preference_constants/preference_constants.h"

#include <orvane_design/glass_settings.h>

#include <QObject>
#include <QString>

#include <functional>
#include <set>

namespace orvane {

class WindowManager;

class SystemUi {
public:
    enum class Mode { edgeToEdge, immersiveSticky };

    // The function that applies a mode (the platform's own; recorded in tests).
    static void setApply(std::function<void(Mode)> apply);
    static void hold(const void* holder);
    static void release(const void* holder);
    static bool immersive();
    static void resetForTesting();

private:
    static void sync();
};

enum class AppUiIdiom { material, iosMobile, macDesktop, tvosLeanback };
QString appUiIdiomText(AppUiIdiom idiom);

class AppUiIdiomResolver {
public:
    // Whether the TV layout is in use (read when an idiom is resolved).
    static void setTvLayout(std::function<bool()> isTv);
    static void setOverride(InterfaceStyle style);
    static AppUiIdiom resolve(InterfaceStyle style);
    static AppUiIdiom current();
    static InterfaceStyle style();
    static bool isApple();
    static bool appleTvStyle();
    static void resetForTesting();
};

class GlassCapability {
public:
    // `osMajor` is the operating system's major version; desktops below 26 get frost.
    static GlassTier resolve(GlassQualityMode mode, bool tvLayout, int osMajor);
    // Sets the tier (and with it the adaptive-quality flag: liquid and frost), capped by what
    // the window's renderer draws.
    static void apply(GlassQualityMode mode, bool tvLayout, int osMajor);
    // The renderer's cap on every tier `apply` sets (none: no cap).
    static void setRendererCap(std::function<GlassTier(GlassTier)> cap);
    static bool adaptiveQuality();
    // Glass look: a glass theme, or any idiom but material.
    static bool glassLookActive(bool glassTheme);
};

// The window's full-screen state. Failures of the window are ignored in setFullscreen.
class FullscreenHelper {
public:
    static void setWindow(WindowManager* window);
    static bool isFullscreen();
    static void setFullscreen(bool value);
    static void toggle();
};

} // namespace orvane
