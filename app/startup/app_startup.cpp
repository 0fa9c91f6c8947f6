#include "app/startup/app_startup.h"

#include "app/l10n/app_localizations_qml.h"
#include "app/l10n/current_app_locale.h"
#include "app/ui/components/component_kit.h"
#include "app/ui/widgets/media_bar/media_bar_qml.h"
#include "app/ui/components/decoded_image_cache.h"
#include "app/ui/components/image_cache_manager.h"

#include "app/di/service_locator.h"
#include "app/preference/preferences_bridge.h"
#include "app/preference/user_preferences.h"
#include "app/startup/crash_capture.h"
#include "app/startup/focus_wiring.h"
#include "app/startup/platform_detection.h"
#include "app/startup/qml_network_access.h"
#include "app/startup/theme_wiring.h"
#include "app/router/system_ui.h"
#include "app/util/artwork_timings.h"
#include "orvane_net/http_overrides_io.h"

#include <orvane_design/design_fonts.h>
#include <orvane_design/glass_quality_monitor.h>
#include <server_core/diagnostics/server_log.h>

#include <QFont>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>

namespace orvane {
namespace {

ImageCacheLimits g_limits;

ServerLogLevel serverLevel(ArtworkLogLevel level)
{
    switch (level) {
    case ArtworkLogLevel::debug: return ServerLogLevel::debug;
    case ArtworkLogLevel::info: return ServerLogLevel::info;
    case ArtworkLogLevel::warning: return ServerLogLevel::warning;
    case ArtworkLogLevel::error: return ServerLogLevel::error;
    }
    return ServerLogLevel::debug;
}

double g_scrollMultiplier = 1.0;

} // namespace

// The message catalogue follows the language preference: services read it through
// currentAppLocalizations(), QML through the L10n singleton, which swaps its catalogue when
// the preference changes.
void wireLocalizations(QQuickView& window, UserPreferences& preferences)
{
    setAppLocaleSources({[&preferences] { return preferences.get(UserPreferences::languageOverride()); }, {}});
    auto* l10n = new AppLocalizationsQml(currentAppLocalizations(), &window);
    registerAppLocalizationsQml(l10n);
    preferences.addListener([l10n] {
        AppLocalizations next = currentAppLocalizations();
        if (next.localeName() != l10n->localeName())
            l10n->setCatalogue(std::move(next));
    });
}

void followDiagnosticLogging(UserPreferences& preferences)
{
    auto sync = [&preferences] {
        const bool on = preferences.get(UserPreferences::diagnosticLoggingEnabled());
        if (on == ArtworkTimings::isLogging())
            return;
        if (on)
            ArtworkTimings::setLogSink([](ArtworkLogLevel level, const QString& message, const std::optional<QString>& error) {
                ServerLog::emitLine(QStringLiteral("artwork"), serverLevel(level), message, error);
            });
        else
            ArtworkTimings::clearLogSink();
    };
    sync();
    preferences.addListener(sync);
}

double ScrollSensitivity::multiplier()
{
    return g_scrollMultiplier;
}

void ScrollSensitivity::setMultiplier(double multiplier)
{
    g_scrollMultiplier = multiplier;
}

void bindScrollSensitivity(UserPreferences& preferences)
{
    if (!PlatformDetection::useDesktopUi())
        return;
    auto apply = [&preferences] {
        const double quotient = static_cast<double>(preferences.get(UserPreferences::desktopScrollSensitivity())) / 100.0;
        if (quotient > 0)
            ScrollSensitivity::setMultiplier(quotient);
    };
    apply();
    preferences.addListener(apply);
}

namespace {

// The glass tier follows the setting and what the window's renderer can draw.
void wireGlass(QQuickView& window, UserPreferences& preferences, Clock& clock)
{
    auto* monitor = new GlassQualityMonitor(clock, GlassQuality::standard, &window);
    monitor->attach(&window);
    GlassCapability::setRendererCap([monitor](GlassTier tier) { return monitor->effectiveTier(tier); });
    QObject::connect(monitor, &QObject::destroyed, [] { GlassCapability::setRendererCap({}); });
    auto apply = [&preferences] {
        GlassCapability::apply(preferences.get(UserPreferences::glassQuality()), PlatformDetection::isTV(),
                               PlatformDetection::osMajor());
    };
    apply();
    preferences.addListener(apply);
    QObject::connect(monitor, &GlassQualityMonitor::tierCapChanged, &window, apply);
    QObject::connect(monitor, &GlassQualityMonitor::qualityChanged, &window,
                     [](GlassQuality quality) { GlassSettings::setPackageQuality(quality); });
}

void runAfterFirstFrame(QQuickView& window, std::function<void()> task)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, task] {
        QObject::disconnect(*connection);
        task();
    });
}

} // namespace

