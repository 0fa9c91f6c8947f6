#include "platform/virtual_engine_clock.h"
#include "segment_cache/live_policy.h"
#include "segment_cache/slow_serve_signal.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>

namespace nimbra::testing {
namespace {

using namespace std::chrono_literals;

TEST(SlowServeSignalTest, FiresOnceAfterTheDelayUnlessCompletedFirst)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    std::promise<void> ran;
    std::atomic<int> runs{0};
    auto signal = SlowServeSignal::create(2.0, [&] {
        if (++runs == 1)
            ran.set_value();
    }, clock);
    clock->advance(1999ms);
    EXPECT_EQ(runs.load(), 0);
    clock->advance(1ms);
    ASSERT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
    signal->complete();
    clock->advance(10s);
    EXPECT_EQ(runs.load(), 1);

    std::atomic<int> never{0};
    auto early = SlowServeSignal::create(2.0, [&] { ++never; }, clock);
    early->complete();
    EXPECT_EQ(clock->pendingTimerCount(), 0u);
    auto dropped = SlowServeSignal::create(2.0, [&] { ++never; }, clock);
    dropped.reset(); // released without complete: the timer goes with it
    EXPECT_EQ(clock->pendingTimerCount(), 0u);
    clock->advance(5s);
    EXPECT_EQ(never.load(), 0);
}

TEST(SlowServeSignalTest, CompleteWaitsForARunningAction)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> finished{false};
    auto signal = SlowServeSignal::create(0.0, [&] {
        entered.set_value();
        released.wait();
        finished = true;
    }, clock);
    clock->advance(0ms);
    ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);
    auto completing = std::async(std::launch::async, [&] {
        signal->complete();
        return finished.load();
    });
    EXPECT_EQ(completing.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(completing.get());
}

TEST(LivePolicyTest, WindowEntries)
{
    struct Case {
        const char* name;
        double target;
        std::optional<double> window, cushion, mean;
        int64_t budget;
        std::optional<int64_t> average;
        int asked, served;
    };
    constexpr int64_t MiB = 1024 * 1024;
    const std::vector<Case> cases{
        {"default", 2, {}, {}, {}, 0, {}, 30, 30},
        {"mean", 2, {}, {}, 6.0, 0, {}, 10, 10},
        {"capped", 6, 7200, {}, {}, 0, {}, 1200, 900},
        {"cushion", 2, 60, 90, {}, 0, {}, 53, 53},
        {"zeroWindow", 2, 0, {}, {}, 0, {}, 0, 8},
        {"budgetRoomy", 2, {}, {}, {}, 500 * MiB, 5 * MiB, 30, 30},
        {"budgetTight", 2, {}, {}, {}, 100 * MiB, 5 * MiB, 30, 20},
        {"tinyTarget", 0.1, 10, {}, {}, 0, {}, 20, 20},
    };
    for (const auto& c : cases) {
        LiveWindowSizing sizing{c.target, c.window, c.budget, c.cushion};
        EXPECT_EQ(sizing.entryCount(c.mean), c.asked) << c.name;
        EXPECT_EQ(sizing.servedEntries(c.mean, c.average), c.served) << c.name;
    }
    // An expired DVR snapshot (no window, no bytes) falls back to the 60-second default.
    LiveWindowSizing base{2, 7200, 100 * MiB, std::nullopt};
    const auto lapsed = base.withSnapshot(std::nullopt, 0);
    EXPECT_EQ(lapsed.servedEntries(std::nullopt, 5 * MiB), 30);
    EXPECT_EQ(lapsed.servedEntries(std::nullopt, 5 * MiB) + LiveWindowSizing::residentCapExtra, 54);
    EXPECT_EQ(LiveWindowSizing({2, 3600, 0, {}}).startupWindowTarget(), 900);
}

TEST(LivePolicyTest, StartupSwitchesAndValues)
{
    const std::vector<std::tuple<std::map<std::string, std::string>, bool, bool>> cases{
        {{}, false, true},
        {{{"NIMBRA_BOUNDED_START_FLOOR", "1"}}, true, true},
        {{{"NIMBRA_BOUNDED_START_FLOOR", "true"}}, false, true},
        {{{"NIMBRA_FIRST_SERVE_LATCH_ALL", "0"}}, false, false},
        {{{"NIMBRA_FIRST_SERVE_LATCH_ALL", "false"}}, false, true},
    };
    for (const auto& [env, floors, latchAll] : cases) {
        const auto policy = LiveStartupPolicy::fromEnvironment([&env = env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(policy.boundedStartFloorsAtHoldback, floors);
        EXPECT_EQ(policy.firstServeLatchCoversEngineCut, latchAll);
    }
    EXPECT_EQ(LiveStartupPolicy::startupGrace(300.0), 120.0);
    EXPECT_EQ(LiveStartupPolicy::startupGrace(-1.0), std::nullopt);
    EXPECT_EQ(LiveStartupPolicy::startupGrace(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(LiveStartupPolicy::startupGrace(0.0), 0.0);
    EXPECT_EQ(LiveStartupPolicy::singleSegmentMinimum(0.0), std::nullopt);
    EXPECT_EQ(LiveStartupPolicy::singleSegmentMinimum(2.5), 2.5);
    EXPECT_EQ(LiveStartupPolicy::holdbackSeconds(2, std::nullopt), 6);
    EXPECT_EQ(LiveStartupPolicy::holdbackSeconds(2, 20.0), 20);
    EXPECT_EQ(LiveStartupPolicy::holdbackSeconds(4, 5.0), 12);
}

TEST(LivePolicyTest, OutageThresholds)
{
    EXPECT_EQ(LiveOutagePolicy::lateThresholdSeconds(6, std::nullopt), 9);
    EXPECT_EQ(LiveOutagePolicy::lateThresholdSeconds(6, 10.0), 12.5);
    EXPECT_EQ(LiveOutagePolicy::lateThresholdSeconds(6, 40.0), 26);
    EXPECT_EQ(LiveOutagePolicy::silenceLimitSeconds(6.0), 26);
    EXPECT_EQ(LiveOutagePolicy::lateThresholdSeconds(20, std::nullopt), 30);
    EXPECT_EQ(LiveOutagePolicy::silenceLimitSeconds(20.0), 30);
    EXPECT_EQ(LiveOutagePolicy::silenceLimitSeconds(std::nullopt), 0);
    EXPECT_EQ(LiveOutagePolicy::closeNeedSeconds(6.0), 6);
    EXPECT_EQ(LiveOutagePolicy::stalledAfterSeconds(4), 6);
    EXPECT_EQ(LiveOutagePolicy::blockingReloadHoldSeconds(std::nullopt), 18);
    EXPECT_EQ(LiveOutagePolicy::blockingReloadHoldSeconds(4), 12);
}

} // namespace
} // namespace nimbra::testing
