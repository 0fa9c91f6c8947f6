#include "diagnostics/video_frame_progress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nimbra::VideoFrameProgress;
using nimbra::VideoPacketProgress;
using Event = VideoFrameProgress::Event;

struct Step {
    std::optional<double> frame;
    bool playing;
    double clock, now;
    std::optional<Event> expected;
    const char* why;
};

Event gap(double age, double advance)
{
    return {Event::Case::gap, age, advance};
}
Event resumed(double age)
{
    return {Event::Case::resumed, age, 0};
}

void run(VideoFrameProgress& p, const std::vector<Step>& steps, std::optional<double> interval = 0.04)
{
    for (const auto& s : steps) {
        const auto e = p.observe(s.frame, s.playing, interval, s.clock, s.now);
        ASSERT_EQ(e.has_value(), s.expected.has_value()) << s.why;
        if (e) {
            EXPECT_EQ(e->value, s.expected->value) << s.why;
            EXPECT_NEAR(e->age, s.expected->age, 1e-9) << s.why;
            EXPECT_NEAR(e->clockAdvance, s.expected->clockAdvance, 1e-9) << s.why;
        }
    }
}

TEST(VideoFrameProgressTest, ReportsAGapOnceAndTheResumeWithItsAge)
{
    VideoFrameProgress p;
    run(p,
        {
            {0.00, true, 0.00, 100.00, std::nullopt, "first frame"},
            {0.04, true, 0.04, 100.04, std::nullopt, "second frame"},
            {0.08, true, 0.08, 100.08, std::nullopt, "third frame"},
            {0.08, true, 0.30, 100.30, std::nullopt, "0.22 s without a new frame: below 0.35 s"},
            {0.08, true, 0.50, 100.50, gap(0.42, 0.42), "0.42 s and the clock ran: gap"},
            {0.08, true, 0.70, 100.70, std::nullopt, "reported once"},
            {0.12, true, 0.90, 100.90, resumed(0.82), "a new frame after the gap"},
            {0.12, true, 1.00, 101.00, std::nullopt, "no gap right after the resume"},
        });
    EXPECT_EQ(p.samples, 4);
    EXPECT_FALSE(p.gapReported);
}

TEST(VideoFrameProgressTest, NeedsThreeSamplesAndARunningClock)
{
    VideoFrameProgress few;
    run(few,
        {
            {0.00, true, 0.00, 10.0, std::nullopt, "one"},
            {0.04, true, 0.04, 10.04, std::nullopt, "two"},
            {0.04, true, 0.90, 10.90, std::nullopt, "only two samples: no judgement"},
        });
    VideoFrameProgress paused;
    run(paused,
        {
            {0.00, true, 0.00, 10.0, std::nullopt, "one"},
            {0.04, true, 0.04, 10.04, std::nullopt, "two"},
            {0.08, true, 0.08, 10.08, std::nullopt, "three"},
            {0.08, true, 0.10, 11.00, std::nullopt, "the clock barely moved: not a gap"},
        });
    // The threshold grows with a long frame interval: 3 x 0.2 s.
    VideoFrameProgress slow;
    run(slow,
        {
            {0.0, true, 0.0, 0.0, std::nullopt, "one"},
            {0.2, true, 0.2, 0.2, std::nullopt, "two"},
            {0.4, true, 0.4, 0.4, std::nullopt, "three"},
            {0.4, true, 0.9, 0.9, std::nullopt, "0.5 s < 0.6 s"},
            {0.4, true, 1.01, 1.01, gap(0.61, 0.61), "past 0.6 s"},
        },
        0.2);
}

TEST(VideoFrameProgressTest, ClockJumpsAndPausesStartOver)
{
    VideoFrameProgress p;
    run(p,
        {
            {0.00, true, 0.00, 1.00, std::nullopt, "one"},
            {0.04, true, 0.04, 1.04, std::nullopt, "two"},
            {0.08, true, 0.08, 1.08, std::nullopt, "three"},
            {0.08, true, 5.00, 1.50, std::nullopt, "a seek: the clock jumped more than 1 s"},
        });
    EXPECT_EQ(p.samples, 1); // the same frame time counts as new after the reset
    EXPECT_EQ(p.lastClock, 5.0);

    p.observe(0.12, false, 0.04, 5.1, 1.6);
    EXPECT_EQ(p, VideoFrameProgress{});
    p.observe(0.12, true, 0.04, NAN, 1.6);
    EXPECT_EQ(p, VideoFrameProgress{});
}

