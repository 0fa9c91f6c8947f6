#include "current_app_locale.h"

#include <QLocale>

#include <mutex>

namespace orvane {
namespace {

std::mutex sourcesMutex;

AppLocaleSources& installedSources() {
    static AppLocaleSources sources;
    return sources;
}

std::optional<AppLocale> overrideLocale(const AppLocaleSources& sources) {
    if (!sources.languageOverride) return std::nullopt;
    QString value;
    try {
        value = sources.languageOverride();
    } catch (...) {
        return std::nullopt;
    }
    if (value == QLatin1String("system")) return std::nullopt;
    return supportedLocaleNamed(value);
}

} // namespace

void setAppLocaleSources(AppLocaleSources sources) {
    const std::lock_guard lock(sourcesMutex);
    installedSources() = std::move(sources);
}

AppLocale systemAppLocale() {
    const QLocale system = QLocale::system();
    AppLocale locale = AppLocale::fromName(system.name());
    const QLocale languageOnly(system.language());
    if (system.script() != languageOnly.script() && system.script() != QLocale::AnyScript)
        locale.script = QLocale::scriptToCode(system.script());
    return locale;
}

AppLocale currentAppLocale(const AppLocaleSources& sources) {
    if (const auto chosen = overrideLocale(sources)) return *chosen;
    AppLocale device;
    try {
        device = sources.deviceLocale ? sources.deviceLocale() : systemAppLocale();
    } catch (...) {
        device = systemAppLocale();
    }
    return resolveSupportedLocale(device);
}

AppLocale currentAppLocale() {
    AppLocaleSources sources;
    {
        const std::lock_guard lock(sourcesMutex);
        sources = installedSources();
    }
    return currentAppLocale(sources);
}

AppLocalizations currentAppLocalizations(const AppLocaleSources& sources) {
    try {
        return lookupAppLocalizations(currentAppLocale(sources));
    } catch (...) {
        return lookupAppLocalizations(AppLocale{QStringLiteral("en"), {}, {}});
    }
}

AppLocalizations currentAppLocalizations() {
    AppLocaleSources sources;
    {
        const std::lock_guard lock(sourcesMutex);
        sources = installedSources();
    }
    return currentAppLocalizations(sources);
}

} // namespace orvane
