#include "segment_cache/retention_claims.h"

#include "cache_fixture.h"

#include <gtest/gtest.h>

namespace nimbra::testing {
namespace {

constexpr int64_t MiB = 1024LL * 1024;
constexpr int64_t GiB = 1024 * MiB;

TEST(RetentionClaimsTest, DvrRingRuleIsAQuarterWithinItsBounds)
{
    const std::vector<std::pair<std::optional<int64_t>, int64_t>> cases{
        {100 * GiB, 2 * GiB}, {std::nullopt, 2 * GiB}, {100 * MiB, 64 * MiB}, {10 * MiB, 64 * MiB},
        {0, 64 * MiB},        {4 * GiB, GiB}};
    for (auto [remaining, granted] : cases)
        EXPECT_EQ(RetentionClaims::dvrRingGrant(remaining), granted) << remaining.value_or(-1);
}

TEST(RetentionClaimsTest, NewClaimsSeeWhatOthersMayStillFill)
{
    auto ledger = RetentionClaims::make();
    auto first = ledger->claim(100 * GiB, RetentionClaims::dvrRingGrant);
    EXPECT_EQ(first->bytes, 2 * GiB);
    EXPECT_EQ(first->heldBackBytes, 0);

    std::optional<int64_t> seen;
    auto remember = [&](std::optional<int64_t> remaining) {
        seen = remaining;
        return int64_t{0};
    };
    // No usage source yet: the whole grant is held back.
    ledger->claim(10 * GiB, remember);
    EXPECT_EQ(seen, 8 * GiB);

    int64_t used = GiB / 2;
    first->update([&] { return used; });
    auto second = ledger->claim(10 * GiB, remember);
    EXPECT_EQ(second->heldBackBytes, 3 * GiB / 2);
    EXPECT_EQ(seen, 10 * GiB - 3 * GiB / 2);

    used = 3 * GiB; // more than granted: holds nothing back
    ledger->claim(10 * GiB, remember);
    EXPECT_EQ(seen, 10 * GiB);

    used = 0;
    ledger->claim(GiB, remember); // less free than held back
    EXPECT_EQ(seen, 0);
    ledger->claim(std::nullopt, remember);
    EXPECT_EQ(seen, std::nullopt);

    first.reset(); // released: counts no more
    ledger->claim(10 * GiB, remember);
    EXPECT_EQ(seen, 10 * GiB);
}

// A segment cache reports its stored bytes to its claim; the budget a later claim gets
// follows what the cache fills and what its live expiry drops on the clock.
using RetentionClaimsCacheTest = CacheFixture;

TEST_F(RetentionClaimsCacheTest, ACacheClaimHoldsBackWhatItHasNotFilledYet)
{
    auto ledger = RetentionClaims::make();
    auto claim = ledger->claim(1000, [](std::optional<int64_t> r) { return std::max<int64_t>(0, r.value_or(0) / 2); });
    ASSERT_EQ(claim->bytes, 500);
    auto cache = SegmentCache::create(config());
    std::weak_ptr<SegmentCache> weak = cache;
    claim->update([weak] {
        auto alive = weak.lock();
        return alive ? alive->totalBytes() : 0;
    });
    std::optional<int64_t> seen;
    auto remember = [&](std::optional<int64_t> r) {
        seen = r;
        return int64_t{0};
    };
    ledger->claim(1000, remember);
    EXPECT_EQ(seen, 500);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(adopt(*cache, i, 100));
    ledger->claim(1000, remember);
    EXPECT_EQ(seen, 800);
    cache->close(SessionCacheCleanupReason::sessionStopped);
    ledger->claim(1000, remember);
    EXPECT_EQ(seen, 500);
    claim->release();
    ledger->claim(1000, remember);
    EXPECT_EQ(seen, 1000);
}

TEST(RetentionClaimsTest, TheSharedLedgerIsOne)
{
    EXPECT_EQ(RetentionClaims::shared().get(), RetentionClaims::shared().get());
    const auto before = RetentionClaims::shared()->claimCount();
    {
        auto claim = RetentionClaims::shared()->claim(GiB, RetentionClaims::dvrRingGrant);
        EXPECT_EQ(RetentionClaims::shared()->claimCount(), before + 1);
    }
    EXPECT_EQ(RetentionClaims::shared()->claimCount(), before);
}

} // namespace
} // namespace nimbra::testing
