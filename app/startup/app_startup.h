#pragma once
// The start-up sequence of the application library, from a cold start to the first frame of
// the root scene: HTTP set-up, the design system, the layout and performance overrides, the
// capability probes, the image cache limits, the services (configureDependencies), crash
// capture and the lifecycle observers, the wiring the libraries wait for (theme, glass tier,
// font, the settings for QML, the artwork log), then the root scene. Work not needed for the
// first frame runs after it, one guarded step at a time.
#include "app/di/configure_dependencies.h"
#include "app/preference_constants/preference_constants.h"
#include "app/startup/capability_probes.h"
#include "app/startup/lifecycle_observers.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

class QQuickView;

namespace orvane {

class BinaryMessenger;
class ServiceLocator;
class UserPreferences;

struct ImageCacheLimits {
    int maxImages = 0;
    std::int64_t maxBytes = 0;
};
// 600 images (500 on a TV) and 256 MiB (96 MiB on a TV, 32 MiB on the reduced tier).
ImageCacheLimits imageCacheLimitsFor(bool tv, DevicePerformanceTier tier);
// Applies the limits to the process's decoded-image cache.
void configureImageCache(const ImageCacheLimits& limits);
const ImageCacheLimits& configuredImageCacheLimits();

struct StartupEnvironment {
    ServiceLocator* locator = nullptr;   // nullptr: the process-wide locator
    BinaryMessenger* messenger = nullptr; // nullptr: the process messenger
    Clock* clock = nullptr;              // nullptr: the default clock
    QString capabilityCacheDirectory;    // empty: the default cache folder
    DependencyOptions dependencies;
    QUrl rootScene = QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/Main.qml"));
    ImageCacheMaintenance imageCache = ImageCacheMaintenance::diskCache();
    QString imageCacheRoot;              // empty: $XDG_CACHE_HOME/orvane
    // Runs once the services are registered, just before the root scene loads (the composition
    // root wires the screens to the services here).
    std::function<void(ServiceLocator&)> beforeRootScene;
};

// The artwork timings write to the server log ("artwork") while diagnostic logging is on.
void followDiagnosticLogging(UserPreferences& preferences);

// The desktop scroll-wheel multiplier: "pref_desktop_scroll_sensitivity" / 100, followed while
// the preference changes (a quotient not above zero is ignored). Only in the desktop layout;
// elsewhere it stays 1.
class ScrollSensitivity {
public:
    static double multiplier();
    static void setMultiplier(double multiplier);
};
void bindScrollSensitivity(UserPreferences& preferences);

// Runs the sequence and loads the root scene into `window`. Throws when a step that does not
// guard itself fails (the root scene is then not loaded).
QCoro::Task<void> runStartup(QQuickView& window, StartupEnvironment environment);

// The services started after the first frame, each in its own guard.
QCoro::Task<void> initDeferredStartupServices(ServiceLocator& locator);

} // namespace orvane
