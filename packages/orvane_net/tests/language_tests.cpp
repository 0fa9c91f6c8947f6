#include "orvane_net/language_codes.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
bool matches(const QString& stream, const QString& pref)
{
    const auto norm = normalizeLanguage(pref);
    return languageMatchesPreferred(stream, norm, toIso3Language(norm));
}
} // namespace

TEST(LanguageMatching, NormalizeKeepsPrimarySubtag)
{
    EXPECT_EQ(normalizeLanguage("en-US"), "en");
    EXPECT_EQ(normalizeLanguage("zh-Hant"), "zh");
    EXPECT_EQ(normalizeLanguage("  pt_BR  "), "pt");
    EXPECT_EQ(normalizeLanguage(QString()), "");
    EXPECT_EQ(normalizeLanguage("   "), "");
}

TEST(LanguageMatching, ToIso3UsesTheTableForTheCodeLength)
{
    EXPECT_EQ(toIso3Language("de"), "deu");
    EXPECT_EQ(toIso3Language("ger"), "deu");
    EXPECT_EQ(toIso3Language("deu"), "deu");
    EXPECT_EQ(toIso3Language("EN"), "EN");
    EXPECT_EQ(toIso3Language(""), "");
    EXPECT_EQ(toIso3Language("bh"), "bih");
    EXPECT_EQ(toIso3Language("iw"), "iw");
}

TEST(LanguageMatching, MatchTable)
{
    struct Case {
        const char* stream;
        const char* pref;
        bool expected;
    };
    const Case cases[] = {
        {"en-US", "eng", true}, {"EN", "eng", true}, {"eng", "eng", true}, {" en ", "eng", true},
        {"en_GB", "eng", true}, {"en", "eng", true}, {"ger", "deu", true}, {"deu", "deu", true},
        {"de", "deu", true}, {"de-AT", "deu", true}, {"fre", "fra", true}, {"fr", "fra", true},
        {"chi", "zho", true}, {"zh-Hans", "zho", true}, {"English", "eng", false},
        {"", "eng", false}, {"   ", "eng", false}, {"eng", "", false}, {"und", "und", true},
        {"und", "eng", false}, {"yue", "zho", false}, {"zh", "yue", false}, {"iw", "heb", false},
        {"in", "ind", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.stream, c.pref), c.expected) << c.stream << " vs " << c.pref;
    EXPECT_FALSE(languageMatchesPreferred(QString(), "eng", "eng"));
}

TEST(LanguageCodes, OptionsFollowTheCatalogueAndInterfaceLocales)
{
    const auto& options = supportedLanguageOptions();
    ASSERT_EQ(options.size(), 56u);
    const char* expectedOrder[] = {
        "ara", "dan", "deu", "eng", "fin", "fra", "hin", "ita", "jpn", "kor", "nld", "pol",
        "por", "rus", "spa", "swe", "tha", "tur", "zho", "afr", "bel", "ben", "bul", "cat",
        "ces", "cym", "ell", "est", "fas", "glg", "heb", "hrv", "hun", "ind", "kan", "kaz",
        "lav", "lit", "mal", "mkd", "mon", "nob", "pan", "ron", "sin", "slk", "slv", "sqi",
        "srp", "swa", "tam", "tel", "tgl", "uig", "ukr", "vie"};
    for (size_t i = 0; i < options.size(); ++i)
        EXPECT_EQ(options[i].code, expectedOrder[i]) << i;
    auto labelOf = [&](const char* code) {
        for (const auto& o : options)
            if (o.code == code)
                return o.label;
        return QString();
    };
    EXPECT_EQ(labelOf("eng"), "English (US)");
    EXPECT_EQ(labelOf("nob"), QString::fromUtf8("Norsk Bokmål"));
    EXPECT_EQ(labelOf("zho"), QString::fromUtf8("中文"));
    EXPECT_TRUE(labelOf("epo").isEmpty());
    EXPECT_TRUE(labelOf("nor").isEmpty());
    EXPECT_TRUE(labelOf("yue").isEmpty());
}

TEST(LanguageCodes, TwoLetterTableIsInvertible)
{
    EXPECT_EQ(iso3ToTwoLetter("nob"), "nb");
    EXPECT_EQ(iso3ToTwoLetter("nor"), "no");
    EXPECT_EQ(englishLanguageName("frc"), "French (Canada)");
    EXPECT_EQ(interfaceLocales().size(), 68u);
}
