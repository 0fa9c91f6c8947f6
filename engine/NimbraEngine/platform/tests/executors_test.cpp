#include "platform/blocking_pool.h"
#include "platform/cancellation.h"
#include "platform/engine_task.h"
#include "platform/executor.h"
#include "platform/serial_queue.h"
#include "platform/thread_name.h"
#include "platform/virtual_engine_clock.h"

#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <vector>

using namespace nimbra;
using namespace std::chrono_literals;

using orvane::testing::pollUntil;

TEST(Cancellation, CallbacksRunOnceAndRegistrationsEnd)
{
    CancellationSource source;
    auto token = source.token();
    int fired = 0;
    int removed = 0;
    auto kept = token.onCancel([&] { ++fired; });
    auto dropped = token.onCancel([&] { ++removed; });
    dropped.reset();
    EXPECT_FALSE(token.isCancelled());
    EXPECT_TRUE(source.cancel());
    EXPECT_FALSE(source.cancel());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_THROW(token.throwIfCancelled(), CancellationError);

    // Registering on a cancelled token runs the callback at once, on this thread.
    int late = 0;
    auto registration = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);

    // A default token is never cancelled and takes no callbacks.
    CancellationToken never;
    EXPECT_FALSE(never.canBeCancelled());
    auto none = never.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(Cancellation, ChildSourceFollowsItsParentOnly)
{
    CancellationSource parent;
    CancellationSource child(parent.token());
    CancellationSource sibling(parent.token());
    sibling.cancel();
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
}

