#pragma once
// Scenes whose QML reads texts from Orvane.L10n: the English catalogue, installed once per process.
#include "app/l10n/app_localizations_qml.h"

namespace orvane::testing {

inline void registerL10nOnce()
{
    static auto* l10n = [] {
        auto* instance = new AppLocalizationsQml(lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en"))));
        registerAppLocalizationsQml(instance);
        return instance;
    }();
    (void)l10n;
}

} // namespace orvane::testing
