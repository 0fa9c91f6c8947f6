// Timestamp guards, the plan boundary axis, the VOD cutter's keyframe rule and the shared
// duration rounding.
#include "bitstream/shared_rounding.h"
#include "bitstream/timestamp_guards.h"
#include "bitstream/vod_segment_cutter.h"
#include "diagnostics/packet_census.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
}

#include <cmath>
#include <limits>

namespace nimbra {
namespace {

TEST(OutputTimestampSanitizer, DecodeTimesRisePerStream)
{
    OutputTimestampSanitizer s;
    using S = OutputTimestampSanitizer::Stamps;
    EXPECT_EQ(s.sanitize(0, 10, 10), (S{10, 10}));
    EXPECT_EQ(s.sanitize(0, 9, 9), (S{11, 11}));
    EXPECT_EQ(s.sanitize(0, kNoTimestamp, 20), (S{20, 20}));
    EXPECT_EQ(s.sanitize(1, 5, 5), (S{5, 5})) << "streams are independent";
    EXPECT_EQ(s.sanitize(0, 7, kNoTimestamp), (S{7, kNoTimestamp}));
    EXPECT_EQ(s.lastDtsByStream[0], 20) << "a missing DTS records nothing";
    EXPECT_EQ(s.sanitize(2, INT64_MAX, INT64_MAX), (S{INT64_MAX, INT64_MAX}));
    EXPECT_FALSE(s.sanitize(2, 3, 3)) << "the decode time cannot advance past the maximum";
}

TEST(TimestampGuards, ProducerPacketGuardAndAxis)
{
    AVPacket* packet = PacketCensus::allocatePacket();
    packet->pts = int64_t(1) << 60;
    packet->dts = 100;
    packet->duration = -1;
    EXPECT_TRUE(guardProducerPacketTimestamps(packet));
    EXPECT_EQ(packet->pts, kNoTimestamp);
    EXPECT_EQ(packet->dts, 100);
    EXPECT_EQ(packet->duration, 0);
    EXPECT_FALSE(guardProducerPacketTimestamps(packet));
    PacketCensus::releasePacket(packet);

    EXPECT_EQ(planBoundaryTimestamp(PlanBoundaryAxis::presentation, kNoTimestamp, 500), 500);
    EXPECT_EQ(planBoundaryTimestamp(PlanBoundaryAxis::decode, kNoTimestamp, 500), 500);
    EXPECT_EQ(planBoundaryTimestamp(PlanBoundaryAxis::decode, 700, kNoTimestamp), 700);
    EXPECT_EQ(planBoundaryTimestamp(PlanBoundaryAxis::presentation, 700, 500), 700);
    EXPECT_EQ(planBoundaryAxisForContainer("mov,mp4,m4a,3gp,3g2,mj2"), PlanBoundaryAxis::decode);
    EXPECT_EQ(planBoundaryAxisForContainer("matroska,webm"), PlanBoundaryAxis::presentation);
    EXPECT_EQ(planBoundaryAxisForContainer("webm"), PlanBoundaryAxis::presentation);
    EXPECT_EQ(planBoundaryAxisForContainer(std::nullopt), PlanBoundaryAxis::decode);
}

TEST(VODSegmentCutter, AdvancesOnlyAtKeyframesReachingTheNextBoundary)
{
    VODSegmentCutter cutter({0, 900000, 1800000}, 10, {0, 0, 0});
    EXPECT_EQ(cutter.advance(899999, true), 10);
    EXPECT_EQ(cutter.advance(5000000, false), 10) << "a non-keyframe never advances";
    EXPECT_EQ(cutter.advance(kNoTimestamp, true), 10);
    EXPECT_EQ(cutter.advance(900000, true), 11);
    EXPECT_EQ(cutter.advance(5000000, true), 11) << "the last planned segment is never crossed";

    VODSegmentCutter reach({0, 900000, 1800000}, 10, {0, 3000, 0});
    EXPECT_EQ(reach.peekAdvance(896999, true), 10);
    EXPECT_EQ(reach.peekAdvance(897000, true), 11);
    EXPECT_EQ(reach.current, 10) << "peek leaves the cutter unchanged";

    VODSegmentCutter fold({0, 100, 200, 300, 400}, 0, {});
    EXPECT_EQ(fold.advance(350, true), 3) << "indices 1 and 2 are folded into the segment at 350";

    VODSegmentCutter shortReach({0, 100, 200, 300}, 0, {0, 50});
    EXPECT_EQ(shortReach.advance(150, true), 1) << "boundaries past the reach list have no allowance";

    const int64_t nearMax = std::numeric_limits<int64_t>::max() - 5;
    VODSegmentCutter saturate({0, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()}, 0,
                              {0, 100});
    EXPECT_EQ(saturate.advance(nearMax, true), 1) << "the reach saturates instead of wrapping";
}

TEST(SharedRounding, TargetDurationsBucketsAndCodes)
{
    const std::vector<std::pair<double, int>> ceilings = {
        {6.0, 6}, {6.0004, 6}, {6.0006, 7}, {0.0001, 0}, {-3, 0}, {100000, 86400}, {NAN, 0}, {INFINITY, 86400}};
    for (const auto& [in, out] : ceilings)
        EXPECT_EQ(ceilingSecondsCapped(in), out) << in;
    const std::vector<std::pair<double, int>> targets = {{6.0, 9}, {2.0, 3}, {1.0, 2}, {0.2, 1}, {0, 0},
                                                         {NAN, 0}, {INFINITY, 86400}, {-INFINITY, 0}};
    for (const auto& [in, out] : targets)
        EXPECT_EQ(targetDurationForMaxSegment(in), out) << in;
    const std::vector<double> widths = {4, 4, 4};
    const std::vector<std::pair<double, int>> buckets = {{0, 0}, {3.9, 0}, {4.0, 1}, {11.99, 2}, {50, 2}, {-1, 0}};
    for (const auto& [in, out] : buckets)
        EXPECT_EQ(bucket(widths, in), out) << in;
    EXPECT_EQ(bucket({}, 3), 0);
    EXPECT_EQ(hexString(0x34323076), "420v");
    EXPECT_EQ(hexString(0x34323066), "420f");
    EXPECT_EQ(hexString(1), "0x1");
    EXPECT_EQ(hexString(65535), "0xffff");
}

} // namespace
} // namespace nimbra
