#pragma once
// The locale chosen outside an interface context: the user's language override when it names a
// supported locale, else the device locale matched to a supported one.
#include "app_locale.h"
#include "app_localizations.h"

#include <functional>

namespace orvane {

struct AppLocaleSources {
    // Reads the language override preference ("pref_language_override", "system" when unset).
    // Empty or throwing means no override (for example before the preferences exist).
    std::function<QString()> languageOverride;
    // The device's primary locale; the system locale when empty.
    std::function<AppLocale()> deviceLocale;
};

// The sources the process reads; the start-up wiring installs the preference reader.
void setAppLocaleSources(AppLocaleSources sources);

// The system locale as language, region and, when it differs from the language's usual one,
// script (so Traditional Chinese keeps "Hant").
AppLocale systemAppLocale();

AppLocale currentAppLocale(const AppLocaleSources& sources);
AppLocale currentAppLocale();

// lookupAppLocalizations(currentAppLocale()), English when that fails; never fails. Builds a new
// catalogue at every call, so a changed preference applies at the next one.
AppLocalizations currentAppLocalizations(const AppLocaleSources& sources);
AppLocalizations currentAppLocalizations();

} // namespace orvane
