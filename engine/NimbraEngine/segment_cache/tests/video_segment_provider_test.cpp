#include "cache_fixture.h"

#include "segment_cache/live_dvr_retention_policy.h"
#include "segment_cache/video_segment_provider.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace nimbra::testing {
namespace {

using namespace std::chrono_literals;

class ProviderTest : public CacheFixture {
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        auto c = config();
        // A window slide trims the cache on a worker: tests arm this to wait for it.
        c.onResidentSetChanged = [this] {
            if (trimArmed.exchange(false))
                trimmed.set_value();
        };
        cache = SegmentCache::create(c);
    }

    VideoSegmentProvider::Config providerConfig(int segments = 100)
    {
        VideoSegmentProvider::Config c;
        c.cache = cache;
        for (int i = 0; i < segments; ++i)
            c.segments.push_back({4.0 * i, 4.0, false});
        c.codecsString = "avc1.640028";
        c.resolution = {1920, 1080};
        c.restartHandler = [this](int index) {
            {
                std::lock_guard guard(mutex);
                restarts.push_back(index);
            }
            if (restartStores)
                adopt(*cache, index);
        };
        return c;
    }

    // A live session: segments come by appends, and the producer is never moved.
    VideoSegmentProvider::Config liveConfig()
    {
        auto c = providerConfig(0);
        c.isLive = true;
        c.restartHandler = nullptr;
        return c;
    }

    std::vector<int> restartsSoFar()
    {
        std::lock_guard guard(mutex);
        return restarts;
    }

    // Runs a fetch on its own thread; `waits` clock waits of `step` each are let pass.
    bool fetchAfterWaits(VideoSegmentProvider& provider, int index, int waits, std::chrono::seconds step)
    {
        auto fetch = std::async(std::launch::async, [&] { return provider.fetchSegmentBody(index).has_value(); });
        for (int i = 0; i < waits; ++i) {
            EXPECT_TRUE(clock->waitForPendingTimers(1)) << "wait " << i;
            clock->advance(step);
        }
        EXPECT_EQ(fetch.wait_for(10s), std::future_status::ready);
        return fetch.get();
    }

    std::shared_ptr<SegmentCache> cache;
    std::mutex mutex;
    std::vector<int> restarts;
    bool restartStores = false;
    std::atomic<bool> trimArmed{false};
    std::promise<void> trimmed;
};

