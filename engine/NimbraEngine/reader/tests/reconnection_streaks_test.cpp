// The reconnection streaks alone: which streak an end counts in, and when each gives up.
#include "reader/reconnection_streaks.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nimbra {
namespace {

using Kind = ReconnectionStreaks::Kind;
using std::chrono::seconds;

const ReconnectionStreaks::TimePoint t0{};

TEST(ReconnectionStreaksTest, UnproductiveEndsGiveUpSoonerBeforeAnyByteAndAfterRefusals)
{
    struct Row {
        const char* what;
        int status;
        int64_t fetched;
        int exhaustedAt; // the end that exhausts the streak
    };
    const Row rows[] = {
        {"stall, no byte yet", 0, 0, 5},
        {"stall after bytes", 0, 1000, 13},
        {"refusal (404), no byte yet", 404, 0, 2},
        {"refusal (404) after bytes", 404, 1000, 13},
    };
    for (const auto& row : rows) {
        ReconnectionStreaks streaks(false);
        int ends = 0;
        ReconnectionStreaks::Verdict verdict;
        do {
            verdict = streaks.countEnd(row.status, row.fetched, t0, std::nullopt);
            ++ends;
        } while (!verdict.exhausted && ends < 50);
        EXPECT_EQ(verdict.kind, Kind::unproductive) << row.what;
        EXPECT_EQ(ends, row.exhaustedAt) << row.what;
        EXPECT_EQ(verdict.streak, row.exhaustedAt) << row.what;
    }
}

TEST(ReconnectionStreaksTest, ProgressBetweenEndsKeepsTheUnproductiveStreakAtZero)
{
    ReconnectionStreaks streaks(false);
    int64_t fetched = 0;
    for (int i = 0; i < 20; ++i) {
        fetched += 524288;
        const auto verdict = streaks.countEnd(0, fetched, t0, std::nullopt);
        EXPECT_FALSE(verdict.exhausted);
        EXPECT_EQ(verdict.streak, 0) << "512 KiB since the last reconnect is progress";
    }
    streaks.countEnd(0, fetched + 10, t0, std::nullopt);
    EXPECT_EQ(streaks.unproductiveReconnects(), 1);
    streaks.restart(fetched + 10);
    EXPECT_EQ(streaks.unproductiveReconnects(), 0) << "a fresh connection starts over";
}

TEST(ReconnectionStreaksTest, RateLimitGivesUpAfterSevenOrForLiveAfterItsTimeBudget)
{
    ReconnectionStreaks vod(false);
    for (int i = 1; i < 7; ++i)
        EXPECT_FALSE(vod.countEnd(503, 0, t0, std::nullopt).exhausted) << i;
    const auto seventh = vod.countEnd(429, 0, t0, std::nullopt);
    EXPECT_EQ(seventh.kind, Kind::rateLimited);
    EXPECT_TRUE(seventh.exhausted);
    EXPECT_EQ(seventh.streak, 7);

    ReconnectionStreaks live(true, 60);
    EXPECT_FALSE(live.countEnd(503, 0, t0, std::nullopt).exhausted);
    EXPECT_FALSE(live.countEnd(503, 0, t0 + seconds(30), std::nullopt).exhausted) << "the count alone never ends it";
    EXPECT_FALSE(live.countEnd(503, 0, t0 + seconds(60), std::nullopt).exhausted);
    EXPECT_TRUE(live.countEnd(503, 0, t0 + seconds(61), std::nullopt).exhausted) << "over 60 s since the first";

    live.noteProgress(false);
    EXPECT_EQ(live.rateLimitStreak(), 0);
    EXPECT_FALSE(live.countEnd(503, 0, t0 + seconds(200), std::nullopt).exhausted) << "the budget restarts";
}

TEST(ReconnectionStreaksTest, CredentialRefusalsCountPerHeaderRevision)
{
    ReconnectionStreaks streaks(false);
    EXPECT_FALSE(streaks.countEnd(401, 0, t0, 1).exhausted);
    EXPECT_FALSE(streaks.countEnd(403, 0, t0, 1).exhausted);
    EXPECT_FALSE(streaks.countEnd(401, 0, t0, 2).exhausted) << "new headers: the streak starts over";
    EXPECT_EQ(streaks.credentialRefusalStreak(), 1);
    EXPECT_FALSE(streaks.countEnd(401, 0, t0, 2).exhausted);
    const auto third = streaks.countEnd(401, 0, t0, 2);
    EXPECT_EQ(third.kind, Kind::credentialRefusal);
    EXPECT_TRUE(third.exhausted);

    streaks.noteProgress(false);
    EXPECT_EQ(streaks.credentialRefusalStreak(), 3) << "detour bytes leave the credential streak alone";
    streaks.noteProgress(true);
    EXPECT_EQ(streaks.credentialRefusalStreak(), 0);

    ReconnectionStreaks storeless(false);
    storeless.countEnd(401, 0, t0, 7);
    storeless.countEnd(401, 0, t0, std::nullopt);
    EXPECT_EQ(storeless.credentialRefusalStreak(), 1) << "losing the header store starts over";
}

} // namespace
} // namespace nimbra
