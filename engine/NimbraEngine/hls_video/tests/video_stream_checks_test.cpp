#include "hls_video/video_stream_checks.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using namespace VideoStreamChecks;

TEST(VideoStreamChecks, FramingCountsOnePacketAtATime)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        int64_t inspected, lengthPrefixed, annexB;
    };
    const Case cases[] = {
        {"one unit filling the packet", {0, 0, 0, 2, 0x65, 0x88}, 1, 1, 0},
        {"two units", {0, 0, 0, 1, 0x65, 0, 0, 0, 1, 0x41}, 1, 1, 0},
        {"zero length", {0, 0, 0, 0, 0x65, 0x88}, 1, 0, 0},
        {"length past the end", {0, 0, 0, 9, 0x65, 0x88}, 1, 0, 0},
        {"bytes left over", {0, 0, 0, 2, 0x65, 0xaa, 0xbb}, 1, 0, 0},
        {"start code", {0, 0, 1, 0x65, 0x88, 0x99}, 1, 0, 1},
        {"four-byte start code that also parses", {0, 0, 0, 1, 0x65}, 1, 1, 0},
        {"too short to inspect", {0, 0, 1, 0x65}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        FramingCounts counts;
        countPacket(c.packet, counts);
        EXPECT_EQ(counts.inspected, c.inspected) << c.name;
        EXPECT_EQ(counts.lengthPrefixed, c.lengthPrefixed) << c.name;
        EXPECT_EQ(counts.annexB, c.annexB) << c.name;
    }
    EXPECT_EQ(verdict({4, 4, 0}), VideoNALFraming::lengthPrefixed(4));
    EXPECT_EQ(verdict({4, 0, 4}), VideoNALFraming::annexB());
    EXPECT_EQ(verdict({4, 2, 2}), std::nullopt);
    EXPECT_EQ(verdict({0, 0, 0}), std::nullopt);
}

std::vector<uint8_t> hvccWith(const std::vector<std::pair<int, std::vector<uint8_t>>>& arrays)
{
    std::vector<uint8_t> out(22, 0);
    out[0] = 1;
    out[21] = 3;
    out.push_back(uint8_t(arrays.size()));
    for (const auto& [type, nal] : arrays) {
        out.insert(out.end(), {uint8_t(0x80 | type), 0, 1, 0, uint8_t(nal.size())});
        out.insert(out.end(), nal.begin(), nal.end());
    }
    return out;
}

TEST(VideoStreamChecks, CanonicalHVCCKeepsParameterSetsAndWantedSEI)
{
    const std::vector<uint8_t> vps{0x40, 1, 2}, sps{0x42, 1, 2}, pps{0x44, 1, 2};
    const std::vector<uint8_t> sei176{0x4e, 1, 176, 1, 0x80}, sei5{0x4e, 1, 5, 1, 0x80};
    EXPECT_EQ(canonicalizeHVCC(hvccWith({{32, vps}, {33, sps}, {34, pps}}), {}), std::nullopt);

    const auto withSEI = hvccWith({{32, vps}, {33, sps}, {34, pps}, {39, sei176}, {39, sei5}});
    EXPECT_EQ(canonicalizeHVCC(withSEI, {}), hvccWith({{32, vps}, {33, sps}, {34, pps}}));
    auto multiview = hvccWith({{32, vps}, {33, sps}, {34, pps}});
    multiview[22] = 4;
    multiview.insert(multiview.end(), {0xa7, 0, 1, 0, uint8_t(sei176.size())});
    multiview.insert(multiview.end(), sei176.begin(), sei176.end());
    EXPECT_EQ(canonicalizeHVCC(withSEI, {176}), multiview);

    auto truncated = withSEI;
    truncated.resize(truncated.size() - 2);
    EXPECT_EQ(canonicalizeHVCC(truncated, {}), std::nullopt);
}

TEST(VideoStreamChecks, SampleAspectRatio)
{
    auto same = [](AVRational a, AVRational b) { return a.num == b.num && a.den == b.den; };
    EXPECT_TRUE(same(sanitizedSampleAspectRatio({64, 45}, {1, 1}, 720, 576), {64, 45}));
    EXPECT_TRUE(same(sanitizedSampleAspectRatio({1, 1}, {1, 1}, 720, 576), {0, 1}));
    EXPECT_TRUE(same(sanitizedSampleAspectRatio({300, 1}, {0, 1}, 0, 0), {0, 1}));
    EXPECT_TRUE(same(sanitizedSampleAspectRatio({0, 1}, {4, 3}, 720, 480), {4, 3}));
}

TEST(VideoStreamChecks, FrameGridOnlyWhereTheTimeBaseCannotExpressTheRate)
{
    EXPECT_FALSE(frameGrid({1, 1000}, {25, 1}, 0));
    const auto ntsc = frameGrid({1, 1000}, {24000, 1001}, 7);
    ASSERT_TRUE(ntsc);
    EXPECT_EQ(ntsc->outputTimeBase.den, 24000);
    EXPECT_EQ(ntsc->frameTicks, 1001);
    EXPECT_EQ(ntsc->originPts, 7);
    const auto film = frameGrid({1, 1000}, {24, 1}, 0);
    ASSERT_TRUE(film);
    EXPECT_EQ(film->frameTicks, 3750);
    EXPECT_FALSE(frameGrid({1, 1000}, {17, 1}, 0)); // not a common rate
}

} // namespace
} // namespace nimbra