TEST_F(ProviderTest, PlaylistAttributesFollowTheSession)
{
    struct Case {
        int64_t bitrate;
        std::optional<int64_t> peak;
        int64_t audio;
        int64_t expected;
    };
    for (const auto& c : std::vector<Case>{{0, {}, 0, 50'000'000},
                                           {2'000'000, {}, 0, 5'000'000},
                                           {8'000'000, 20'000'000, 640'000, 24'640'000},
                                           {50'000'000, 100'000'000, 0, 120'000'000},
                                           {50'000'000, 200'000'000, 0, 160'000'000}}) {
        auto config = providerConfig();
        config.sourceBitrate = c.bitrate;
        config.sourcePeakBitrate = c.peak;
        config.bridgedAudioPeakBitrate = c.audio;
        EXPECT_EQ(VideoSegmentProvider::create(config)->peakBandwidth(), c.expected) << c.bitrate;
    }

    auto config = providerConfig();
    config.audioLanguage = "fr";
    config.audioChannelCount = 6;
    config.languageDisplayName = [](const std::string& code) -> std::optional<std::string> {
        return code == "fr" ? std::optional<std::string>("French") : std::nullopt;
    };
    auto provider = VideoSegmentProvider::create(config);
    EXPECT_EQ(provider->audioRendition()->name, "French");
    EXPECT_EQ(provider->audioChannels(), "6");
    EXPECT_EQ(provider->averageBandwidth(), 25'000'000);
    EXPECT_EQ(provider->closedCaptions(), "NONE");
    EXPECT_EQ(provider->vodListingComplete(), true);

    config = providerConfig();
    config.audioIsAtmosStreamCopy = true;
    provider = VideoSegmentProvider::create(config);
    EXPECT_EQ(provider->audioRendition()->name, "Dolby Atmos");
    EXPECT_EQ(provider->audioChannels(), "16/JOC");
    config.audioIsAtmosStreamCopy = false;
    config.audioChannelCount = 6;
    provider = VideoSegmentProvider::create(config);
    EXPECT_FALSE(provider->audioRendition());
    EXPECT_FALSE(provider->audioChannels());

    provider = VideoSegmentProvider::create(providerConfig(3));
    for (auto [seconds, index] : std::vector<std::pair<double, int>>{{0, 0}, {3.9, 0}, {4, 1}, {11.99, 2}, {100, 2}, {-1, 0}})
        EXPECT_EQ(provider->segmentIndex(seconds), index) << seconds;
}

TEST_F(ProviderTest, StoredSegmentsAreServedMappedAndLogged)
{
    LogCapture log;
    auto provider = VideoSegmentProvider::create(providerConfig());
    ASSERT_TRUE(adopt(*cache, 7, 512));
    auto fetch = provider->fetchSegment(7, nullptr);
    ASSERT_TRUE(std::holds_alternative<SharedBytes>(fetch));
    EXPECT_EQ(std::vector<uint8_t>(std::get<SharedBytes>(fetch).bytes.begin(), std::get<SharedBytes>(fetch).bytes.end()),
              readFile(*cache->segmentFileURL(7)));
    EXPECT_EQ(log.count("[HLSVideoEngine] seg7: served 512 B (wait=0.0ms cache=1 restarted=false)"), 1);
    EXPECT_EQ(provider->segmentFileURL(7), cache->segmentFileURL(7));
    EXPECT_FALSE(provider->segmentFileURL(100));
    EXPECT_EQ(provider->mediaFetchCount(), 2u);

    provider->logSegmentServe(7, VideoSegmentProvider::ServeOutcome::bytes, 512000,
                              clock->now() - std::chrono::microseconds(1'234'560), false);
    provider->logSegmentServe(3, VideoSegmentProvider::ServeOutcome::nothing, 0,
                              clock->now() - std::chrono::microseconds(2'000'400), true);
    EXPECT_EQ(log.count("[HLSVideoEngine] seg7: served 512000 B (wait=1234.6ms cache=1 restarted=false)"), 1);
    EXPECT_EQ(log.count("[HLSVideoEngine] seg3: cache miss after 2000ms (cache=1 restarted=true)"), 1);
}

TEST_F(ProviderTest, ColdRequestsWaitNearTheRestartAndRestartFarFromIt)
{
    auto config = providerConfig();
    config.lastRestartIndex = 10;
    auto provider = VideoSegmentProvider::create(config);
    // 11 is next to where the producer starts: one 30-second wait, no restart.
    EXPECT_FALSE(fetchAfterWaits(*provider, 11, 1, 30s));
    EXPECT_TRUE(restartsSoFar().empty());
    // 5 lies behind the producer: restarted there.
    restartStores = true;
    EXPECT_TRUE(fetchAfterWaits(*provider, 5, 0, 0s));
    EXPECT_EQ(restartsSoFar(), std::vector<int>{5});
}

TEST_F(ProviderTest, AProducerHeadingThereIsNotRestartedAgain)
{
    auto config = providerConfig();
    config.lastRestartIndex = 10;
    config.activeProducerBase = [] { return std::optional<int>(10); };
    auto provider = VideoSegmentProvider::create(config);
    EXPECT_FALSE(fetchAfterWaits(*provider, 14, 3, 8s));
    EXPECT_TRUE(restartsSoFar().empty());

    config.activeProducerBase = nullptr; // base unknown: moves the producer
    restartStores = true;
    provider = VideoSegmentProvider::create(config);
    EXPECT_TRUE(fetchAfterWaits(*provider, 14, 0, 0s));
    EXPECT_EQ(restartsSoFar(), std::vector<int>{14});
}

TEST_F(ProviderTest, ForwardWaitsEscalateWhenTheMarchIsFrozen)
{
    for (int i = 20; i <= 30; ++i)
        ASSERT_TRUE(adopt(*cache, i));
    auto config = providerConfig();
    config.lastRestartIndex = 20;
    auto provider = VideoSegmentProvider::create(config);
    LogCapture log;
    EXPECT_FALSE(fetchAfterWaits(*provider, 35, 1, 30s)); // just ahead: waits
    EXPECT_TRUE(restartsSoFar().empty());
    restartStores = true;
    EXPECT_TRUE(fetchAfterWaits(*provider, 35, 0, 0s)); // same front again: escalates
    EXPECT_EQ(log.count("[HLSVideoEngine] seg35: #169 forward-wait march dead (front=30 frozen across a full wait); "
                        "escalating to restart"),
              1);
    EXPECT_EQ(restartsSoFar(), std::vector<int>{35});
    EXPECT_TRUE(fetchAfterWaits(*provider, 49, 0, 0s)); // beyond the producer's reach
    EXPECT_EQ(restartsSoFar(), (std::vector<int>{35, 49}));
}

TEST_F(ProviderTest, HolesWaitBrieflyOnlyWhenTheProducerIsOnThem)
{
    for (int i : {20, 21, 22, 24, 25})
        ASSERT_TRUE(adopt(*cache, i));
    auto config = providerConfig();
    config.lastRestartIndex = 20;
    config.activeProducerBase = [] { return std::optional<int>(18); };
    restartStores = true;
    auto provider = VideoSegmentProvider::create(config);
    auto fetch = std::async(std::launch::async, [&] { return provider->fetchSegmentBody(23).has_value(); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    ASSERT_TRUE(adopt(*cache, 23)); // the producer fills the hole during the 2-second wait
    EXPECT_TRUE(fetch.get());
    EXPECT_TRUE(restartsSoFar().empty());
}

TEST_F(ProviderTest, TargetDeclarationsReanchorFoldedSegmentsAndBackwardJumps)
{
    std::vector<int> gaps;
    auto config = providerConfig();
    config.lastRestartIndex = 0;
    config.unrecoverableGapHandler = [&](int index) { gaps.push_back(index); };
    auto provider = VideoSegmentProvider::create(config);
    cache->recordFold(3, 4);
    provider->declareTarget(3);
    EXPECT_EQ(restartsSoFar(), std::vector<int>{3});
    provider->declareTarget(3); // already restarted there
    EXPECT_EQ(restartsSoFar(), std::vector<int>{3});
    cache->recordFold(3, 4);
    provider->declareTarget(3);
    EXPECT_EQ(gaps, std::vector<int>{3});

    for (int i = 40; i <= 45; ++i)
        ASSERT_TRUE(adopt(*cache, i));
    auto jump = [&](int lastRestart) {
        restarts.clear();
        auto c = providerConfig();
        c.lastRestartIndex = lastRestart;
        auto p = VideoSegmentProvider::create(c);
        p->declareTarget(50);
        restarts.clear();
        p->declareTarget(40);
        return restartsSoFar();
    };
    EXPECT_EQ(jump(60), std::vector<int>{40}); // resident only through 45, front 60
    for (int i = 46; i <= 49; ++i)
        ASSERT_TRUE(adopt(*cache, i));
    EXPECT_TRUE(jump(60).empty()); // resident through 49: eight or more ahead
}

TEST_F(ProviderTest, ReachFollowsTheLastRestartAndTheMarchFront)
{
    auto config = providerConfig();
    config.lastRestartIndex = 10;
    auto provider = VideoSegmentProvider::create(config);
    ASSERT_TRUE(adopt(*cache, 18));
    EXPECT_FALSE(provider->isWithinReach(9));
    EXPECT_TRUE(provider->isWithinReach(26));
    EXPECT_FALSE(provider->isWithinReach(27));
}

TEST_F(ProviderTest, SlowFetchesTellTheServerOnceAfterTheThreshold)
{
    auto config = providerConfig();
    config.lastRestartIndex = 0;
    auto provider = VideoSegmentProvider::create(config);
    std::promise<void> told;
    std::atomic<int> calls{0};
    auto fetch = std::async(std::launch::async, [&] {
        return provider->fetchSegment(1, [&] {
            if (++calls == 1)
                told.set_value();
        });
    });
    ASSERT_TRUE(clock->waitForPendingTimers(2)); // the signal and the segment wait
    clock->advance(2s);
    ASSERT_EQ(told.get_future().wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(adopt(*cache, 1));
    EXPECT_TRUE(std::holds_alternative<SharedBytes>(fetch.get()));
    EXPECT_EQ(calls.load(), 1);

    std::atomic<int> hits{0};
    EXPECT_TRUE(std::holds_alternative<SharedBytes>(provider->fetchSegment(1, [&] { ++hits; })));
    clock->advance(5s);
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(ProviderTest, SequentialPlaylistsGrowAsSegmentsAreFinalized)
{
    auto config = providerConfig(12);
    config.sequentialAppendPlaylist = true;
    auto provider = VideoSegmentProvider::create(config);
    LogCapture log;
    auto waiting = std::async(std::launch::async, [&] { return provider->awaitFirstListedSegment(30); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    provider->appendSequentialSegment(0, -1); // stored as 0, not listable yet
    for (int i = 1; i < 5; ++i)
        provider->appendSequentialSegment(i, 4.0);
    EXPECT_TRUE(waiting.get());
    provider->appendSequentialSegment(3, 4.0);
    EXPECT_EQ(log.count("[HLSVideoEngine] sequential segment append out of order: got index=3, expected 5; ignoring"), 1);
    const auto window = provider->mediaPlaylistWindow();
    EXPECT_EQ(window.endIndex, 5);
    EXPECT_FALSE(window.ended);
    EXPECT_EQ(provider->segmentDuration(0), 0);
    EXPECT_EQ(provider->vodListingComplete(), false);
    provider->endSequentialSource();
    EXPECT_TRUE(provider->mediaPlaylistWindow().ended);

    auto aborted = VideoSegmentProvider::create(config);
    aborted->abortSequentialStartup();
    EXPECT_FALSE(aborted->awaitFirstListedSegment(30));
}

TEST_F(ProviderTest, TheLiveWindowSlidesAndTrimsTheCacheBehindIt)
{
    auto config = liveConfig();
    config.baseLiveWindowSizing = {2, std::nullopt, 0, std::nullopt};
    auto provider = VideoSegmentProvider::create(config);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(provider->appendLiveSegment(i, i == 3 || i == 7, 2.0 * i, 2.0));
        ASSERT_TRUE(adopt(*cache, i));
    }
    EXPECT_FALSE(provider->appendLiveSegment(41, false, 0, 2));
    cache->declareTarget(5);
    LogCapture log;
    trimArmed = true;
    const auto window = provider->mediaPlaylistWindow();
    EXPECT_EQ(window.endIndex, 40);
    EXPECT_EQ(window.firstIndex, 10);
    EXPECT_EQ(window.discontinuitySequence, 2);
    EXPECT_EQ(provider->liveResidentCap(), 54);
    // The trim runs on a worker: one segment below the window stays for the player behind it.
    ASSERT_EQ(trimmed.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(cache->storedRunStart(39), 9);
    EXPECT_FALSE(provider->fetchSegmentBody(8));
    EXPECT_EQ(log.count("[HLSVideoEngine] seg8: below live window (firstVisible=10), fast 404"), 1);
    EXPECT_FALSE(provider->fetchSegmentBody(40));
}

TEST_F(ProviderTest, ARetentionBudgetNarrowsTheLiveWindowOnceWithAReason)
{
    constexpr int64_t MiB = 1024 * 1024;
    auto config = liveConfig();
    config.baseLiveWindowSizing = {2, std::nullopt, 100 * MiB, std::nullopt};
    auto provider = VideoSegmentProvider::create(config);
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(provider->appendLiveSegment(i, false, 2.0 * i, 2.0));
        ASSERT_TRUE(adopt(*cache, i, 5 * MiB));
    }
    LogCapture log;
    trimArmed = true;
    EXPECT_EQ(provider->mediaPlaylistWindow().firstIndex, 5);
    ASSERT_EQ(trimmed.get_future().wait_for(10s), std::future_status::ready);
    provider->mediaPlaylistWindow();
    EXPECT_EQ(log.count("[HLSVideoEngine] #443 live window served at 20 segments (~40s) of the 30 asked for (~60s): "
                        "100 MiB of retention holds 20 segments of 5120 KiB. The window slides here instead of the "
                        "producer parking against a resident cap it cannot pass"),
              1);
    EXPECT_EQ(provider->liveResidentCap(), 44);
}

TEST_F(ProviderTest, LiveSegmentWaitsAndBlockingReloads)
{
    auto config = liveConfig();
    auto provider = VideoSegmentProvider::create(config);
    EXPECT_EQ(provider->blockingReloadTimeout(), 18);
    ASSERT_TRUE(provider->appendLiveSegment(0, false, 0, 4));
    EXPECT_TRUE(provider->awaitMediaSequence(0, 5));

    auto waiting = std::async(std::launch::async, [&] { return provider->awaitMediaSequence(1, 0.3); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(300ms);
    EXPECT_FALSE(waiting.get());

    // Sealed at 4 s: six seconds without a new segment withdraw blocking reloads for good.
    provider->sealTargetDuration(4);
    EXPECT_EQ(provider->blockingReloadTimeout(), 12);
    EXPECT_TRUE(provider->canBlockReload());
    clock->advance(6100ms);
    EXPECT_FALSE(provider->canBlockReload());
    ASSERT_TRUE(provider->appendLiveSegment(1, false, 4, 4));
    EXPECT_FALSE(provider->canBlockReload());

    auto cancelled = std::async(std::launch::async, [&] { return provider->awaitMediaSequence(5, 30); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    provider->cancelWaiters();
    EXPECT_FALSE(cancelled.get());
}

TEST_F(ProviderTest, AnOutageClosesTheWindowOnlyWhenThePlayerRunsOutOrTheSilenceIsFinal)
{
    std::atomic<double> inHand{3};
    auto liveProvider = [&] {
        auto config = liveConfig();
        auto provider = VideoSegmentProvider::create(config);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(provider->appendLiveSegment(i, false, 6.0 * i, 6.0));
        provider->sealTargetDuration(6);
        provider->setConsumerBufferedSecondsProvider([&] { return std::optional<double>(inHand.load()); });
        return provider;
    };
    LogCapture log;
    auto provider = liveProvider();
    cache->declareTarget(9);
    clock->advance(20s); // late (past 9 s) but 15 s playable and under the 26-second limit
    EXPECT_FALSE(provider->liveWindowClosed());
    EXPECT_EQ(log.count("[VideoSegmentProvider] #446 the source has missed its cadence (quiet 20.00s, no rhythm "
                        "measured yet, TARGETDURATION 6s): the consumer is at 9 of 12 and can play for 15.0s"),
              1);
    cache->declareTarget(11);
    inHand = 5;
    EXPECT_TRUE(provider->liveWindowClosed());
    EXPECT_EQ(log.count("at 11 of 12 (quiet 20.00s, 5.0s of playable depth left, 0.0s of it still to fetch, at or "
                        "under the 6.0s the close itself needs"),
              1);
    EXPECT_FALSE(provider->hasOutageRunway());
    EXPECT_FALSE(provider->sourceResumedAfterEndlist());
    ASSERT_TRUE(provider->appendLiveSegment(12, false, 72, 6));
    EXPECT_TRUE(provider->sourceResumedAfterEndlist());
    EXPECT_TRUE(provider->hasOutageRunway());
    provider->clearLiveOutageEndlistLatch();
    EXPECT_FALSE(provider->liveWindowClosed());

    provider = liveProvider();
    cache->declareTarget(5);
    inHand = 4;
    clock->advance(30s); // 40 s playable, but 30 s of silence is past the limit
    EXPECT_TRUE(provider->liveWindowClosed());
    EXPECT_EQ(log.count("past the 26.0s at which the producer gives up a source that cuts nothing"), 1);

    provider = liveProvider();
    clock->advance(10s);
    EXPECT_FALSE(provider->liveWindowClosed());
    ASSERT_TRUE(provider->appendLiveSegment(12, false, 72, 6));
    EXPECT_FALSE(provider->liveWindowClosed());
    EXPECT_EQ(log.count("[VideoSegmentProvider] #446 the source is cutting again and the window was never closed "
                        "(it was quiet for 10.00s at the widest, and the consumer never fell below 40.0s"),
              1);
}

TEST_F(ProviderTest, TheFirstLiveManifestWaitsForTheHoldback)
{
    auto config = liveConfig();
    config.baseLiveWindowSizing = {2, std::nullopt, 0, std::nullopt};
    auto provider = VideoSegmentProvider::create(config);
    LogCapture log;
    auto first = std::async(std::launch::async, [&] { provider->awaitLiveStartup(30); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(provider->appendLiveSegment(i, false, 2.0 * i, 2.0));
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(log.count("first live manifest served after 0.000s: 3 segments / 6.000s >= 6.000s holdback "
                        "(TARGETDURATION 2s)"),
              1);
    provider->awaitLiveStartup(30); // the latch: at once
    provider->awaitLiveStartup(30);
    EXPECT_EQ(log.count("[HLSVideoEngine] repeat live manifest request held 0.000s, first-serve latch"), 1);
    EXPECT_EQ(log.count("[HLSVideoEngine] live startup policy: bounded=false grace=auto singleSegmentMinimum=off "
                        "holdbackFloor=false edgeCushion=off"),
              1);
    EXPECT_EQ(provider->liveTargetDuration(0, 9), 2);
}

TEST_F(ProviderTest, ABoundedStartServesAfterItsGraceAndTheTimeoutServesWhatThereIs)
{
    struct Case {
        const char* name;
        bool bounded;
        std::optional<double> cushion;
        std::optional<double> singleMinimum;
        std::vector<double> durations;
        std::chrono::milliseconds servedAfter;
        const char* line;
    };
    const std::vector<Case> cases{
        {"grace", true, {}, {}, {1.5, 1.5}, 1500ms,
         "first live manifest served after 1.500s: 2 segments / 3.000s < 6.000s holdback (TARGETDURATION 2s), "
         "fastZap bounded start after 1.500s grace"},
        {"singleSegment", true, {}, 2.5, {3.0}, 2000ms, "fastZap bounded start after 2.000s grace"},
        {"singleTooShort", true, {}, 4.0, {3.0}, 10000ms,
         "[HLSVideoEngine] WARNING: first live manifest served after 10.000s: 1 segments / 3.000s < 9.000s holdback "
         "(TARGETDURATION 3s), 10s timeout (undersized startup cushion)"},
        {"cushionForbidsBounded", true, 20.0, {}, {2.0, 2.0}, 10000ms, "< 20.000s holdback"},
    };
    for (const auto& c : cases) {
        auto config = liveConfig();
        config.allowsBoundedDegradedStart = c.bounded;
        config.singleSegmentStartupMinimumSeconds = c.singleMinimum;
        config.boundedStartFloorsAtHoldback = false;
        config.baseLiveWindowSizing = {2, std::nullopt, 0, c.cushion};
        auto provider = VideoSegmentProvider::create(config);
        for (std::size_t i = 0; i < c.durations.size(); ++i)
            ASSERT_TRUE(provider->appendLiveSegment(static_cast<int>(i), false, 0, c.durations[i]));
        LogCapture log;
        const auto start = clock->now();
        auto gate = std::async(std::launch::async, [&] { provider->awaitLiveStartup(10); });
        // Moves the clock from one deadline the gate waits for to the next until it serves.
        while (gate.wait_for(0ms) != std::future_status::ready) {
            EngineClock::TimePoint next;
            if (clock->waitForPendingTimers(1, 100ms) && clock->nextDeadline(next))
                clock->advanceTo(next);
        }
        EXPECT_EQ(clock->now() - start, c.servedAfter) << c.name;
        EXPECT_EQ(log.count(c.line), 1) << c.name;
    }

    auto config = liveConfig();
    auto empty = VideoSegmentProvider::create(config);
    LogCapture log;
    auto gate = std::async(std::launch::async, [&] { empty->awaitLiveStartup(10); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(10s);
    gate.get();
    EXPECT_EQ(log.count("[HLSVideoEngine] WARNING: first live manifest not served after 10.000s: no segment was cut"), 1);
}

} // namespace
} // namespace nimbra::testing
