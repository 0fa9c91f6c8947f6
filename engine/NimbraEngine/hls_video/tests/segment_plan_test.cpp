#include "hls_video/engine_utilities.h"
#include "hls_video/hls_video_engine_error.h"
#include "hls_video/segment_plan.h"
#include "types/track_info.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace nimbra {
namespace {

using namespace SegmentPlanBuilder;
constexpr AVRational kMs{1, 1000};

std::vector<int64_t> everyMs(int64_t step, int64_t last)
{
    std::vector<int64_t> out;
    for (int64_t t = 0; t <= last; t += step)
        out.push_back(t);
    return out;
}

TEST(SegmentPlan, KeyframeAlignedPlanCutsOnTheFourSecondGridAndFoldsTheShortTail)
{
    const auto keyframes = everyMs(2000, 96000);
    ASSERT_TRUE(indexIsUsable(keyframes, kMs, 97.5, 30, 4, 60));
    const auto plan = mergingShortSegments(keyframeAlignedPlan(keyframes, kMs, 97.5), 1.0);
    ASSERT_EQ(plan.size(), 24u);
    for (size_t i = 0; i + 1 < plan.size(); ++i) {
        EXPECT_EQ(plan[i].startPts, int64_t(i) * 4000);
        EXPECT_EQ(plan[i].endPts, plan[i + 1].startPts);
    }
    EXPECT_EQ(plan.back().startPts, 92000);
    EXPECT_EQ(plan.back().endPts, 97500);
    EXPECT_DOUBLE_EQ(plan.back().durationSeconds, 5.5);
}

TEST(SegmentPlan, SparseKeyframesGiveOneIntervalPerSegment)
{
    const auto plan = keyframeAlignedPlan(everyMs(10000, 90000), kMs, 100);
    ASSERT_EQ(plan.size(), 10u);
    for (const auto& segment : plan)
        EXPECT_DOUBLE_EQ(segment.durationSeconds, 10);
}

TEST(SegmentPlan, IndexUsability)
{
    EXPECT_FALSE(indexIsUsable(everyMs(2000, 20000), kMs, 100, 30, 4, 60)); // covers 20 of 100 s
    EXPECT_FALSE(indexIsUsable({0, 40000, 80000}, kMs, 90, 30, 4, 60));     // a 40 s gap
    EXPECT_FALSE(indexIsUsable({0}, kMs, 90, 30, 4, 60));
    EXPECT_EQ(indexUnusableReason({0}, kMs), "1 IRAPs in index, need >=2");
    EXPECT_EQ(indexUnusableReason({0, 40000}, kMs), "index unusable (2 IRAPs, coverage=40.0s, largestGap=40.0s)");
}

TEST(SegmentPlan, UniformStrideCoversTheDurationAndBoundsTheCount)
{
    const auto plan = uniformStridePlan({1, 90000}, 900, 10.5, 4);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].startPts, 900);
    EXPECT_EQ(plan[2].endPts, 900 + 945000);
    EXPECT_DOUBLE_EQ(plan[2].durationSeconds, 2.5);
    EXPECT_EQ(uniformStridePlan(kMs, 0, 1e9, 4).size(), size_t(maximumSegments));
    EXPECT_TRUE(uniformStridePlan(kMs, 0, 0, 4).empty());
    EXPECT_TRUE(uniformStridePlan(kMs, INT64_MAX - 5, 10, 4).empty()); // overflow
}

TEST(SegmentPlan, StrideForSpacing)
{
    EXPECT_EQ(strideForSpacing({IRAPSpacingResult::Kind::unknown, 0}), 4.0);
    EXPECT_EQ(strideForSpacing({IRAPSpacingResult::Kind::measured, 2}), 4.0);
    EXPECT_EQ(strideForSpacing({IRAPSpacingResult::Kind::measured, 6.5}), 6.5);
    EXPECT_EQ(strideForSpacing({IRAPSpacingResult::Kind::singleIRAP, 30}), 30.0);
}

TEST(SegmentPlan, DeclaredBoundariesBackOffBeforeEachStart)
{
    const auto plan = planFromDeclaredBoundaries({0, 6, 12}, kMs, 1000, 15);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].startPts, 1000);
    EXPECT_EQ(plan[1].startPts, 1000 + 5500);
    EXPECT_EQ(plan[2].endPts, 1000 + 15000);
    EXPECT_TRUE(planFromDeclaredBoundaries({1, 6}, kMs, 0, 15).empty());
    EXPECT_TRUE(planFromDeclaredBoundaries({0, 6, 6}, kMs, 0, 15).empty());
}

TEST(SegmentPlan, MergingFoldsShortFirstAndMiddleSegments)
{
    SegmentPlan plan = {{0, 500, 0, 0.5}, {500, 4500, 0.5, 4}, {4500, 4800, 4.5, 0.3}, {4800, 9800, 4.8, 5}};
    const auto merged = mergingShortSegments(plan, 1.0);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].startPts, 0);
    EXPECT_EQ(merged[0].endPts, 4800);
    EXPECT_DOUBLE_EQ(merged[0].durationSeconds, 4.8);
}

