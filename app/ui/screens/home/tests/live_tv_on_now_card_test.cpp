// An on-now card's programme: its airing window parsed from the server's dates, how far it has
// run and how many minutes are left at a given moment, its picture and its channel's logo.
#include <gtest/gtest.h>

#include "app/ui/screens/home/live_tv_on_now_card.h"
#include "server_core/client/media_browser_image_api.h"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

TEST(LiveTvAiring, WindowFromTheProgrammesDates)
{
    struct Case {
        const char* name;
        Json programme;
        bool hasWindow;
    };
    const std::vector<Case> cases = {
        {"server dates with seven fraction digits",
         {{"StartDate", "2026-12-18T03:00:00.0000000Z"}, {"EndDate", "2026-12-18T04:00:00.0000000Z"}}, true},
        {"dates with an offset", {{"StartDate", "2026-12-18T05:00:00+02:00"}, {"EndDate", "2026-12-18T03:30:00Z"}},
         true},
        {"no end date", {{"StartDate", "2026-12-18T03:00:00Z"}}, false},
        {"an empty start", {{"StartDate", ""}, {"EndDate", "2026-12-18T04:00:00Z"}}, false},
        {"a start that does not parse", {{"StartDate", "soon"}, {"EndDate", "2026-12-18T04:00:00Z"}}, false},
        {"a date that is not text", {{"StartDate", 1766026800}, {"EndDate", "2026-12-18T04:00:00Z"}}, false},
        {"end equal to start", {{"StartDate", "2026-12-18T03:00:00Z"}, {"EndDate", "2026-12-18T03:00:00Z"}}, false},
        {"end before start", {{"StartDate", "2026-12-18T04:00:00Z"}, {"EndDate", "2026-12-18T03:00:00Z"}}, false},
        {"not a map", Json::array(), false},
    };
    for (const auto& c : cases) {
        const auto airing = Airing::of(c.programme);
        EXPECT_EQ(airing.has_value(), c.hasWindow) << c.name;
        if (airing) {
            EXPECT_EQ(airing->start.timeSpec(), Qt::LocalTime) << c.name;
            EXPECT_EQ(airing->start.toUTC(), utc("2026-12-18T03:00:00Z")) << c.name;
        }
    }
}

TEST(LiveTvAiring, ProgressAndMinutesLeftOnTheClock)
{
    const auto airing =
        Airing::of({{"StartDate", "2026-12-18T03:00:00Z"}, {"EndDate", "2026-12-18T04:00:00Z"}});
    ASSERT_TRUE(airing);
    struct Case {
        const char* now;
        double progress;
        int minutesLeft;
    };
    const std::vector<Case> cases = {
        {"2026-12-18T02:30:00Z", -0.5, 90},   // not started: negative, not clamped
        {"2026-12-18T03:00:00Z", 0.0, 60},
        {"2026-12-18T03:15:00Z", 0.25, 45},
        {"2026-12-18T03:59:30Z", 3570.0 / 3600.0, 1}, // 30 s left round up to a minute
        {"2026-12-18T03:59:40Z", 3580.0 / 3600.0, 0}, // 20 s left round down
        {"2026-12-18T03:44:31Z", 2671.0 / 3600.0, 15}, // 15 min 29 s
        {"2026-12-18T04:00:00Z", 1.0, 0},
        {"2026-12-18T04:30:00Z", 1.5, 0},     // over: above 1, never negative minutes
    };
    for (const auto& c : cases) {
        const QDateTime now = utc(c.now).toLocalTime();
        EXPECT_DOUBLE_EQ(airing->progress(now), c.progress) << c.now;
        EXPECT_EQ(airing->minutesLeft(now), c.minutesLeft) << c.now;
    }
}

TEST(LiveTvAiring, AWindowShorterThanASecondHasAFiniteProgress)
{
    const auto airing =
        Airing::of({{"StartDate", "2026-12-18T03:00:00.100Z"}, {"EndDate", "2026-12-18T03:00:00.600Z"}});
    ASSERT_TRUE(airing);
    EXPECT_DOUBLE_EQ(airing->progress(utc("2026-12-18T02:00:00Z")), 0.0);
    EXPECT_DOUBLE_EQ(airing->progress(utc("2026-12-18T05:00:00Z")), 1.0);
}

TEST(LiveTvOnNowArtwork, PictureAndChannelLogo)
{
    MediaBrowserImageApi images([] { return QStringLiteral("http://srv"); }, [] { return std::optional<QString>(); });
    struct Case {
        const char* name;
        Json programme;
        const char* picture; // a part of the address, or "" for none
        const char* logo;
    };
    const std::vector<Case> cases = {
        {"thumb before primary",
         {{"Id", "p1"}, {"ImageTags", {{"Thumb", "t1"}, {"Primary", "q1"}}}, {"ChannelId", "c1"},
          {"ChannelPrimaryImageTag", "l1"}},
         "/Items/p1/Images/Thumb", "/Items/c1/Images/Primary"},
        {"primary alone", {{"Id", "p1"}, {"ImageTags", {{"Primary", "q1"}}}, {"ChannelId", "c1"}},
         "/Items/p1/Images/Primary", ""},
        {"no id: no picture even with tags",
         {{"ImageTags", {{"Thumb", "t1"}}}, {"ChannelId", "c1"}, {"ChannelPrimaryImageTag", "l1"}}, "",
         "/Items/c1/Images/Primary"},
        {"no tags", {{"Id", "p1"}, {"ChannelPrimaryImageTag", "l1"}}, "", ""},
    };
    for (const auto& c : cases) {
        const QString picture = liveTvProgramPictureUrl(c.programme, images, 480);
        const QString logo = liveTvChannelLogoUrl(c.programme, images, 320);
        if (*c.picture) {
            EXPECT_TRUE(picture.contains(QLatin1String(c.picture))) << c.name << " " << picture.toStdString();
            EXPECT_TRUE(picture.contains(QLatin1String("480"))) << c.name;
        } else {
            EXPECT_TRUE(picture.isEmpty()) << c.name << " " << picture.toStdString();
        }
        if (*c.logo)
            EXPECT_TRUE(logo.contains(QLatin1String(c.logo))) << c.name << " " << logo.toStdString();
        else
            EXPECT_TRUE(logo.isEmpty()) << c.name << " " << logo.toStdString();
    }
}

} // namespace
} // namespace orvane
