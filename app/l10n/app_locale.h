#pragma once
// AppLocale: a locale as the catalogue sees it (language, optional script, optional region),
// the supported locales in their matching order, and the matching of a device locale.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvane {

struct AppLocale {
    QString language;
    QString script; // empty when absent; compared exactly
    QString region; // empty when absent

    // Parses "zh_Hant_TW", "en-GB", "es_419", "de". Parts are told apart by their shape:
    // four letters a script, two letters or three digits a region.
    static AppLocale fromName(const QString& name);

    // The canonical form: deprecated language and region subtags replaced by their current ones
    // ("iw" -> "he", "in" -> "id", "BU" -> "MM", ...). Script codes are left as they are.
    AppLocale canonical() const;

    // Language, script and region joined by `separator` ("en_GB", "zh_Hant", "es-419").
    QString name(QChar separator = QLatin1Char('_')) const;

    // Same canonical language, same script and same canonical region (absent parts equal only
    // to absent parts).
    bool sameAs(const AppLocale& other) const;
    bool operator==(const AppLocale& other) const = default;
};

// The 68 supported locales in matching order (the first hit wins).
const std::vector<AppLocale>& supportedAppLocales();

// True when the canonical language is one of the 58 languages of the catalogue.
bool isSupportedAppLanguage(const AppLocale& locale);

// The supported locale whose "-" or "_" joined tag equals `value` exactly (case matters).
std::optional<AppLocale> supportedLocaleNamed(const QString& value);

// Matches a device locale to a supported one: the exact locale, then same language and script,
// then same language and region, then same language; "en" when nothing matches.
AppLocale resolveSupportedLocale(const AppLocale& device);

} // namespace orvane
