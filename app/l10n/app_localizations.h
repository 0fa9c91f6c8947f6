#pragma once
// AppLocalizations: the message catalogue of one locale. Every user-visible text is looked up by
// its key: a plain key gives its text, a message fills its placeholders {1}, {2}, ... with the
// arguments in order and picks plural forms by the CLDR rules of the catalogue's locale. A
// locale with a region or script inherits every key it does not override from its language,
// and every key without a translation gives the English text.
#include "app_locale.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace orvane {

struct MessageEntry;
class MessageTable;

class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const QString& locale);
};

class AppLocalizations {
public:
    // The canonical name of the catalogue's locale ("en", "en_GB", "es_419", "zh_Hant").
    const QString& localeName() const { return localeName_; }

    bool contains(QStringView key) const;
    // The text of a plain key. A message key gives its text with empty arguments; an unknown key
    // gives the key itself (and a warning).
    QString tr(QStringView key) const;
    // The text of a message with its arguments in order: integers, texts or any value shown by
    // its text form. A plain key gives its text and ignores the arguments.
    QString message(QStringView key, const QVariantList& args) const;
    // A plural message: `count` is the argument its plural form selects on, `others` the
    // remaining arguments in order.
    QString plural(QStringView key, qint64 count, const QVariantList& others = {}) const;

    // Messages handed around as functions of their one integer argument.
    std::function<QString(qint64)> episodeCount() const;
    std::function<QString(qint64)> seasonNumber() const;
    std::function<QString(qint64)> smartDownloadsKeepReadySubtitle() const;

private:
    friend AppLocalizations lookupAppLocalizations(const AppLocale& locale);
    AppLocalizations(QString localeName, std::vector<const MessageTable*> tables);
    const MessageEntry* find(QStringView key, const MessageTable** from = nullptr) const;

    QString localeName_;
    std::vector<const MessageTable*> tables_; // most specific first, English last
};

// The catalogue for a locale: zh with script Hant -> zh_Hant; en_GB, es_419, es_AR, es_DO,
// es_MX, pt_BR, pt_PT, yue_CN, yue_HK by language and region; otherwise the language alone.
// Throws UnsupportedLocaleError for a language outside the catalogue.
AppLocalizations lookupAppLocalizations(const AppLocale& locale);

// Plugs the catalogue into the interface's localisation scope.
struct AppLocalizationsDelegate {
    // True when the canonical language is supported; region and script are not looked at.
    static bool isSupported(const AppLocale& locale) { return isSupportedAppLanguage(locale); }
    static AppLocalizations load(const AppLocale& locale) { return lookupAppLocalizations(locale); }
    static bool shouldReload() { return false; }
};

} // namespace orvane
