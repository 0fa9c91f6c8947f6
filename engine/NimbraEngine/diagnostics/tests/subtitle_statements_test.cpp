#include "diagnostics/subtitle_statements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace nimbra;
using Outcome = SubtitleDeliveryStatement::Outcome;

TEST(SubtitleDeliveryStatementTest, ClassifiesByTheFirstMatchingRule)
{
    struct Case {
        bool noDecoder, hole;
        int packets, events, cues, admitted, published;
        Outcome expected;
    };
    const Case cases[] = {
        {true, true, 5, 5, 5, 5, 5, Outcome::noDecoder},
        {false, false, 0, 3, 3, 3, 3, Outcome::empty},
        {false, true, 0, 3, 3, 3, 3, Outcome::harvestHole},
        {false, false, 4, 0, 3, 3, 3, Outcome::undecodable},
        {false, false, 4, 2, 2, 0, 1, Outcome::published},
        {false, false, 4, 2, 2, 0, 0, Outcome::held},
        {false, false, 4, 2, 2, -1, 0, Outcome::held},
        {false, false, 4, 2, 2, 1, 0, Outcome::duplicate},
        {false, false, 4, 2, 0, 0, 0, Outcome::trimOnly},
    };
    for (const auto& c : cases) {
        SubtitleDeliveryStatement s;
        s.noDecoder = c.noDecoder;
        s.holeHoldActive = c.hole;
        s.packetsDecoded = c.packets;
        s.events = c.events;
        s.cues = c.cues;
        s.admitted = c.admitted;
        s.published = c.published;
        EXPECT_EQ(s.outcome(), c.expected) << toString(c.expected);
    }
    SubtitleDeliveryStatement s;
    s.loadGeneration = 2;
    s.seekGeneration = 5;
    s.streamIndex = 3;
    s.playhead = 12.345;
    s.packetsDecoded = 1;
    s.events = 1;
    s.cues = 1;
    s.published = 1;
    s.gapAt = 14;
    EXPECT_EQ(s.render(),
        "[NimbraEngine] #357 subtitle-delivery loadGen=2 seekGen=5 stream=3 playhead=12.35 packets=1 events=1 "
        "cues=1 admitted=0 published=1 held=false recon=0 outcome=published gapAt=14.00 endsWith=none "
        "landingWithheld=0");
}

TEST(SubtitleDeliveryStatementTest, EventBudgetRefillsPerSeekGeneration)
{
    SubtitleDeliveryStatement::EventBudget budget{2, std::nullopt, 0};
    EXPECT_TRUE(budget.admit(1));
    EXPECT_TRUE(budget.admit(1));
    EXPECT_FALSE(budget.admit(1));
    EXPECT_TRUE(budget.admit(2));
    EXPECT_EQ(budget.spent, 1);
    EXPECT_EQ(budget.generation, 2u);
}

TEST(SubtitleResolutionStatementTest, CoversAndFrontier)
{
    SubtitleResolutionStatement s;
    s.coveredFrom = 10;
    s.resolvedThrough = 20;
    s.via = SubtitleResolutionStatement::Frontier::prefetch;
    EXPECT_TRUE(s.covers(10));
    EXPECT_TRUE(s.covers(20));
    EXPECT_FALSE(s.covers(20.01));
    EXPECT_FALSE(s.covers(NAN));
    s.via = SubtitleResolutionStatement::Frontier::pump;
    EXPECT_FALSE(s.covers(15));
    s.via = SubtitleResolutionStatement::Frontier::eof;
    s.resolvedThrough = INFINITY;
    EXPECT_FALSE(s.covers(15));
    s.resolvedThrough.reset();
    EXPECT_FALSE(s.covers(15));

    SubtitlePrefetchTelemetry::withLock([](SubtitlePrefetchTelemetry::Snapshot& t) {
        t.generation = 1;
        t.fence = {3, 4};
        t.running = true;
        t.lastPacketSeconds = 42.5;
        return 0;
    });
    EXPECT_EQ(SubtitleResolutionStatement::lastFrontier(3, 4), 42.5);
    EXPECT_FALSE(SubtitleResolutionStatement::lastFrontier(3, 5));
    EXPECT_EQ(
        SubtitlePrefetchTelemetry::describe(SubtitlePrefetchTelemetry::copy(), 40).rfind("prefetch=running ", 0), 0u);
    SubtitlePrefetchTelemetry::withLock([](SubtitlePrefetchTelemetry::Snapshot& t) {
        t = SubtitlePrefetchTelemetry::Snapshot{};
        return 0;
    });
    EXPECT_FALSE(SubtitleResolutionStatement::lastFrontier(0, 0)); // not running, NaN
    EXPECT_EQ(SubtitlePrefetchTelemetry::describe(SubtitlePrefetchTelemetry::copy(), 40), "prefetch=off ");

    s.loadGeneration = 1;
    s.seekGeneration = 2;
    s.streamIndex = 4;
    s.retainedFrom = 5;
    s.resolvedThrough = 20;
    s.via = SubtitleResolutionStatement::Frontier::prefetch;
    s.reason = SubtitleResolutionStatement::Reason::coverage;
    EXPECT_EQ(s.render(),
        "[NimbraEngine] #250 subtitle-resolution loadGen=1 seekGen=2 stream=4 coveredFrom=10.00 "
        "retainedFrom=5.00 resolvedThrough=20.00 via=prefetch decodedThrough=none reason=coverage");
}

} // namespace
