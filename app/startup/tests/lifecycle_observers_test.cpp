#include "app/startup/lifecycle_observers.h"

#include "app/preference/tests/preference_fixture.h"

#include "app/preference/user_preferences.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

class LifecycleTest : public orvane::testing::PreferenceFixture {
protected:
    std::unique_ptr<UserPreferences> prefs;
    std::vector<std::pair<std::int64_t, bool>> imageSweeps;
    std::vector<bool> gameSweeps;
    int indexFlushes = 0;

    void SetUp() override
    {
        PreferenceFixture::SetUp();
        prefs = makePrefs();
    }
    ImageCacheMaintenance cache()
    {
        return ImageCacheMaintenance{[this](std::int64_t bytes, bool throttle) { imageSweeps.emplace_back(bytes, throttle); },
                                     [this](bool throttle) { gameSweeps.push_back(throttle); },
                                     [this] { ++indexFlushes; }};
    }
};

TEST_F(LifecycleTest, SweepUsesTheBudgetSetting)
{
    sweepImageCache(*prefs, cache());
    runTask(prefs->set(UserPreferences::imageCacheLimitMb(), std::int64_t{200}));
    AppLifecycle lifecycle;
    lifecycle.addObserver(std::make_unique<ImageCacheSweepObserver>(*prefs, cache()));
    lifecycle.notify(AppLifecycleState::resumed);
    lifecycle.notify(AppLifecycleState::inactive);
    lifecycle.notify(AppLifecycleState::paused);
    lifecycle.notify(AppLifecycleState::detached);
    EXPECT_EQ(imageSweeps, (std::vector<std::pair<std::int64_t, bool>>{{350LL * 1048576, false}, {209715200, true}}));
    EXPECT_EQ(gameSweeps, (std::vector<bool>{false, true}));
    EXPECT_EQ(indexFlushes, 2);
}

TEST_F(LifecycleTest, CapabilityRefreshAtMostEveryThirtySeconds)
{
    orvane::testing::VirtualClock clock;
    int refreshes = 0;
    CapabilityRefreshObserver observer(clock, [&] { ++refreshes; });
    observer.didChangeAppLifecycleState(AppLifecycleState::resumed);
    clock.advance(std::chrono::seconds(29));
    observer.didChangeAppLifecycleState(AppLifecycleState::resumed);
    observer.didChangeAppLifecycleState(AppLifecycleState::paused);
    EXPECT_EQ(refreshes, 1);
    clock.advance(std::chrono::seconds(1));
    observer.didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(LifecycleTest, OverlappingPausesRunOneFlush)
{
    PreferenceWriteFlushObserver observer(*prefs);
    store->setString(QStringLiteral("k"), QStringLiteral("v")); // a pending write
    observer.didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_FALSE(observer.flushing()); // resumed does not flush
    observer.didChangeAppLifecycleState(AppLifecycleState::paused);
    ASSERT_TRUE(observer.flushing());
    observer.didChangeAppLifecycleState(AppLifecycleState::detached); // returns at once
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !observer.flushing(); }));
    EXPECT_EQ(store->pendingWriteCount(), 0u);
}

} // namespace
