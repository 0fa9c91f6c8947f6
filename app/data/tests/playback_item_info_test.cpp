// What the player and detail screens read from an item: chapters and their seek-bar marks, the
// segment-action setting, the dynamic-range label and the upcoming-episode line.
#include <gtest/gtest.h>

#include "app/data/models/upcoming_episode_info.h"
#include "app/data/utils/chapter_utils.h"
#include "app/data/utils/media_segment_actions.h"
#include "app/data/utils/video_range_label.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_locale.h"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

TEST(Chapters, TitlesStartsAndMarks)
{
    const Json item = Json::parse(R"({"Id":"i","Chapters":[
        {"Name":" Opening ","StartPositionTicks":0},
        {"Name":"","StartPositionTicks":600000000},
        {"StartPositionTicks":12345678},
        {"Name":"Dup","StartPositionTicks":600000000},
        {"Name":"Late","StartPositionTicks":"x"},
        {"Name":"End","StartPositionTicks":1200000000}]})");
    const AggregatedItem record = AggregatedItem::fromServer(item, QStringLiteral("s"));
    const auto chapters = chaptersForItem(&record, nullptr);
    ASSERT_EQ(chapters.size(), 6u);
    EXPECT_EQ(chapters[0]["title"], "Opening");
    EXPECT_EQ(chapters[1]["title"], "Chapter 2");
    EXPECT_EQ(chapters[2]["title"], "Chapter 3");
    EXPECT_EQ(chapters[2]["startMs"], 1234);
    EXPECT_EQ(chapters[4]["startMs"], 0);
    EXPECT_EQ(chapterStartsMs(chapters), (std::vector<std::int64_t>{0, 1234, 60000, 120000}));
    EXPECT_EQ(chapterMarkerPositions(chapters, 120000), (std::vector<std::int64_t>{1234, 60000}));
    EXPECT_TRUE(chapterMarkerPositions(chapters, 0).empty());

    const Json offline = Json::parse(R"({"Chapters":[{"Name":"A","StartPositionTicks":10000},"junk"]})");
    const auto fromOffline = chaptersForItem(nullptr, &offline);
    ASSERT_EQ(fromOffline.size(), 1u);
    EXPECT_EQ(fromOffline[0]["startMs"], 1);
    EXPECT_TRUE(chaptersForItem(nullptr, nullptr).empty());
}

TEST(MediaSegmentActions, ParseAndWriteBack)
{
    const auto actions = parseMediaSegmentActions(QStringLiteral("Intro:skip, outro : askToSkip,nocolon,recap:whatever,bogus:skip,:skip"));
    EXPECT_EQ(actions.at(MediaSegmentType::intro), MediaSegmentAction::skip);
    EXPECT_EQ(actions.at(MediaSegmentType::outro), MediaSegmentAction::askToSkip);
    EXPECT_EQ(actions.at(MediaSegmentType::recap), MediaSegmentAction::nothing);
    EXPECT_EQ(actions.at(MediaSegmentType::unknown), MediaSegmentAction::skip);
    EXPECT_EQ(serializeMediaSegmentActions(actions), QStringLiteral("intro:skip,recap:doNothing,outro:askToSkip"));
    EXPECT_TRUE(parseMediaSegmentActions(QString()).empty());
    EXPECT_EQ(serializeMediaSegmentActions({}), QString());
    EXPECT_EQ(withMediaSegmentAction(QStringLiteral("intro:askToSkip,outro:askToSkip"), MediaSegmentType::commercial,
                                     MediaSegmentAction::skip),
              QStringLiteral("intro:askToSkip,commercial:skip,outro:askToSkip"));
}

TEST(VideoRange, Labels)
{
    struct Case {
        const char* stream;
        const char* label;
    };
    const Case cases[] = {
        {R"({"VideoRangeType":"DOVIWithHDR10"})", "Dolby Vision"},
        {R"({"VideoRange":"hdr10_plus"})", "HDR10+"},
        {R"({"VideoRangeType":"  ","ExtendedVideoType":"Dolby Vision"})", "Dolby Vision"},
        {R"({"VideoRangeType":"HDR10"})", "HDR10"},
        {R"({"VideoRange":"hyper-log gamma"})", "HLG"},
        {R"({"VideoRange":"HDR"})", "HDR"},
        {R"({"VideoRangeType":7,"VideoRange":"SDR"})", "SDR"},
        {R"({})", "SDR"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoRangeLabel(Json::parse(c.stream)), QString::fromLatin1(c.label)) << c.stream;
}

TEST(UpcomingEpisode, WhenTextAndAired)
{
    const auto messages = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2026, 3, 4), QTime(23, 0)); // a Wednesday, local time
    auto at = [&](int days, int hour) { return QDateTime(now.date().addDays(days), QTime(hour, 0)); };
    struct Case {
        int days;
        const char* text;
        bool aired;
    };
    const Case cases[] = {
        {0, "Next: Upcoming episode today (S2:E5)", false},
        {1, "Next: Tomorrow (S2:E5)", false},
        {2, "Next: Friday (S2:E5)", false},
        {6, "Next: Tuesday (S2:E5)", false},
        {8, "Next: Mar 12 (S2:E5)", false},
        {-1, "Next: Mar 3 (S2:E5)", true},
    };
    for (const auto& c : cases) {
        const UpcomingEpisodeInfo info{2, 5, at(c.days, 1)};
        EXPECT_EQ(info.format(messages, english, now), QString::fromLatin1(c.text)) << c.days;
        EXPECT_EQ(info.hasAired(now), c.aired) << c.days;
    }
}

} // namespace
} // namespace orvane
