#include "cache_fixture.h"

#include "segment_cache/live_dvr_retention_policy.h"
#include "segment_cache/progressive_segment_reader.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace nimbra::testing {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const MappedFile> mappedBytes(const std::optional<SegmentBody>& body)
{
    if (!body || !std::holds_alternative<std::shared_ptr<const MappedFile>>(*body))
        return nullptr;
    return std::get<std::shared_ptr<const MappedFile>>(*body);
}

std::vector<int> storedIndices(SegmentCache& cache)
{
    std::vector<int> out;
    for (auto [first, last] : cache.residentRanges())
        for (int i = first; i <= last; ++i)
            out.push_back(i);
    return out;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

using SegmentCacheTest = CacheFixture;

TEST_F(SegmentCacheTest, AdoptedSegmentsGetFreshNamesAndAreReadMemoryMapped)
{
    auto cache = SegmentCache::create(config());
    const auto first = patternBytes(4096, 1);
    const auto second = patternBytes(9000, 2);
    ASSERT_TRUE(cache->adoptSegment(5, writeStaging("a.tmp", first), 4096, SegmentCache::VideoReach::syncAt(0.5)));
    EXPECT_EQ(cache->segmentFileURL(5), cache->sessionDir() / "seg-5-1.m4s");
    auto held = mappedBytes(cache->waitForSegment(5, true, 0));
    ASSERT_TRUE(held);
    EXPECT_EQ(std::vector<uint8_t>(held->data(), held->data() + held->size()), first);

    // Storing the index again swaps in a new file and unlinks the old one; a reader holding
    // the old mapping keeps its bytes.
    ASSERT_TRUE(cache->adoptSegment(5, writeStaging("b.tmp", second), 9000, SegmentCache::VideoReach::noSync()));
    EXPECT_EQ(cache->segmentFileURL(5), cache->sessionDir() / "seg-5-2.m4s");
    EXPECT_FALSE(fs::exists(cache->sessionDir() / "seg-5-1.m4s"));
    EXPECT_EQ(std::vector<uint8_t>(held->data(), held->data() + held->size()), first);
    auto now = mappedBytes(cache->waitForSegment(5, false, 0));
    ASSERT_TRUE(now);
    EXPECT_EQ(std::vector<uint8_t>(now->data(), now->data() + now->size()), second);
    EXPECT_EQ(cache->totalBytes(), 9000);
    EXPECT_EQ(residentChanges.load(), 1);
    EXPECT_EQ(cache->videoReach(5), SegmentCache::VideoReach::noSync());
    EXPECT_FALSE(fs::exists(staging / "a.tmp"));
}

TEST_F(SegmentCacheTest, FailedOrLateAdoptionsStoreNothing)
{
    auto cache = SegmentCache::create(config());
    ASSERT_TRUE(adopt(*cache, 3));
    // A staging file that is not there: the move fails, the stored entry of 3 stays.
    EXPECT_FALSE(cache->adoptSegment(3, staging / "missing.tmp", 10, SegmentCache::VideoReach::noSync()));
    EXPECT_EQ(cache->lastFailure(), SessionCacheFailureReason::adoptFailed);
    EXPECT_TRUE(cache->segmentFileURL(3));
    EXPECT_EQ(cache->totalBytes(), 16);

    EXPECT_EQ(cache->close(SessionCacheCleanupReason::sessionStopped), SessionCacheCleanupResult::succeeded);
    EXPECT_FALSE(fs::exists(cache->sessionDir()));
    const auto late = writeStaging("late.tmp", patternBytes(8, 0));
    EXPECT_FALSE(cache->adoptSegment(4, late, 8, SegmentCache::VideoReach::noSync()));
    EXPECT_FALSE(fs::exists(late));
    EXPECT_EQ(cache->storedSegmentCount(), 0);
    // A second close changes nothing and answers the first result.
    EXPECT_EQ(cache->close(SessionCacheCleanupReason::loadFailed), SessionCacheCleanupResult::succeeded);
    const auto status = cache->residencySnapshot(SessionCacheRoute::loopbackFMP4, std::nullopt, std::nullopt, 0,
                                                 SessionCacheCapability::active);
    EXPECT_EQ(status.capability, "inactive");
    EXPECT_EQ(status.cleanupReason, SessionCacheCleanupReason::sessionStopped);
    EXPECT_EQ(status.currentResidentBytes, 0);
}

TEST_F(SegmentCacheTest, SessionFolderDeletedUnderneathIsRestoredWithItsMarker)
{
    auto cache = SegmentCache::create(config());
    fs::remove_all(cache->sessionDir());
    ASSERT_TRUE(adopt(*cache, 0));
    EXPECT_TRUE(fs::exists(cache->sessionDir() / "seg-0-1.m4s"));
    // The restored folder's marker is held again: a second taker is refused.
    EXPECT_EQ(SegmentCache::acquireLiveMarker(cache->sessionDir(), "[Test]"), -1);
    EXPECT_EQ(fs::status(cache->sessionDir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SegmentCacheTest, WaitsEndWithTheAdoptionTheDeadlineOrTheClose)
{
    auto cache = SegmentCache::create(config());
    const auto file = writeStaging("w.tmp", patternBytes(100, 9));
    cache->recordSegmentLocation(7, file);

    // Not progressive: waits for the adoption's broadcast, then answers the whole bytes.
    auto waiting = std::async(std::launch::async, [&] { return mappedBytes(cache->waitForSegment(7, false, 30)); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    ASSERT_TRUE(cache->adoptSegment(7, file, 100, SegmentCache::VideoReach::noSync()));
    auto body = waiting.get();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), 100u);

    // The deadline passes on the clock.
    auto timedOut = std::async(std::launch::async, [&] { return cache->waitForSegment(8, true, 5).has_value(); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(std::chrono::seconds(5));
    EXPECT_FALSE(timedOut.get());

    // A close wakes every waiter at once.
    auto closed = std::async(std::launch::async, [&] { return cache->waitForSegment(9, true, 30).has_value(); });
    auto init = std::async(std::launch::async, [&] { return cache->waitForInitSegment(30).has_value(); });
    ASSERT_TRUE(clock->waitForPendingTimers(2));
    cache->close(SessionCacheCleanupReason::sessionStopped);
    EXPECT_FALSE(closed.get());
    EXPECT_FALSE(init.get());
}

TEST_F(SegmentCacheTest, StoredSegmentWinsOverProgressiveAndStagingOpensProgressively)
{
    auto cache = SegmentCache::create(config());
    ASSERT_TRUE(adopt(*cache, 1));
    cache->recordSegmentLocation(1, writeStaging("again.tmp", patternBytes(4, 0)));
    EXPECT_TRUE(mappedBytes(cache->waitForSegment(1, true, 0)));

    cache->recordSegmentLocation(2, writeStaging("growing.tmp", patternBytes(4, 0)));
    auto body = cache->waitForSegment(2, true, 0);
    ASSERT_TRUE(body);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<ProgressiveSegmentReader>>(*body));
    EXPECT_EQ(std::get<std::shared_ptr<ProgressiveSegmentReader>>(*body)->index(), 2);

    // A staging record whose file cannot be opened is forgotten; the wait goes on.
    cache->recordSegmentLocation(3, staging / "gone.tmp");
    EXPECT_FALSE(cache->waitForSegment(3, true, 0));
    EXPECT_EQ(cache->stagingState(3, staging / "gone.tmp").kind, StagingState::Kind::untracked);
}

TEST_F(SegmentCacheTest, VanishedFilesAreDroppedFromTheBookkeeping)
{
    auto cache = SegmentCache::create(config());
    ASSERT_TRUE(adopt(*cache, 4, 50));
    ASSERT_TRUE(adopt(*cache, 5, 70));
    fs::remove(*cache->segmentFileURL(4));
    EXPECT_FALSE(cache->segmentFileURL(4));
    EXPECT_FALSE(cache->videoReach(4));
    EXPECT_EQ(cache->totalBytes(), 70);
    fs::remove(*cache->segmentFileURL(5));
    EXPECT_FALSE(cache->waitForSegment(5, false, 0));
    EXPECT_EQ(cache->storedSegmentCount(), 0);
}

TEST_F(SegmentCacheTest, FoldsCountOnlyUnstoredIndicesUntilAdopted)
{
    auto cache = SegmentCache::create(config());
    ASSERT_TRUE(adopt(*cache, 4));
    cache->recordFold(3, 6);
    cache->recordFold(6, 6);
    {
        auto guard = cache->lock();
        EXPECT_EQ(cache->foldCount(3), 1);
        EXPECT_EQ(cache->foldCount(4), 0);
        EXPECT_EQ(cache->foldCount(5), 1);
        EXPECT_EQ(cache->foldCount(6), 0);
    }
    ASSERT_TRUE(adopt(*cache, 5));
    auto guard = cache->lock();
    EXPECT_EQ(cache->foldCount(5), 0);
}

TEST_F(SegmentCacheTest, InitSegmentVersionsApplyFromTheirSegment)
{
    auto cache = SegmentCache::create(config());
    EXPECT_FALSE(cache->initSegment(0));
    EXPECT_FALSE(cache->waitForInitSegment(0));
    cache->setInitSegment({0});
    cache->recordInitSegment({30}, 30);
    cache->recordInitSegment({10}, 10);
    const std::vector<std::pair<int, int>> versions{{9, 0}, {10, 2}, {29, 2}, {30, 1}, {500, 1}};
    for (auto [segment, version] : versions)
        EXPECT_EQ(cache->initSegmentVersion(segment), version) << segment;
    cache->recordInitSegment({11}, 10);
    EXPECT_EQ(cache->initSegment(2), std::vector<uint8_t>{11});
    EXPECT_EQ(cache->initSegment(1), std::vector<uint8_t>{30});
    EXPECT_EQ(cache->initSegment(0), std::vector<uint8_t>{0});
    EXPECT_FALSE(cache->initSegment(3));
}

TEST_F(SegmentCacheTest, InitSegmentWaitReturnsWhenTheProducerSetsIt)
{
    auto cache = SegmentCache::create(config());
    auto waiting = std::async(std::launch::async, [&] { return cache->waitForInitSegment(30); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    cache->setInitSegment({1, 2, 3});
    EXPECT_EQ(waiting.get(), (std::vector<uint8_t>{1, 2, 3}));
}

// Retention rules, each case from a fresh cache.
struct RetentionCase {
    const char* name;
    int64_t budget;
    bool live;
    std::optional<int64_t> liveBytes; // live: the policy's retention bytes
    int first, last;                  // stored indices
    int64_t size;
    int target;                       // declared after storing; -1: none
    int floor;                        // live retention floor
    std::vector<int> expected;
    int evictions;
};

class RetentionRules : public CacheFixture, public ::testing::WithParamInterface<RetentionCase> {};

TEST_P(RetentionRules, KeepWhatTheRuleKeeps)
{
    const auto& c = GetParam();
    auto config = this->config();
    config.retentionBudgetBytes = c.budget;
    if (c.live) {
        config.nativeLiveDVRPolicy = std::make_shared<LiveDVRRetentionPolicy>(clock);
        config.nativeLiveDVRPolicy->store({std::nullopt, *c.liveBytes}, clock->now() + std::chrono::hours(1));
    }
    auto cache = SegmentCache::create(config);
    // Store in order with no target: live keeps all when R holds them; VOD keeps all.
    for (int i = c.first; i <= c.last; ++i)
        ASSERT_TRUE(adopt(*cache, i, static_cast<std::size_t>(c.size)));
    if (c.target >= 0)
        cache->declareTarget(c.target);
    if (c.floor > 0)
        cache->raiseNativeLiveRetentionFloor(c.floor);
    EXPECT_EQ(storedIndices(*cache), c.expected);
    auto guard = cache->lock();
    EXPECT_EQ(cache->evictionCount(), c.evictions);
}

constexpr int64_t MB = 10'000'000;

INSTANTIATE_TEST_SUITE_P(
    SegmentCache, RetentionRules,
    ::testing::Values(
        RetentionCase{"vodWindow", 0, false, {}, 10, 80, 16, 50, 0, range(30, 80), 20},
        RetentionCase{"vodBudgetFillsBelow", 10 * MB, false, {}, 10, 25, MB, 40, 0, range(16, 25), 6},
        RetentionCase{"vodKeepRangeAloneExceeds", 10 * MB, false, {}, 5, 45, MB, 40, 0, range(20, 45), 15},
        RetentionCase{"vodNoTarget", 1, false, {}, 0, 30, MB, -1, 0, range(0, 30), 0},
        RetentionCase{"liveLapsedKeepsNewestEight", 0, true, 0, 0, 100, 16, -1, 0, range(93, 100), 0},
        RetentionCase{"liveFloorSparesPlayWindow", 0, true, 1'000'000, 30, 100, 16, 70, 60, range(50, 100), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SegmentCacheTest, LiveExpiryDropsHistoryOnTheClockOnceThePolicyLapses)
{
    auto policy = std::make_shared<LiveDVRRetentionPolicy>(clock);
    policy->store({600.0, 1'000'000}, clock->now() + std::chrono::seconds(10));
    auto config = this->config();
    config.nativeLiveDVRPolicy = policy;
    std::promise<void> evicted;
    config.onResidentSetChanged = [&, done = false]() mutable {
        if (!done && policy->snapshot()->retentionBytes == 0) {
            done = true;
            evicted.set_value();
        }
    };
    auto cache = SegmentCache::create(config);
    for (int i = 0; i <= 20; ++i)
        ASSERT_TRUE(adopt(*cache, i));
    EXPECT_EQ(cache->storedSegmentCount(), 21);
    cache->startNativeLiveExpiry();
    cache->startNativeLiveExpiry(); // armed once
    EXPECT_EQ(clock->pendingTimerCount(), 1u);

    // The policy lapses after 10 s; a tick after that trims the history. Ticks run on the
    // expiry queue, so move on a second at a time once the next tick is armed.
    auto trimmed = evicted.get_future();
    clock->advance(std::chrono::seconds(11));
    for (int tick = 0; tick < 5 && trimmed.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready; ++tick)
        if (clock->waitForPendingTimers(1, std::chrono::seconds(5)))
            clock->advance(std::chrono::seconds(1));
    ASSERT_EQ(trimmed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(storedIndices(*cache), range(13, 20));
    EXPECT_TRUE(cache->enforceLiveExpiry(9));
    EXPECT_FALSE(cache->enforceLiveExpiry(8));
    cache->close(SessionCacheCleanupReason::sessionStopped);
    EXPECT_FALSE(cache->enforceLiveExpiry(std::nullopt));
}

TEST_F(SegmentCacheTest, FetchRunsFollowForwardStepsAndRestartOnJumps)
{
    auto cache = SegmentCache::create(config());
    const std::vector<std::tuple<int, int, int>> steps{
        // declared, floor, front
        {0, -1, 0}, {1, -1, 1}, {30, 30, 30}, {31, 30, 31}, {5, 5, 5}, {2, 5, 5}};
    for (auto [index, floor, front] : steps) {
        cache->declareTarget(index);
        auto guard = cache->lock();
        EXPECT_EQ(cache->fetchFloor(), floor) << index;
        EXPECT_EQ(cache->fetchFront(), front) << index;
        EXPECT_EQ(cache->currentTargetIndex(), index);
    }
}

TEST_F(SegmentCacheTest, QueriesDescribeTheStoredRuns)
{
    auto cache = SegmentCache::create(config());
    EXPECT_TRUE(cache->residentRanges().empty());
    EXPECT_FALSE(cache->averageSegmentBytes());
    for (int i : {3, 4, 5, 9, 10})
        ASSERT_TRUE(adopt(*cache, i, static_cast<std::size_t>(i * 10)));
    EXPECT_EQ(cache->residentRanges(), (std::vector<std::pair<int, int>>{{3, 5}, {9, 10}}));
    EXPECT_EQ(cache->storedRunStart(10), 9);
    EXPECT_EQ(cache->storedRunStart(8), 9);
    {
        auto guard = cache->lock();
        EXPECT_EQ(cache->storedRunEnd(3), 5);
        EXPECT_EQ(cache->storedRunEnd(6), 5);
        EXPECT_EQ(cache->forwardBytes(), 310);
    }
    EXPECT_EQ(cache->averageSegmentBytes(), 62);
    EXPECT_EQ(cache->measuredDiskBytes(), 310);
    const auto status = cache->residencySnapshot(SessionCacheRoute::loopbackFMP4, 1000, 2000, 100,
                                                 SessionCacheCapability::active);
    EXPECT_EQ(status.playbackSafeFloorBytes, 310);
    EXPECT_EQ(status.effectiveBudgetBytes, 310);
    EXPECT_TRUE(status.hardWindowFloorExceeded);
    EXPECT_EQ(status.capability, "active");
    EXPECT_EQ(status.backwardWindowSegments, 20);
    cache->evictBelow(5);
    EXPECT_FALSE(cache->videoReach(3));
    EXPECT_EQ(cache->totalBytes(), 240);
}

} // namespace
} // namespace nimbra::testing
