#include "app/util/time_format.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvane;

TEST(TimeFormat, ClockTimes)
{
    struct Case {
        int h, m;
        const char* h24;
        const char* h12;
    };
    const Case cases[] = {{0, 0, "00:00", "12:00 AM"}, {0, 5, "00:05", "12:05 AM"}, {12, 0, "12:00", "12:00 PM"},
                          {12, 30, "12:30", "12:30 PM"}, {9, 7, "09:07", "9:07 AM"}, {19, 30, "19:30", "7:30 PM"}};
    for (const auto& c : cases) {
        EXPECT_EQ(formatClockTime(QTime(c.h, c.m), true), c.h24);
        EXPECT_EQ(formatClockTime(QTime(c.h, c.m), false), c.h12);
    }
}

TEST(TimeFormat, RelativeTimes)
{
    const auto& en = englishUtilMessages();
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        qint64 secondsAgo;
        const char* label;
    };
    const Case cases[] = {{59, "Just now"}, {61, "1m ago"}, {59 * 60, "59m ago"}, {23 * 3600 + 59 * 60, "23h ago"},
                          {25 * 3600, "1d ago"}, {-600, "Just now"}};
    for (const auto& c : cases)
        EXPECT_EQ(relativeTimeLabel(en, now.addSecs(-c.secondsAgo), now), c.label) << c.secondsAgo;
}

TEST(TimeFormat, CalendarDays)
{
    const QDateTime late(QDate(2024, 3, 9), QTime(23, 59));
    const QDateTime early(QDate(2024, 3, 10), QTime(0, 1));
    EXPECT_EQ(calendarDaysBetween(late, early), 1);
    EXPECT_EQ(calendarDaysBetween(early, early.addSecs(3600)), 0);
    EXPECT_EQ(calendarDaysBetween(early, late), -1);
    // Across a spring daylight-saving change (local dates one day apart).
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime before(QDate(2024, 3, 30), QTime(12, 0), berlin);
    const QDateTime after(QDate(2024, 3, 31), QTime(12, 0), berlin);
    EXPECT_EQ(calendarDaysBetween(before, after), 1);
}

TEST(TimeFormat, CleanOverview)
{
    EXPECT_EQ(cleanOverview(std::nullopt), "");
    EXPECT_EQ(cleanOverview(QString("<P>One<br/>Two</p>")), "OneTwo");
    EXPECT_EQ(cleanOverview(QString("A &amp; B &#39;x&#39; &#x2014; &NBSP;end")), QString::fromUtf8("A & B 'x' —  end"));
    EXPECT_EQ(cleanOverview(QString("&foo; & no; &amp")), "&foo; & no; &amp");
    EXPECT_EQ(cleanOverview(QString("&lt;b&gt;bold")), "<b>bold");
    EXPECT_EQ(cleanOverview(QString("&#x110000; &#1f;")), "&#x110000; &#1f;");
    EXPECT_TRUE(hidesMediaDescription(true, QString("Episode")));
    EXPECT_FALSE(hidesMediaDescription(true, QString("Series")));
}

TEST(TimeFormat, AccentFolding)
{
    EXPECT_EQ(foldForSearch(QString::fromUtf8("Ærøskøbing Crème Brûlée")), "aroskobing creme brulee");
    EXPECT_EQ(foldForSearch(QString::fromUtf8("Straße")), QString::fromUtf8("straße"));
    EXPECT_EQ(foldForSearch(QString::fromUtf8("łódź")), "lodz");
    EXPECT_EQ(foldAccents(QString::fromUtf8("é")), "E");
    EXPECT_EQ(foldAccents("abc"), "abc");
}
