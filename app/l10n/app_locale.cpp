#include "app_locale.h"

#include <QHash>

namespace orvane {
namespace {

const QHash<QString, QString>& deprecatedLanguages() {
    static const QHash<QString, QString> map{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
        // Withdrawn three-letter codes all name languages the catalogue does not carry, so
        // replacing them would change no lookup.
    };
    return map;
}

const QHash<QString, QString>& deprecatedRegions() {
    static const QHash<QString, QString> map{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return map;
}

bool allLetters(const QString& s) {
    for (QChar c : s)
        if (!c.isLetter()) return false;
    return true;
}

bool allDigits(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

} // namespace

AppLocale AppLocale::fromName(const QString& name) {
    AppLocale locale;
    const QStringList parts = QString(name).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
    if (parts.isEmpty()) return locale;
    locale.language = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.size() == 4 && allLetters(part) && locale.script.isEmpty() && locale.region.isEmpty())
            locale.script = part;
        else if ((part.size() == 2 && allLetters(part)) || (part.size() == 3 && allDigits(part)))
            locale.region = part;
    }
    return locale;
}

AppLocale AppLocale::canonical() const {
    AppLocale out = *this;
    out.language = deprecatedLanguages().value(language, language);
    out.region = deprecatedRegions().value(region, region);
    return out;
}

QString AppLocale::name(QChar separator) const {
    QString out = language;
    if (!script.isEmpty()) out += separator + script;
    if (!region.isEmpty()) out += separator + region;
    return out;
}

bool AppLocale::sameAs(const AppLocale& other) const {
    return canonical() == other.canonical();
}

const std::vector<AppLocale>& supportedAppLocales() {
    static const std::vector<AppLocale> locales = [] {
        std::vector<AppLocale> out;
        for (const char* tag :
             {"af", "ar", "be", "bg", "bn", "ca", "cs", "cy", "da", "de", "el", "en", "en_GB", "eo", "es",
              "es_419", "es_AR", "es_DO", "es_MX", "et", "fa", "fi", "fr", "gl", "he", "hi", "hr", "hu", "id",
              "it", "ja", "kk", "kn", "ko", "lt", "lv", "mk", "ml", "mn", "nb", "nl", "pa", "pl", "pt", "pt_BR",
              "pt_PT", "ro", "ru", "si", "sk", "sl", "sq", "sr", "sv", "sw", "ta", "te", "th", "tl", "tr", "ug",
              "uk", "vi", "yue", "yue_CN", "yue_HK", "zh", "zh_Hant"})
            out.push_back(AppLocale::fromName(QString::fromLatin1(tag)));
        return out;
    }();
    return locales;
}

bool isSupportedAppLanguage(const AppLocale& locale) {
    const QString language = locale.canonical().language;
    for (const AppLocale& supported : supportedAppLocales())
        if (supported.language == language) return true;
    return false;
}

std::optional<AppLocale> supportedLocaleNamed(const QString& value) {
    for (const AppLocale& supported : supportedAppLocales())
        if (supported.name(QLatin1Char('-')) == value || supported.name(QLatin1Char('_')) == value)
            return supported;
    return std::nullopt;
}

AppLocale resolveSupportedLocale(const AppLocale& device) {
    const AppLocale wanted = device.canonical();
    const auto& supported = supportedAppLocales();
    for (const AppLocale& s : supported)
        if (s.sameAs(wanted)) return s;
    if (!wanted.script.isEmpty())
        for (const AppLocale& s : supported)
            if (s.language == wanted.language && s.script == wanted.script) return s;
    if (!wanted.region.isEmpty())
        for (const AppLocale& s : supported)
            if (s.language == wanted.language && s.region == wanted.region) return s;
    for (const AppLocale& s : supported)
        if (s.language == wanted.language) return s;
    return AppLocale{QStringLiteral("en"), {}, {}};
}

} // namespace orvane
