#include "http1/language_code.h"
#include "http1/language_tag.h"

#include <gtest/gtest.h>

using namespace nimbra;

TEST(LanguageTag, Parsing)
{
    struct Case {
        std::optional<std::string> text;
        std::optional<LanguageTag> tag;
    };
    const Case cases[] = {
        {"en-US", LanguageTag{"eng", std::nullopt, "us"}},
        {"EN_us", LanguageTag{"eng", std::nullopt, "us"}},
        {" eng \n", LanguageTag{"eng", std::nullopt, std::nullopt}},
        {"zh-TW", LanguageTag{"zho", "hant", "tw"}},
        {"zh-CN", LanguageTag{"zho", "hans", "cn"}},
        {"zh-SG", LanguageTag{"zho", "hans", "sg"}},
        {"zh-Hant", LanguageTag{"zho", "hant", std::nullopt}},
        {"zh", LanguageTag{"zho", std::nullopt, std::nullopt}},
        {"zh-DE", LanguageTag{"zho", std::nullopt, "de"}},
        {"chi", LanguageTag{"zho", std::nullopt, std::nullopt}},
        {"chinese", LanguageTag{"zho", std::nullopt, std::nullopt}},
        {"German", LanguageTag{"deu", std::nullopt, std::nullopt}},
        {"pt_BR", LanguageTag{"por", std::nullopt, "br"}},
        {"es-419", LanguageTag{"spa", std::nullopt, "419"}},
        {"es-41a", LanguageTag{"spa", std::nullopt, std::nullopt}},
        {"sr-Latn-RS", LanguageTag{"srp", "latn", "rs"}},
        {"en-abcd-wxyz", LanguageTag{"eng", "abcd", std::nullopt}},
        {"nb", LanguageTag{"nob", std::nullopt, std::nullopt}},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-_-", std::nullopt},
        {"klingonese", std::nullopt},
        {"und", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageTag::parse(c.text), c.tag) << c.text.value_or("<none>");
}

TEST(LanguageTag, NormalisedCodes)
{
    EXPECT_EQ(normalizedAlpha3LanguageCode(" GER "), "deu");
    EXPECT_EQ(normalizedAlpha3LanguageCode("alb"), "sqi");
    EXPECT_EQ(normalizedAlpha3LanguageCode("iw"), "heb");
    EXPECT_EQ(normalizedAlpha3LanguageCode("fr-CA"), "fra");
    EXPECT_FALSE(normalizedAlpha3LanguageCode("und"));
    EXPECT_FALSE(normalizedAlpha3LanguageCode(""));
    EXPECT_FALSE(normalizedAlpha3LanguageCode(std::nullopt));
    EXPECT_FALSE(normalizedAlpha3LanguageCode("english"));
}

TEST(LanguageTag, MatchDistance)
{
    EXPECT_EQ(LanguageTag::matchDistance("zh-Hant", "zh-Hans", false), 6);
    EXPECT_FALSE(LanguageTag::matchDistance("zh-Hant", "zh-Hans", true));
    EXPECT_EQ(LanguageTag::matchDistance("en-US", "en-GB", false), 2);
    EXPECT_EQ(LanguageTag::matchDistance("en", "en-US", false), 1);
    EXPECT_EQ(LanguageTag::matchDistance("zh", "zh-TW", false), 4);
    EXPECT_FALSE(LanguageTag::matchDistance("en", "de", false));
    EXPECT_FALSE(LanguageTag::matchDistance(std::nullopt, "de", false));
}

TEST(LanguageTag, BestMatch)
{
    const std::vector<std::optional<std::string>> tracks{"en-GB", "en-US", "fr"};
    EXPECT_EQ(LanguageTag::bestMatch(tracks, {"en-US"}, false), 1u);
    EXPECT_EQ(LanguageTag::bestMatch(tracks, {"de", "fr"}, false), 2u);
    EXPECT_EQ(LanguageTag::bestMatch(tracks, {"fr", "en-US"}, false), 2u); // earlier preference wins
    EXPECT_FALSE(LanguageTag::bestMatch(tracks, {"ja"}, false));
    EXPECT_FALSE(LanguageTag::bestMatch(tracks, {}, false));
    const std::vector<std::optional<std::string>> twins{"en", "en"};
    EXPECT_EQ(LanguageTag::bestMatch(twins, {"eng"}, true), 0u);
    EXPECT_EQ(LanguageTag::bestMatch(twins, {"eng"}, true, [](std::size_t k) { return k == 1 ? -1 : 0; }), 1u);
    const std::vector<std::optional<std::string>> chinese{"zh-Hans", std::nullopt, "zh-TW"};
    EXPECT_EQ(LanguageTag::bestMatch(chinese, {"zh-Hant"}, true), 2u);
}