TEST(SegmentPlan, KeyframeReachAndPeakBitrate)
{
    EXPECT_TRUE(keyframeReachTicks(0, {0, 100}, {0, 100}).empty());
    EXPECT_EQ(keyframeReachTicks(50, {0, 100, 180}, {0, 100, 200}), (std::vector<int64_t>{50, 50, 19}));
    const SegmentPlan plan = {{0, 4000, 0, 4}, {4000, 8000, 4, 4}, {8000, 9000, 8, 1}};
    EXPECT_EQ(peakSegmentBitrate(plan, {{0, 0}, {4000, 1000}, {8000, 5000}}), 8000);
    EXPECT_EQ(peakSegmentBitrate(plan, {{0, 0}, {4000, 1000}}), std::nullopt);
    EXPECT_EQ(segmentIndex(plan, -1), 0);
    EXPECT_EQ(segmentIndex(plan, 4), 1);
    EXPECT_EQ(segmentIndex(plan, 100), 2);
}

TEST(EngineUtilities, CacheBudgetRule)
{
    using HLSVideoEngineUtilities::sessionCacheBudget;
    struct Case {
        int64_t available;
        bool unknown, uncapped, live;
        std::optional<int64_t> requested;
        int64_t granted;
        std::optional<int64_t> recordedRequest;
    };
    const Case cases[] = {
        {10000000000, false, false, false, std::nullopt, 2147483648, std::nullopt},
        {10000000000, false, true, false, std::nullopt, 2500000000, std::nullopt},
        {10000000000, false, false, false, 1000000000, 1000000000, 1000000000},
        {10000000000, false, false, false, 1, 1, 1},
        {10000000000, false, false, false, 0, 1, 0},
        {10000000000, false, false, false, -5, 1, 0},
        {10000000000, false, false, true, 1000, 2147483648, std::nullopt},
        {-100, false, false, false, std::nullopt, 0, std::nullopt},
        {0, true, false, false, std::nullopt, 2147483648, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto budget = sessionCacheBudget(c.available, c.unknown, c.uncapped, c.live, c.requested);
        EXPECT_EQ(budget.grantedBytes, c.granted) << c.available << " " << c.requested.value_or(-1);
        EXPECT_EQ(budget.requestedBudgetBytes, c.recordedRequest);
    }
}

TEST(EngineUtilities, FrameDurationsAndTexts)
{
    using namespace HLSVideoEngineUtilities;
    EXPECT_EQ(mebibytes(3145727), "2 MiB");
    EXPECT_EQ(mebibytes(3145728), "3 MiB");
    EXPECT_EQ(videoFrameTicks({24000, 1001}, {1, 90000}), 3753);
    EXPECT_EQ(videoFrameTicks({0, 1}, {1, 90000}), 40);
    EXPECT_EQ(audioFrameTicks(48000, {1, 48000}, 1536), 1536);
    EXPECT_EQ(audioFrameTicks(48000, {1, 1000}, 1536), 32);
    const uint8_t three[] = {1, 2, 3};
    EXPECT_FALSE(streamInfoBlockSizes(three, 3));
    std::vector<TrackInfo> tracks(3);
    tracks[0].codec = "HDMV_PGS_SUBTITLE";
    tracks[1].codec = "subrip";
    tracks[2].codec = "ass";
    EXPECT_EQ(textSubtitleTracks(tracks).size(), 2u);
    EXPECT_EQ(makeSessionName().size(), 36u);
    EXPECT_STREQ(HLSVideoEngineError::unsupportedDVProfile(7, 6).what(),
                 "HLSVideoEngine: unsupported Dolby Vision profile 7.6");
    EXPECT_STREQ(HLSVideoEngineError::openFailed("x").what(), "HLSVideoEngine: open failed (x)");
    EXPECT_STREQ(HLSVideoEngineError::unsupportedCodec(139).what(),
                 "HLSVideoEngine: unsupported codec id 139 (only HEVC and H.264 supported)");
}

TEST(EngineUtilities, AudioSpecificConfigForADTS)
{
    struct Case {
        int rate, channels, profile;
        std::optional<std::vector<uint8_t>> config;
    };
    const Case cases[] = {
        {44100, 2, 1, std::vector<uint8_t>{0x12, 0x10}},
        {48000, 6, 1, std::vector<uint8_t>{0x11, 0xb0}},
        {48000, 8, 1, std::vector<uint8_t>{0x11, 0xb8}},
        {48000, 7, 1, std::nullopt},
        {11025, 2, -99, std::vector<uint8_t>{0x15, 0x10}},
        {44056, 2, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        AVCodecParameters* p = avcodec_parameters_alloc();
        p->codec_id = AV_CODEC_ID_AAC;
        p->sample_rate = c.rate;
        p->profile = c.profile;
        av_channel_layout_default(&p->ch_layout, c.channels);
        const bool wrote = HLSVideoEngineUtilities::synthesizeAACAudioSpecificConfig(*p);
        EXPECT_EQ(wrote, c.config.has_value()) << c.rate << " " << c.channels;
        if (wrote && c.config) {
            EXPECT_EQ(std::vector<uint8_t>(p->extradata, p->extradata + p->extradata_size), *c.config) << c.rate;
        }
        // A stream that has its configuration keeps it.
        if (wrote) {
            EXPECT_FALSE(HLSVideoEngineUtilities::synthesizeAACAudioSpecificConfig(*p));
        }
        avcodec_parameters_free(&p);
    }
}

} // namespace
} // namespace nimbra
