#include <orvane_core/clock.h>
#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>

#include <QCoroTask>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using orvane::Clock;
using orvane::testing::VirtualClock;

TEST(VirtualClock, FiresInDueOrderWithTiesInSchedulingOrder)
{
    VirtualClock clock;
    std::vector<std::string> order;
    clock.schedule(300ms, [&] { order.push_back("c300"); });
    clock.schedule(100ms, [&] { order.push_back("a100"); });
    clock.schedule(200ms, [&] { order.push_back("b200-first"); });
    clock.schedule(200ms, [&] { order.push_back("b200-second"); });
    clock.schedule(0ms, [&] { order.push_back("now"); });

    EXPECT_TRUE(order.empty()) << "nothing runs before the clock moves";
    EXPECT_EQ(clock.advance(199ms), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a100"}));
    EXPECT_EQ(clock.advance(101ms), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a100", "b200-first", "b200-second", "c300"}));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(VirtualClock, CallbacksSeeTheirDueTimeAndChainedTimersRunWithinTheSpan)
{
    VirtualClock clock;
    const auto start = clock.now();
    std::vector<std::pair<std::string, Clock::Duration>> seen;
    auto at = [&] { return clock.elapsedSince(start); };
    clock.schedule(100ms, [&] {
        seen.emplace_back("outer", at());
        clock.schedule(50ms, [&] {
            seen.emplace_back("inner", at());
            clock.schedule(0ms, [&] { seen.emplace_back("immediate", at()); });
        });
        clock.schedule(500ms, [&] { seen.emplace_back("late", at()); });
    });

    clock.advance(1s - 1ms);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::pair<std::string, Clock::Duration>{"outer", 100ms}));
    EXPECT_EQ(seen[1], (std::pair<std::string, Clock::Duration>{"inner", 150ms}));
    EXPECT_EQ(seen[2], (std::pair<std::string, Clock::Duration>{"immediate", 150ms}));
    EXPECT_EQ(seen[3], (std::pair<std::string, Clock::Duration>{"late", 600ms}));
    EXPECT_EQ(at(), 999ms);
}

TEST(VirtualClock, CancellationByHandleScopeAndContext)
{
    VirtualClock clock;
    int fired = 0;
    auto handle = clock.schedule(10ms, [&] { ++fired; });
    EXPECT_TRUE(handle.isActive());
    handle.cancel();
    EXPECT_FALSE(handle.isActive());

    {
        orvane::ScopedTimer scoped = clock.schedule(10ms, [&] { ++fired; });
        EXPECT_TRUE(scoped.isActive());
    }

    auto context = std::make_unique<QObject>();
    clock.schedule(10ms, context.get(), [&] { ++fired; });
    context.reset();

    // A callback cancelling a sibling due at the same instant.
    orvane::TimerHandle sibling;
    clock.schedule(20ms, [&] { sibling.cancel(); });
    sibling = clock.schedule(20ms, [&] { ++fired; });

    clock.advance(1s);
    EXPECT_EQ(fired, 0);

    auto done = clock.schedule(5ms, [&] { ++fired; });
    clock.advance(5ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(done.isActive()) << "a fired single-shot timer is no longer active";
    done.cancel(); // harmless after firing
}

TEST(VirtualClock, RepeatingTimerFiresOncePerIntervalUntilCancelled)
{
    VirtualClock clock;
    int ticks = 0;
    auto repeating = clock.scheduleRepeating(250ms, [&] { ++ticks; });
    clock.advance(249ms);
    EXPECT_EQ(ticks, 0);
    clock.advance(1ms);
    EXPECT_EQ(ticks, 1);
    clock.advance(1s);
    EXPECT_EQ(ticks, 5);
    clock.advance(10s);
    EXPECT_EQ(ticks, 45);
    EXPECT_TRUE(repeating.isActive());
    repeating.cancel();
    clock.advance(10s);
    EXPECT_EQ(ticks, 45);

    // A repeating timer that stops itself after three ticks.
    int selfStopping = 0;
    orvane::TimerHandle self;
    self = clock.scheduleRepeating(100ms, [&] {
        if (++selfStopping == 3)
            self.cancel();
    });
    clock.advance(1s);
    EXPECT_EQ(selfStopping, 3);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(VirtualClock, WallClockMovesWithAdvanceAndCanBeSet)
{
    const QDateTime start(QDate(2024, 2, 28), QTime(23, 59, 30), Qt::UTC);
    VirtualClock clock(start);
    EXPECT_EQ(clock.wallNow(), start);
    clock.advance(1min);
    EXPECT_EQ(clock.wallNow(), QDateTime(QDate(2024, 2, 29), QTime(0, 0, 30), Qt::UTC));
    const auto monotonic = clock.now();
    clock.setWallNow(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(clock.now(), monotonic);
    clock.advance(2s);
    EXPECT_EQ(clock.wallNow(), QDateTime(QDate(2030, 1, 1), QTime(0, 0, 2), Qt::UTC));
}

TEST(VirtualClock, AdvanceToNextJumpsToTheEarliestTimer)
{
    VirtualClock clock;
    EXPECT_EQ(clock.advanceToNext(), 0u);
    int fired = 0;
    clock.schedule(1h, [&] { ++fired; });
    EXPECT_EQ(*clock.nextDue() - clock.now(), std::chrono::steady_clock::duration(1h));
    EXPECT_EQ(clock.advanceToNext(), 1u);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock.elapsed(), 1h);
}

namespace {

QCoro::Task<void> sleeper(Clock& clock, std::vector<std::string>& log)
{
    log.push_back("before");
    co_await orvane::sleep(clock, 100ms);
    log.push_back("after 100");
    co_await orvane::sleep(clock, 50ms);
    log.push_back("after 150");
}

QCoro::Task<int> defaultClockSleeper()
{
    co_await orvane::sleep(2s);
    co_return 7;
}

} // namespace

TEST(ClockSleep, CoroutineResumesOnlyWhenTheClockAdvances)
{
    VirtualClock clock;
    std::vector<std::string> log;
    auto task = sleeper(clock, log);
    EXPECT_EQ(log, (std::vector<std::string>{"before"}));
    clock.advance(99ms);
    EXPECT_EQ(log.size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after 100"}));
    clock.advance(49ms);
    EXPECT_EQ(log.size(), 2u);
    clock.advance(1ms);
    EXPECT_EQ(log.back(), "after 150");
    EXPECT_TRUE(task.isReady());
}

TEST(ClockSleep, DefaultClockCanBeReplacedForTheScope)
{
    VirtualClock clock;
    {
        orvane::ScopedDefaultClock scoped(clock);
        EXPECT_EQ(&orvane::defaultClock(), &clock);
        auto task = defaultClockSleeper();
        clock.advance(1999ms);
        EXPECT_FALSE(task.isReady());
        clock.advance(1ms);
        ASSERT_TRUE(task.isReady());
        EXPECT_EQ(orvane::testing::runTask(std::move(task)), 7);
    }
    EXPECT_EQ(&orvane::defaultClock(), &orvane::SystemClock::instance());
}

// A sleep on behalf of an object ends at its time, or as soon as the object goes (a wait left on a
// clock that never advances again would stay suspended, its frame never freed), or at once when
// the object is already gone; the clock's timer goes with it.
TEST(ClockSleep, AnOwnedSleepEndsAtItsTimeOrWhenItsOwnerGoes)
{
    VirtualClock clock;
    auto owner = std::make_unique<QObject>();
    std::vector<std::string> log;
    auto ownedSleeper = [&](const QObject* object) -> QCoro::Task<void> {
        const bool elapsed = co_await orvane::sleep(clock, 100ms, object);
        log.push_back(elapsed ? "elapsed" : "owner gone");
    };

    auto timed = ownedSleeper(owner.get());
    clock.advance(99ms);
    EXPECT_TRUE(log.empty());
    clock.advance(1ms);
    EXPECT_EQ(log, (std::vector<std::string>{"elapsed"}));
    EXPECT_TRUE(timed.isReady());

    log.clear();
    auto abandoned = ownedSleeper(owner.get());
    EXPECT_EQ(clock.pendingCount(), 1u);
    owner.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"owner gone"}));
    EXPECT_TRUE(abandoned.isReady());
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(1s);
    EXPECT_EQ(log.size(), 1u);

    log.clear();
    auto late = ownedSleeper(owner.get());
    EXPECT_EQ(log, (std::vector<std::string>{"owner gone"}));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// The system clock over real (short) timers: fires from the event loop, cancels, repeats.
TEST(SystemClock, SingleShotRepeatingAndCancelRunOnTheEventLoop)
{
    auto& clock = orvane::SystemClock::instance();
    const auto start = clock.now();
    bool fired = false;
    bool cancelledFired = false;
    int ticks = 0;
    clock.schedule(5ms, [&] { fired = true; });
    auto cancelled = clock.schedule(1ms, [&] { cancelledFired = true; });
    cancelled.cancel();
    orvane::TimerHandle repeating;
    repeating = clock.scheduleRepeating(2ms, [&] {
        if (++ticks == 3)
            repeating.cancel();
    });
    EXPECT_FALSE(fired) << "callbacks run from the event loop, never inside schedule()";

    ASSERT_TRUE(orvane::testing::waitUntil([&] { return fired && ticks >= 3; }, 5s));
    EXPECT_GE(clock.elapsedSince(start), 5ms);
    // Let a few more intervals pass: the repeating timer stays stopped.
    bool later = false;
    clock.schedule(20ms, [&] { later = true; });
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return later; }, 5s));
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(cancelledFired);
    EXPECT_FALSE(repeating.isActive());
    EXPECT_LE(std::abs(clock.wallNow().secsTo(QDateTime::currentDateTimeUtc())), 1);
}
