// SyncPlay shared routines: time parsing, the de-duplication key, printed names, group reading.
#include <gtest/gtest.h>

#include "server_core/models/sync_play_models.h"
#include "server_core/network/http_types.h"

using namespace orvane;

TEST(SyncPlayUtils, TryParseIsoToMs)
{
    using SyncPlayUtils::tryParseISOToMs;
    EXPECT_EQ(tryParseISOToMs(QStringLiteral("1970-01-01T00:00:00Z")), 0);
    EXPECT_EQ(tryParseISOToMs(QStringLiteral("1970-01-01T00:00:00.001Z")), 1);
    // Seven fraction digits as the server writes them: cut, never rounded up.
    EXPECT_EQ(tryParseISOToMs(QStringLiteral("1970-01-01T00:00:01.9999999Z")), 1999);
    EXPECT_EQ(tryParseISOToMs(QStringLiteral("1970-01-01T01:00:00+01:00")), 0);
    const QDateTime local(QDate(2024, 3, 1), QTime(10, 0), Qt::LocalTime);
    EXPECT_EQ(tryParseISOToMs(QStringLiteral("2024-03-01T10:00:00")), local.toMSecsSinceEpoch());
    EXPECT_EQ(tryParseISOToMs(QStringLiteral("not a date")), std::nullopt);
    EXPECT_EQ(tryParseISOToMs(QString()), std::nullopt);
    EXPECT_EQ(tryParseISOToMs(std::nullopt), std::nullopt);
    EXPECT_TRUE(SyncPlayUtils::nowIsoUtc().endsWith(QLatin1Char('Z')));
    EXPECT_TRUE(tryParseISOToMs(SyncPlayUtils::nowIsoUtc()).has_value());
}

TEST(SyncPlayCommand, DedupeKeyIgnoresPosition)
{
    SyncPlayCommand c{QStringLiteral("g"), SyncPlayCommandType::pause, 5, 1000, 900, std::nullopt};
    EXPECT_EQ(c.dedupeKey(), QStringLiteral("g|pause|1000|-|900"));
    SyncPlayCommand moved = c;
    moved.positionTicks = 99999;
    EXPECT_EQ(moved.dedupeKey(), c.dedupeKey());
    SyncPlayCommand seek{QString(), SyncPlayCommandType::seek, 0, 2000, 2000, QStringLiteral("p1")};
    EXPECT_EQ(seek.dedupeKey(), QStringLiteral("|seek|2000|p1|2000"));
}

TEST(SyncPlayEnums, PrintedNames)
{
    EXPECT_EQ(syncPlayPrinted(SyncPlayCommandType::pause), QStringLiteral("SyncPlayCommandType.pause"));
    EXPECT_EQ(syncPlayPrinted(SyncPlayRepeatMode::repeatAll), QStringLiteral("SyncPlayRepeatMode.repeatAll"));
    EXPECT_EQ(syncPlayPrinted(SyncPlayGroupState::waiting), QStringLiteral("SyncPlayGroupState.waiting"));
    EXPECT_EQ(syncPlayPrinted(SyncPlayShuffleMode::sorted), QStringLiteral("SyncPlayShuffleMode.sorted"));
    EXPECT_EQ(syncPlayPrinted(SyncPlayQueueUpdateReason::queueNext), QStringLiteral("SyncPlayQueueUpdateReason.queueNext"));
    EXPECT_EQ(syncPlayPrinted(SyncPlayGroupUpdateType::libraryAccessDenied),
              QStringLiteral("SyncPlayGroupUpdateType.libraryAccessDenied"));
}

TEST(SyncPlayGroupInfo, Reading)
{
    const auto g = SyncPlayGroupInfo::fromJson(Json::parse(
        R"({"GroupId":"g1","GroupName":"Film night","State":"Playing","Participants":["ann",7,true],"LastUpdatedAt":"2024-01-01T00:00:00Z"})"));
    EXPECT_EQ(g.groupId, QStringLiteral("g1"));
    EXPECT_EQ(g.groupName, QStringLiteral("Film night"));
    EXPECT_EQ(g.state, SyncPlayGroupState::playing);
    EXPECT_EQ(g.participants, (QStringList{QStringLiteral("ann"), QStringLiteral("7"), QStringLiteral("true")}));
    const auto empty = SyncPlayGroupInfo::fromJson(Json::parse(R"({"State":"Dancing"})"));
    EXPECT_TRUE(empty.groupId.isEmpty());
    EXPECT_FALSE(empty.state);
    EXPECT_TRUE(empty.participants.isEmpty());
    EXPECT_THROW(SyncPlayGroupInfo::fromJson(Json::parse(R"({"GroupId":5})")), ResponseTypeError);
    EXPECT_THROW(SyncPlayGroupInfo::fromJson(Json::parse(R"({"Participants":"ann"})")), ResponseTypeError);
}
