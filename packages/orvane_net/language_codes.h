#pragma once
// Language code tables and the language options offered by the language settings.
// The matching functions (normalizeLanguage, toIso3Language, languageMatchesPreferred)
// are declared in language_matching.h and included here for convenience.
#include <QString>
#include <vector>

#include "orvane_net/language_matching.h"

namespace orvane {

// One offered language: ISO 639-2/T code and the label shown for it.
struct LanguageOption {
    QString code;
    QString label;
};

// The shared, read-only language options, in offer order (56 entries).
// Built once on first use; safe to read from any thread afterwards.
const std::vector<LanguageOption>& supportedLanguageOptions();

// Bibliographic ISO 639-2/B code -> terminology code ("ger" -> "deu"); empty when unknown.
QString bibliographicToTerminology(const QString& code);
// ISO 639-1 code -> ISO 639-2/T code ("de" -> "deu"); empty when unknown.
QString twoLetterToIso3(const QString& code);
// ISO 639-2/T code -> ISO 639-1 code ("deu" -> "de"); empty when unknown.
QString iso3ToTwoLetter(const QString& iso3);
// English name of an ISO 639-2/T code from the English-name catalogue; empty when unknown.
QString englishLanguageName(const QString& iso3);
// Native name of an interface language by tag ("en", "en-GB", "zh-Hant"); empty when unknown.
QString interfaceLanguageName(const QString& tag);
// The interface locales of the message catalogue, in catalogue order.
const std::vector<QString>& interfaceLocales();

} // namespace orvane
