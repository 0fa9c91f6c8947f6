#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvane {
namespace {

AppLocale L(const char* name) { return AppLocale::fromName(QString::fromLatin1(name)); }

TEST(AppLocaleTest, SupportedLocalesInOrder) {
    const auto& locales = supportedAppLocales();
    ASSERT_EQ(locales.size(), 68u);
    EXPECT_EQ(locales.front().name(), "af");
    EXPECT_EQ(locales[12].name(), "en_GB");
    EXPECT_EQ(locales.back().name(), "zh_Hant");
    EXPECT_EQ(locales.back().script, "Hant");
    EXPECT_TRUE(locales.back().region.isEmpty());
    EXPECT_EQ(L("es-419").region, "419");
    EXPECT_EQ(L("zh_Hant_TW").name(QLatin1Char('-')), "zh-Hant-TW");
}

TEST(AppLocaleTest, CanonicalFormReplacesDeprecatedSubtags) {
    const struct { const char* in; const char* out; } cases[] = {
        {"iw_IL", "he_IL"}, {"in_ID", "id_ID"}, {"mo", "ro"}, {"ji", "yi"}, {"jw", "jv"},
        {"my_BU", "my_MM"}, {"de_DD", "de_DE"}, {"fr_FX", "fr_FR"}, {"pt_TP", "pt_TL"},
        {"ar_YD", "ar_YE"}, {"fr_ZR", "fr_CD"}, {"zh_Hant_TW", "zh_Hant_TW"}, {"en_US", "en_US"},
    };
    for (const auto& c : cases) EXPECT_EQ(L(c.in).canonical().name(), c.out) << c.in;
}

TEST(AppLocaleTest, LookupPicksTheCatalogueClass) {
    const struct { const char* locale; const char* catalogue; } cases[] = {
        {"zh_Hant_TW", "zh_Hant"}, {"zh_Hant_HK", "zh_Hant"}, {"zh_Hant", "zh_Hant"},
        {"zh_Hans_CN", "zh"},      {"zh_TW", "zh"},           {"en_GB", "en_GB"},
        {"en_UK", "en"},           {"en_AU", "en"},           {"en_US", "en"},
        {"es_MX", "es_MX"},        {"es_419", "es_419"},      {"es_AR", "es_AR"},
        {"es_DO", "es_DO"},        {"es_CO", "es"},           {"pt_BR", "pt_BR"},
        {"pt_PT", "pt_PT"},        {"pt_AO", "pt"},           {"yue_HK", "yue_HK"},
        {"yue_CN", "yue_CN"},      {"yue", "yue"},            {"iw_IL", "he"},
        {"in", "id"},              {"mo_MD", "ro"},           {"de_DE", "de"},
    };
    for (const auto& c : cases) EXPECT_EQ(lookupAppLocalizations(L(c.locale)).localeName(), c.catalogue) << c.locale;
}

TEST(AppLocaleTest, LookupRefusesUnsupportedLanguages) {
    for (const char* locale : {"nn", "no_NO", "fil_PH", "xx", "C"}) {
        try {
            lookupAppLocalizations(L(locale));
            ADD_FAILURE() << locale << " was accepted";
        } catch (const UnsupportedLocaleError& error) {
            EXPECT_NE(std::string(error.what()).find(locale), std::string::npos) << error.what();
        }
    }
}

TEST(AppLocaleTest, DelegateLooksOnlyAtTheLanguage) {
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(L("en_ZZ")));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(L("iw")));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(L("zh_Cyrl")));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(L("nn")));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

TEST(AppLocaleTest, DeviceLocaleMatchesTheFirstSupportedHit) {
    const struct { const char* device; const char* resolved; } cases[] = {
        {"en_US", "en"},      {"en_GB", "en_GB"},     {"en_AU", "en"},    {"zh_Hant_TW", "zh_Hant"},
        {"zh_TW", "zh"},      {"zh_HK", "zh"},        {"yue_HK", "yue_HK"}, {"es_US", "es"},
        {"es_CO", "es"},      {"es_419", "es_419"},   {"pt_AO", "pt"},    {"pt_BR", "pt_BR"},
        {"iw_IL", "he"},      {"in_ID", "id"},        {"no_NO", "en"},    {"fil_PH", "en"},
        {"sr_Latn_RS", "sr"}, {"de", "de"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolveSupportedLocale(L(c.device)).name(), c.resolved) << c.device;
}

AppLocaleSources sources(std::function<QString()> override, const char* device) {
    return {std::move(override), [device] { return L(device); }};
}

TEST(AppLocaleTest, OverrideNamesASupportedLocaleExactly) {
    const struct { const char* value; const char* resolved; } cases[] = {
        {"pt-BR", "pt_BR"}, {"pt_BR", "pt_BR"}, {"zh-Hant", "zh_Hant"}, {"es-419", "es_419"},
        {"de", "de"},       {"PT-br", "fr"},    {"system", "fr"},       {"", "fr"},
        {"klingon", "fr"},  {"en-US", "fr"},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(currentAppLocale(sources([value] { return value; }, "fr_CA")).name(), c.resolved) << c.value;
    }
}

TEST(AppLocaleTest, UnreadablePreferencesMeanNoOverride) {
    const auto throwing = [] () -> QString { throw std::runtime_error("preferences not registered"); };
    EXPECT_EQ(currentAppLocale(sources(throwing, "en_GB")).name(), "en_GB");
    EXPECT_EQ(currentAppLocale(sources({}, "iw_IL")).name(), "he");
}

TEST(AppLocaleTest, CurrentCatalogueNeverFails) {
    const auto pt = [] { return QStringLiteral("pt-BR"); };
    EXPECT_EQ(currentAppLocalizations(sources(pt, "en_US")).localeName(), "pt_BR");
    EXPECT_EQ(currentAppLocalizations(sources({}, "xx_YY")).localeName(), "en");
    AppLocaleSources broken{{}, []() -> AppLocale { throw std::runtime_error("no device locale"); }};
    EXPECT_FALSE(currentAppLocalizations(broken).localeName().isEmpty());
}

TEST(AppLocaleTest, InstalledSourcesAreReadAtEveryCall) {
    QString value = QStringLiteral("en-GB");
    setAppLocaleSources(sources([&value] { return value; }, "de_AT"));
    EXPECT_EQ(currentAppLocalizations().localeName(), "en_GB");
    value = QStringLiteral("system");
    EXPECT_EQ(currentAppLocalizations().localeName(), "de");
    setAppLocaleSources({});
}

} // namespace
} // namespace orvane
