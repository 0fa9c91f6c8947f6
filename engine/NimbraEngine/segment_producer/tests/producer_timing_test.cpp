#include "segment_producer/cfr_frame_grid.h"
#include "segment_producer/producer_timing.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
}

#include <limits>
#include <vector>

namespace nimbra {
namespace {

namespace pt = producer_timing;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(ProducerTiming, PlanSlotsFollowTheBoundaries)
{
    const std::vector<int64_t> plan{0, 100, 200, 300};
    const struct {
        int64_t time;
        int slot;
    } cases[] = {{-50, 0}, {0, 0}, {99, 0}, {100, 1}, {250, 2}, {299, 2}, {300, 2}, {5000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(pt::planSlot(plan, c.time), c.slot) << c.time;
    EXPECT_EQ(pt::planSlot({}, 12345), 0);
    EXPECT_EQ(pt::planSlot({700}, 12345), 0);
}

TEST(ProducerTiming, ArithmeticSaturatesAndNeverYieldsUnset)
{
    EXPECT_EQ(pt::add(kMax, 5), kMax);
    EXPECT_EQ(pt::subtract(std::numeric_limits<int64_t>::min() + 1, 5), std::numeric_limits<int64_t>::min() + 1);
    EXPECT_NE(pt::subtract(-kMax, 1), kNoTimestamp);
    // The continuation of a last source dts near the top with a large negative old shift.
    const pt::Continuation c = pt::continuationShift(0, kMax - 10, -kMax, 3600);
    EXPECT_EQ(c.continuationDts, kMax);
    EXPECT_EQ(c.shift, -kMax);
    EXPECT_EQ(pt::continuationShift(90000, 1000, 0, 3600), (pt::Continuation{90000 - 4600, 4600}));
}

TEST(ProducerTiming, PacketDurations)
{
    const int64_t max = pt::maxVideoPacketDuration({1, 90000});
    EXPECT_EQ(max, 900000);
    EXPECT_EQ(pt::maxVideoPacketDuration({0, 1}), kMax);
    // Successor distance 0 and own 0: the fallback.
    EXPECT_EQ(pt::videoPacketDuration(1000, 1000, 0, false, max, 3600), 3600);
    // Successor 11 s later: the own duration.
    EXPECT_EQ(pt::videoPacketDuration(1000, 1000 + 990000, 3600, false, max, 1), 3600);
    EXPECT_EQ(pt::videoPacketDuration(1000, 4000, 3600, false, max, 1), 3000);
    EXPECT_EQ(pt::videoPacketDuration(1000, 4000, 3600, true, max, 1), 3600);
    // Audio keeps a valid own duration.
    EXPECT_EQ(pt::audioPacketDuration(0, 2048, 1024, false, 1), 1024);
    EXPECT_EQ(pt::audioPacketDuration(0, 2048, 0, false, 1), 2048);
    EXPECT_EQ(pt::audioPacketDuration(0, 0, 0, false, 1024), 1024);
    EXPECT_EQ(pt::audioPacketDuration(0, 2048, 0, true, 1024), 1024);
}

TEST(ProducerTiming, PrimeHuntPositions)
{
    EXPECT_EQ(pt::primeHuntPositions(600), (std::vector<double>{300, 540, 150, 450}));
    EXPECT_TRUE(pt::primeHuntPositions(1).empty());
    EXPECT_TRUE(pt::primeHuntPositions(std::numeric_limits<double>::infinity()).empty());
}

TEST(ProducerTiming, StripsAdtsHeadersOnlyWhenPayloadRemains)
{
    const struct {
        std::vector<uint8_t> bytes;
        int remaining;
    } cases[] = {
        {{0xFF, 0xF1, 1, 2, 3, 4, 5, 9, 9}, 2},            // 7-byte header (protection absent)
        {{0xFF, 0xF0, 1, 2, 3, 4, 5, 6, 7, 9, 9}, 2},      // 9-byte header with CRC
        {{0xFF, 0xF0, 1, 2, 3, 4, 5, 6, 7}, 9},            // only the header: unchanged
        {{0x21, 0x10, 1, 2, 3, 4, 5, 6, 7, 8}, 10},        // no sync word
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        AVPacket packet{};
        packet.data = bytes.data();
        packet.size = int(bytes.size());
        pt::stripADTSHeader(&packet);
        EXPECT_EQ(packet.size, c.remaining);
        EXPECT_EQ(packet.data + packet.size, bytes.data() + bytes.size());
    }
}

TEST(CFRFrameGrid, SnapsWithinOneSourceTick)
{
    const AVRational source{1, 90000};
    const AVRational output{1, 24000};
    // Frame 10 of 23.976 fps lies at 10 x 3753.75 source ticks.
    EXPECT_EQ(CFRFrameGrid::gridTimestamp(37538, source, 0, output, 1001), 10010);
    EXPECT_EQ(CFRFrameGrid::gridTimestamp(37537, source, 0, output, 1001), 10010);
    EXPECT_EQ(CFRFrameGrid::gridTimestamp(37541, source, 0, output, 1001), std::nullopt);
    EXPECT_EQ(CFRFrameGrid::gridTimestamp(kNoTimestamp, source, 0, output, 1001), std::nullopt);
    EXPECT_EQ(CFRFrameGrid::gridTimestamp(90000 + 37538, source, 90000, output, 1001), 24000 + 10010);
}

} // namespace
} // namespace nimbra