TEST(VirtualEngineClock, TimersFireByTheClockInDeadlineOrder)
{
    VirtualEngineClock clock;
    std::vector<int> fired;
    const auto start = clock.now();
    std::vector<EngineClock::TimePoint> firedAt;
    clock.scheduleAfter(3s, [&] { fired.push_back(3); firedAt.push_back(clock.now()); });
    clock.scheduleAfter(1s, [&] { fired.push_back(1); firedAt.push_back(clock.now()); });
    auto cancelled = clock.scheduleAfter(2s, [&] { fired.push_back(2); });
    cancelled.cancel();
    // A timer scheduled while another fires, still inside the advanced span, fires too.
    clock.scheduleAfter(2500ms, [&] { clock.scheduleAfter(100ms, [&] { fired.push_back(26); }); });

    clock.advance(999ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(10s);
    EXPECT_EQ(fired, (std::vector<int>{1, 26, 3}));
    ASSERT_EQ(firedAt.size(), 2u);
    EXPECT_EQ(firedAt[0] - start, 1s);
    EXPECT_EQ(firedAt[1] - start, 3s);
    EXPECT_EQ(clock.now() - start, 10999ms);
}

TEST(VirtualEngineClock, SleepWakesWhenAdvancedOrCancelled)
{
    VirtualEngineClock clock;
    std::atomic<int> outcome{-1};
    std::thread sleeper([&] { outcome = clock.sleepFor(60s) ? 1 : 0; });
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(59s);
    EXPECT_EQ(clock.pendingTimerCount(), 1u) << "the sleeper's wake-up is still ahead on the clock";
    EXPECT_EQ(outcome.load(), -1) << "the sleeper woke before its time on the clock";
    clock.advance(1s);
    sleeper.join();
    EXPECT_EQ(outcome.load(), 1);

    CancellationSource source;
    std::atomic<int> cancelledOutcome{-1};
    std::thread cancelled([&] { cancelledOutcome = clock.sleepFor(3600s, source.token()) ? 1 : 0; });
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    source.cancel();
    cancelled.join();
    EXPECT_EQ(cancelledOutcome.load(), 0);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(SerialQueue, RunsInOrderOneAtATimeUnderItsName)
{
    auto queue = SerialQueue::create("nimbra.test.serial.queue");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    std::string threadName;
    for (int i = 0; i < 500; ++i) {
        queue->post([&, i] {
            if (running.fetch_add(1) != 0)
                ++overlap;
            order.push_back(i);
            if (i == 0)
                threadName = currentThreadName();
            running.fetch_sub(1);
        });
    }
    EXPECT_EQ(queue->sync([&] { return static_cast<int>(order.size()); }), 500);
    EXPECT_EQ(overlap.load(), 0);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_EQ(threadName, "nimbra.test.ser") << "thread names are cut to Linux's 15 characters";
    // sync from the queue itself runs inline instead of deadlocking.
    EXPECT_EQ(queue->sync([&] { return queue->sync([&] { return queue->isCurrent() ? 7 : 0; }); }), 7);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, DelayedWorkWaitsForTheClock)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto queue = SerialQueue::create("nimbra.delay", clock);
    std::atomic<int> ran{0};
    queue->postAfter(5s, [&] { ran = 5; });
    auto dropped = queue->postAfter(1s, [&] { ran = 1; });
    dropped.cancel();
    clock->advance(4s);
    queue->sync([] {});
    EXPECT_EQ(ran.load(), 0);
    clock->advance(1s);
    ASSERT_TRUE(pollUntil([&] { return ran.load() == 5; }));
}

TEST(ManualMainExecutor, RunUntilIdleRunsNestedWork)
{
    auto main = std::make_shared<ManualMainExecutor>();
    std::vector<std::string> log;
    main->post([&] {
        EXPECT_TRUE(main->isCurrent());
        log.push_back("a");
        main->post([&] { log.push_back("c"); });
    });
    main->post([&] { log.push_back("b"); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(main->runUntilIdle(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(main->isCurrent());

    std::thread other([&] { main->post([&] { log.push_back("from another thread"); }); });
    EXPECT_TRUE(main->runUntil([&] { return log.size() == 4; }));
    other.join();
}

TEST(BlockingPool, GrowsSoBlockedCallsNeverWaitForEachOther)
{
    auto pool = BlockingPool::create("nimbra.test.blk", 64, 200ms);
    constexpr int kCalls = 12;
    // Every call blocks until all of them are running at the same time; a fixed-size pool
    // smaller than kCalls would never get there.
    std::latch allRunning(kCalls);
    std::atomic<int> done{0};
    for (int i = 0; i < kCalls; ++i) {
        pool->post([&] {
            allRunning.arrive_and_wait();
            ++done;
        });
    }
    ASSERT_TRUE(pollUntil([&] { return done.load() == kCalls; }));
    EXPECT_GE(pool->threadCount(), static_cast<std::size_t>(kCalls));
    // Idle threads retire.
    ASSERT_TRUE(pollUntil([&] { return pool->threadCount() == 0; }));
}

TEST(EngineTask, CancellingAParentCancelsItsChildren)
{
    auto queue = SerialQueue::create("nimbra.task");
    auto blocking = BlockingPool::shared();
    std::promise<EngineTask<int>> childPromise;
    auto parent = EngineTask<int>::spawn(blocking, [&](const CancellationToken& token) {
        auto child = EngineTask<int>::spawn(blocking, [](const CancellationToken& childToken) {
            // A blocking wait that only cancellation ends.
            std::mutex m;
            std::condition_variable cv;
            bool woke = false;
            auto r = childToken.onCancel([&] {
                std::lock_guard l(m);
                woke = true;
                cv.notify_all();
            });
            std::unique_lock l(m);
            cv.wait(l, [&] { return woke; });
            TaskContext::checkCancellation();
            return 1;
        });
        childPromise.set_value(child);
        child.waitFor(10s);
        token.throwIfCancelled();
        return 2;
    });
    auto child = childPromise.get_future().get();
    EXPECT_FALSE(child.isFinished());
    parent.cancel();
    ASSERT_TRUE(child.waitFor(5s));
    EXPECT_THROW(child.get(), CancellationError);
    EXPECT_THROW(parent.get(), CancellationError);

    // A detached task is not cancelled with the task that started it.
    EngineTask<int> detached;
    auto outer = EngineTask<void>::spawn(queue, [&](const CancellationToken&) {
        detached = EngineTask<int>::detached(blocking, [](const CancellationToken& t) { return t.isCancelled() ? 0 : 9; });
    });
    outer.cancel();
    outer.waitFor(5s);
    ASSERT_TRUE(detached.isValid());
    EXPECT_EQ(detached.get(), 9);
}

TEST(EngineTask, TaskLocalValuesFollowTheWorkNotTheThread)
{
    static TaskLocal<std::string> requestLabel("none");
    auto queue = SerialQueue::create("nimbra.local");
    EXPECT_EQ(requestLabel.get(), "none");
    auto task = requestLabel.withValue("outer", [&] {
        return EngineTask<std::string>::spawn(queue, [&](const CancellationToken&) {
            const std::string seen = requestLabel.get();
            auto inner = requestLabel.withValue("inner", [&] {
                return EngineTask<std::string>::spawn(BlockingPool::shared(),
                                                      [](const CancellationToken&) { return requestLabel.get(); });
            });
            return seen + "/" + inner.get() + "/" + requestLabel.get();
        });
    });
    EXPECT_EQ(task.get(), "outer/inner/outer");
    EXPECT_EQ(requestLabel.get(), "none");
    // Work posted outside any task sees the default.
    EXPECT_EQ(queue->sync([] { return requestLabel.get(); }), "none");
}

TEST(EngineTask, ExceptionsAndValuesReachTheCaller)
{
    auto pool = EngineThreadPool::shared().concurrent();
    auto ok = EngineTask<int>::spawn(pool, [](const CancellationToken&) { return 42; });
    auto failing = EngineTask<int>::spawn(pool, [](const CancellationToken&) -> int { throw std::runtime_error("bad"); });
    EXPECT_EQ(ok.get(), 42);
    EXPECT_THROW(failing.get(), std::runtime_error);

    auto main = std::make_shared<ManualMainExecutor>();
    bool continued = false;
    ok.onFinished(main, [&] { continued = true; });
    EXPECT_FALSE(continued) << "continuations run on their executor, not inline";
    main->runUntilIdle();
    EXPECT_TRUE(continued);
}

TEST(SystemEngineClock, FiresTimersAndEndsSleepsOnTheRealClock)
{
    SystemEngineClock clock;
    const auto start = clock.now();
    std::promise<EngineClock::TimePoint> fired;
    clock.scheduleAfter(5ms, [&] { fired.set_value(clock.now()); });
    auto dropped = clock.scheduleAfter(1ms, [] { ADD_FAILURE() << "a cancelled timer fired"; });
    dropped.cancel();
    auto future = fired.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_GE(future.get() - start, 5ms);
    EXPECT_TRUE(clock.sleepFor(2ms));
    EXPECT_GE(clock.now() - start, 7ms);
}

TEST(ManualMainExecutor, RunForMovesAVirtualClockStepByStep)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto main = std::make_shared<ManualMainExecutor>(clock);
    const auto start = clock->now();
    std::vector<std::pair<int, EngineClock::Duration>> ran;
    // A polling loop: every 250 ms on the clock it posts to main and re-arms itself.
    std::function<void()> tick = [&] {
        ran.emplace_back(static_cast<int>(ran.size()), clock->now() - start);
        if (ran.size() < 4)
            clock->after(250ms, main, tick);
    };
    clock->after(250ms, main, tick);
    main->runFor(600ms);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[1].second, 500ms);
    EXPECT_EQ(clock->now() - start, 600ms);
    main->runFor(10s);
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[3].second, 1000ms);
}
