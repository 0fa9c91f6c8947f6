#include "reader/detour_block_cache.h"
#include "reader/reader_session_delegates.h"
#include "reader/avio_reader.h"

#include <gtest/gtest.h>

using namespace nimbra;

namespace {

std::vector<uint8_t> block(uint8_t fill, size_t size = DetourBlockCache::kBlockSize) { return std::vector<uint8_t>(size, fill); }

TEST(DetourBlockCacheTest, ReadsStayInsideOneBlock)
{
    double now = 0;
    DetourBlockCache cache([&] { return now; });
    cache.insert(1, block(7));
    uint8_t out[100] = {};
    auto [n, hit] = cache.read(out, 100, 8388600);
    EXPECT_TRUE(hit);
    EXPECT_EQ(n, 8) << "a hit never crosses the block end";
    EXPECT_EQ(out[0], 7);
    EXPECT_FALSE(cache.read(out, 100, 8388608).second);
    EXPECT_FALSE(cache.read(out, 0, 4194304).second);
    EXPECT_FALSE(cache.read(out, 10, -1).second);
}

TEST(DetourBlockCacheTest, CapacityGrowsWhenEvictedBlocksReturnAndShrinksWhenIdle)
{
    double now = 0;
    DetourBlockCache cache([&] { return now; });
    for (int64_t i = 0; i < 9; ++i)
        cache.insert(i, block(static_cast<uint8_t>(i), 16));
    EXPECT_EQ(cache.residentBlocks(), 8);
    EXPECT_EQ(cache.evictedForCapacity(), std::vector<int64_t>{0});
    cache.insert(0, block(0, 16));
    EXPECT_EQ(cache.currentCapacity(), 9);
    EXPECT_EQ(cache.residentBlocks(), 9) << "all nine stay";

    now = 20;
    uint8_t out[4];
    EXPECT_TRUE(cache.read(out, 4, 3 * DetourBlockCache::kBlockSize).second);
    now = 31;
    EXPECT_EQ(cache.releaseIdle(30), 8) << "only the block hit at 20 s stays";
    EXPECT_EQ(cache.residentIndexes(), std::vector<int64_t>{3});
    EXPECT_EQ(cache.currentCapacity(), 8);
    cache.removeAll();
    EXPECT_EQ(cache.residentBlocks(), 0);
}

TEST(ReaderRulesTest, BackoffDelays)
{
    struct Row {
        int streak;
        bool rateLimited;
        double retryAfter;
        bool live;
        double expected;
    };
    const Row rows[] = {
        {1, false, 0, false, 1}, {2, false, 0, false, 2}, {3, false, 0, false, 4}, {4, false, 0, false, 8},
        {5, false, 0, false, 8}, {3, false, 12, false, 12}, {1, false, 30, false, 15}, {0, false, 3, false, 3},
        {0, false, -1, false, 0}, {1, true, 0.5, true, 1}, {4, true, 9, true, 5}, {2, true, 0, false, 2},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(AVIOReader::backoffDelay(row.streak, row.rateLimited, row.retryAfter, row.live), row.expected)
            << row.streak << " " << row.retryAfter;
}

TEST(ReaderRulesTest, TailSpanStartAcceptsOnlyTheLastBytesAskedFor)
{
    EXPECT_EQ(TailPrefetchDelegate::tailSpanStart("bytes 983040-1048575/1048576", 65536), 983040);
    EXPECT_EQ(TailPrefetchDelegate::tailSpanStart("bytes 983040-1048575/*", 65536), std::nullopt);
    EXPECT_EQ(TailPrefetchDelegate::tailSpanStart("bytes 983040-1048575/2000000", 65536), std::nullopt);
    EXPECT_EQ(TailPrefetchDelegate::tailSpanStart("bytes 0-99/100", 65536), std::nullopt);
    EXPECT_EQ(TailPrefetchDelegate::tailSpanStart(std::nullopt, 65536), std::nullopt);
}

TEST(ReaderRulesTest, SlowFirstByteLineSumsTheHops)
{
    HopTiming a{"origin.example", 443, 302, 600, 601.5};
    HopTiming b{"cdn.example", 8443, 206, 600.4, 900};
    EXPECT_EQ(slowFirstByteLine({a, b}, 1.5),
              "[AVIOReader] slow first byte: task=1500ms over 2 hops: origin.example:443 status=302 ttfb=600ms "
              "total=602ms -> cdn.example:8443 status=206 ttfb=600ms total=900ms");
    HopTiming exact{"origin.example", 80, std::nullopt, 1000, 1000};
    EXPECT_EQ(slowFirstByteLine({exact}, 1), std::nullopt);
    EXPECT_EQ(slowFirstByteLine({}, 9), std::nullopt);
}

} // namespace