TEST(VideoFrameProgressTest, PendingRecoverySeedsTheChangeAndReportsWithoutSamples)
{
    VideoFrameProgress p;
    p.recoveryPending = true;
    run(p,
        {
            {std::nullopt, true, 3.0, 50.0, std::nullopt, "seeded"},
            {std::nullopt, true, 3.4, 50.4, gap(0.4, 0.4), "no frame since the recovery"},
        });
    EXPECT_TRUE(p.isFrozen(50.4, std::nullopt, 50.45));
}

TEST(VideoFrameProgressTest, IsFrozenRules)
{
    VideoFrameProgress p;
    p.samples = 3;
    p.frameTime = 0.08;
    p.changedAt = 100.08;
    p.clockAtChange = 0.08;
    p.lastClock = 0.70;
    struct Case {
        std::optional<double> sampleAt;
        std::optional<double> interval;
        double now;
        bool frozen;
        const char* why;
    };
    const Case cases[] = {
        {100.70, 0.04, 100.75, true, "stalled 0.67 s while the clock ran 0.62 s"},
        {std::nullopt, 0.04, 100.75, false, "no sample"},
        {100.49, 0.04, 100.75, false, "last sample too old"},
        {100.80, 0.04, 100.75, false, "sample in the future"},
        {100.70, 0.2, 100.75, true, "threshold 0.6 s"},
        {100.70, 0.3, 100.75, false, "threshold 0.9 s"},
        {100.70, NAN, 100.75, true, "bad interval: 0.35 s"},
        {100.70, -1.0, 100.75, true, "bad interval: 0.35 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.isFrozen(c.sampleAt, c.interval, c.now), c.frozen) << c.why;
    p.samples = 2;
    EXPECT_FALSE(p.isFrozen(100.70, 0.04, 100.75));
    p.recoveryPending = true;
    EXPECT_TRUE(p.isFrozen(100.70, 0.04, 100.75));
    p.lastClock.reset();
    EXPECT_FALSE(p.isFrozen(100.70, 0.04, 100.75));
}

TEST(VideoPacketProgressTest, ReportsGapsWellBeyondTheCadence)
{
    VideoPacketProgress p;
    EXPECT_FALSE(p.typicalInterval());
    for (double t : {0.0, 0.04, 0.08, 0.12, 0.16})
        EXPECT_FALSE(p.observe(t));
    EXPECT_EQ(p.intervals.size(), 4u);
    const auto g = p.observe(1.16);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->previous, 0.16);
    EXPECT_NEAR(g->gap, 1.0, 1e-9);
    EXPECT_NEAR(g->cadence, 0.04, 1e-9);
    EXPECT_EQ(p.intervals.size(), 4u); // the gap is not kept
    EXPECT_FALSE(p.observe(1.20));
    EXPECT_EQ(p.intervals.size(), 5u);
    EXPECT_FALSE(p.observe(1.20)); // zero step: nothing changes
    EXPECT_EQ(p.intervals.size(), 5u);
    EXPECT_FALSE(p.observe(NAN));
    EXPECT_EQ(p.last, 1.20);
    EXPECT_FALSE(p.observe(0.5)); // backwards: forget the cadence
    EXPECT_TRUE(p.intervals.empty());
    EXPECT_EQ(p.last, 0.5);
}

TEST(VideoPacketProgressTest, NeedsFourIntervalsAQuarterSecondAndKeepsEight)
{
    VideoPacketProgress few;
    for (double t : {0.0, 0.04, 0.08, 0.12})
        few.observe(t);
    EXPECT_FALSE(few.observe(5.0)); // only 3 intervals: kept instead
    EXPECT_EQ(few.intervals.size(), 4u);

    VideoPacketProgress dense;
    for (double t : {0.0, 0.01, 0.02, 0.03, 0.04})
        dense.observe(t);
    EXPECT_FALSE(dense.observe(0.24)); // 0.2 s > 5 x 0.01 but below the 0.25 s floor
    EXPECT_TRUE(dense.observe(0.50));

    VideoPacketProgress many;
    for (int i = 0; i <= 12; ++i)
        many.observe(i * 0.04);
    EXPECT_EQ(many.intervals.size(), 8u);

    VideoPacketProgress median;
    median.intervals = {0.3, 0.1, 0.2, 0.4};
    EXPECT_DOUBLE_EQ(*median.typicalInterval(), 0.3); // position 4 / 2 of the sorted list
}

} // namespace
