#include "app/preference/setting_readers.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

TEST(SettingReaders, MediaSegmentActions)
{
    const auto actions = parseMediaSegmentActions(QStringLiteral("intro:skip,outro : askToSkip,recap,:skip,preview:x,bogus:skip"));
    EXPECT_EQ(actions.at(QStringLiteral("Intro")), MediaSegmentAction::skip);
    EXPECT_EQ(actions.at(QStringLiteral("Outro")), MediaSegmentAction::askToSkip);
    EXPECT_FALSE(actions.count(QStringLiteral("Recap")));
    EXPECT_EQ(actions.at(QStringLiteral("Preview")), MediaSegmentAction::doNothing);
    EXPECT_EQ(actions.at(QStringLiteral("Unknown")), MediaSegmentAction::skip);
}

TEST(SettingReaders, PlaybackOffsetsAndLanguages)
{
    EXPECT_EQ(applyResumeSubtractDuration(10000, QStringLiteral("15")), 0);
    EXPECT_EQ(applyResumeSubtractDuration(60000, QStringLiteral("5")), 55000);
    EXPECT_EQ(applyResumeSubtractDuration(60000, QStringLiteral("0")), 60000);
    EXPECT_EQ(applyResumeSubtractDuration(60000, QStringLiteral("1.5")), 60000);
    EXPECT_EQ(unpauseRewindPosition(4000, 10000), 0);
    EXPECT_EQ(unpauseRewindPosition(40000, 0), 40000);
    EXPECT_EQ(resolveSubtitleDownloadLanguages(QStringLiteral("eng,eng,fra")), (QStringList{QStringLiteral("eng"), QStringLiteral("fra")}));
    EXPECT_EQ(resolveSubtitleDownloadLanguages(QStringLiteral("a,b,,c,d,e,f")).size(), 5);
    EXPECT_EQ(clampTagChannelsGridSize(7), 3);
    EXPECT_EQ(clampTagChannelsGridSize(-2), 0);
}

TEST(SettingReaders, WindowGeometryAndDailyRefresh)
{
    EXPECT_FALSE(resolveWindowGeometry(700, 900, false, false).restoreSaved);
    EXPECT_EQ(resolveWindowGeometry(700, 900, false, false).size, QSize(1280, 720));
    const auto saved = resolveWindowGeometry(1000, 600, true, true);
    EXPECT_TRUE(saved.restoreSaved);
    EXPECT_TRUE(saved.fullscreen);
    EXPECT_FALSE(saved.maximized);

    const QDateTime morning(QDate(2026, 3, 10), QTime(9, 0));
    EXPECT_TRUE(externalRowsRefreshDue(0, morning));
    EXPECT_FALSE(externalRowsRefreshDue(morning.addSecs(-3600).toMSecsSinceEpoch(), morning));
    // Next calendar day, less than 24 hours later.
    EXPECT_TRUE(externalRowsRefreshDue(QDateTime(QDate(2026, 3, 9), QTime(23, 0)).toMSecsSinceEpoch(), morning));
}

} // namespace
