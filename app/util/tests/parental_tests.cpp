#include "app/util/parental_rating_severity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;

TEST(ParentalSeverity, Table)
{
    struct Case {
        const char* text;
        int severity;
    };
    const Case cases[] = {
        {"pg-13", 40}, {"  PG-13 ", 40}, {"PG-13", 40}, {"", 999}, {"   ", 999}, {"NOT RATED", 999},
        {"TV-Y7 FV", 20}, {"TV-Y (US)", 10}, {"R (Restricted)", 50}, {"Rated R", 500}, {"DE-16", 52},
        {"FSK 16", 52}, {"16", 40}, {"12+", 32}, {"6+", 15}, {"21", 62}, {"99999999999999999999", 500},
        {"TV-MA-LV", 50}, {"NC-17", 60}, {"007", 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parentalRatingSeverity(QString::fromUtf8(c.text)), c.severity) << c.text;
}

TEST(ParentalFilter, BlocksByCapAndLiteralTexts)
{
    const auto filter = ParentalFilter::fromRatings({"PG-13", "R"});
    EXPECT_EQ(filter.severityCap(), 40);
    for (const char* blocked : {"PG-13", "R", "TV-14", "TV-MA", "NC-17"})
        EXPECT_TRUE(filter.isBlockedRating(QString(blocked))) << blocked;
    for (const char* allowed : {"PG", "NR", "", "Rated R"})
        EXPECT_FALSE(filter.isBlockedRating(QString(allowed))) << allowed;
    EXPECT_FALSE(filter.isBlockedRating(std::nullopt));

    const auto nr = ParentalFilter::fromCsv("NR");
    EXPECT_FALSE(nr.severityCap());
    EXPECT_TRUE(nr.isBlockedRating(QString("nr")));
    EXPECT_FALSE(nr.isBlockedRating(QString("UNRATED")));
    EXPECT_FALSE(nr.isBlockedRating(QString("NC-17")));

}

TEST(ParentalFilter, EqualityAndRawItems)
{
    const auto a = ParentalFilter::fromCsv("R, PG-13");
    const auto b = ParentalFilter::fromCsv(" pg-13 ,r");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(ParentalFilter::fromCsv(" , ,, "), ParentalFilter::empty());
    EXPECT_TRUE(ParentalFilter::fromCsv(" , ,, ").blockedRatings().isEmpty());

    EXPECT_FALSE(a.isBlockedRaw(Json{{"Name", "x"}}));
    EXPECT_FALSE(a.isBlockedRaw(Json{{"OfficialRating", nullptr}}));
    EXPECT_TRUE(a.isBlockedRaw(Json{{"OfficialRating", "TV-MA"}}));
    EXPECT_TRUE(ParentalFilter::fromCsv("18").isBlockedRaw(Json{{"OfficialRating", 18}}));
}

TEST(ParentalFilter, RatingCap)
{
    const QString cap = "PG-13";
    EXPECT_TRUE(exceedsRatingCap(QString("R"), cap));
    EXPECT_FALSE(exceedsRatingCap(QString("PG"), cap));
    EXPECT_FALSE(exceedsRatingCap(QString("PG-13"), cap));
    EXPECT_TRUE(exceedsRatingCap(std::nullopt, cap));
    EXPECT_FALSE(exceedsRatingCap(QString("NC-17"), std::nullopt));
    EXPECT_FALSE(exceedsRatingCap(QString("NC-17"), QString("NR")));
}