ImageCacheLimits imageCacheLimitsFor(bool tv, DevicePerformanceTier tier)
{
    ImageCacheLimits limits;
    limits.maxImages = tv ? 500 : 600;
    if (tier == DevicePerformanceTier::reduced)
        limits.maxBytes = 33554432;
    else
        limits.maxBytes = tv ? 100663296 : 268435456;
    return limits;
}

void configureImageCache(const ImageCacheLimits& limits)
{
    g_limits = limits;
    QPixmapCache::setCacheLimit(static_cast<int>(limits.maxBytes / 1024));
    DecodedImageCache::instance().setLimits(limits.maxImages, limits.maxBytes);
}

const ImageCacheLimits& configuredImageCacheLimits()
{
    return g_limits;
}

QCoro::Task<void> initDeferredStartupServices(ServiceLocator& locator)
{
    // The audio service, the audio capabilities (no work here), download notifications,
    // background transfers, Seerr notifications and push messaging (not here): their
    // subsystems register the services; each step's look-up failure stays its own.
    (void)locator;
    co_return;
}

QCoro::Task<void> runStartup(QQuickView& window, StartupEnvironment env)
{
    ServiceLocator& locator = env.locator ? *env.locator : ServiceLocator::instance();
    Clock& clock = env.clock ? *env.clock : defaultClock();

    configureHttpOverrides();
    startDesignSystem();

    const QString preferencesFile = env.dependencies.preferencesFile;
    co_await applyInterfaceLayoutOverride(preferencesFile);
    co_await readPerformanceModeOverride(preferencesFile);
    CapabilityCache cache(env.capabilityCacheDirectory);
    seedCapabilitiesFromCache(cache);
    // Coroutine arguments are passed as named values (GCC 12 destroys a braced temporary twice).
    const EngineCapabilityQuery query{env.messenger, &cache, operatingSystemBuildMark()};
    co_await detectAndSetEngineCapabilities(query);
    configureImageCache(imageCacheLimitsFor(PlatformDetection::isTV(), PlatformDetection::resolvedTier()));
    configureImageDiskCache(PlatformDetection::resolvedTier(), env.imageCacheRoot);

    co_await configureDependencies(locator, env.dependencies);

    auto* crashes = new CrashCapture(locator, clock, {}, &window);
    crashes->watchQmlEngine(*window.engine());
    crashes->installTerminateHandler();

    UserPreferences& preferences = locator.get<UserPreferences>();
    bindScrollSensitivity(preferences);
    auto* lifecycle = new AppLifecycle(&window);
    lifecycle->addObserver(std::make_unique<PreferenceWriteFlushObserver>(preferences));
    lifecycle->addObserver(std::make_unique<ImageCacheSweepObserver>(preferences, env.imageCache));
    lifecycle->addObserver(std::make_unique<CapabilityRefreshObserver>(clock));
    lifecycle->addObserver(std::make_unique<AutoDownloadResumeObserver>(locator));
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        lifecycle->follow(*app);

    // The wiring the design system and the settings screens wait for.
    auto themePreferences = std::make_shared<UserThemePreferences>(preferences);
    auto controller = AppThemeController::fromPreferences(*themePreferences, &window);
    AppThemeScope::install(controller.release());
    preferences.addListener([themePreferences] {
        if (auto* current = AppThemeScope::current())
            current->refreshFromPreferences(*themePreferences);
    });
    wireGlass(window, preferences, clock);
    wireFocusNavigation(window, preferences, clock);
    const QString family = DesignFonts::defaultFamily();
    if (!family.isEmpty()) {
        QFont font = QGuiApplication::font();
        font.setFamily(family);
        QGuiApplication::setFont(font);
    }
    auto* bridge = new PreferencesBridge(preferences, &window);
    qmlRegisterSingletonInstance("Orvane.App", 1, 0, "Preferences", bridge);
    wireLocalizations(window, preferences);
    followDiagnosticLogging(preferences);

    ImageCacheMaintenance imageCache = env.imageCache;
    runAfterFirstFrame(window, [&locator, &preferences, imageCache] {
        sweepImageCache(preferences, imageCache);
        initDeferredStartupServices(locator);
    });

    installComponentKit(*window.engine());
    installMediaBar(*window.engine());
    installQmlNetworkAccess(*window.engine());
    if (env.beforeRootScene)
        env.beforeRootScene(locator);
    window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    window.setSource(env.rootScene);
    if (window.status() != QQuickView::Ready || !window.rootObject()) {
        QStringList errors;
        for (const QQmlError& error : window.errors())
            errors.append(error.toString());
        throw std::runtime_error(("The root scene did not load: " + errors.join(QLatin1Char('\n'))).toStdString());
    }
}

} // namespace orvane
