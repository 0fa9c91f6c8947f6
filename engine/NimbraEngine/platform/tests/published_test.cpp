#include "platform/published.h"
#include "platform/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace nimbra;

TEST(Published, DeliversCurrentValueThenChangesUntilCancelled)
{
    Published<int> value(3);
    std::vector<int> seen;
    auto subscription = value.subscribe([&](const int& v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{3}));
    value.set(4);
    value = 5;
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5}));
    subscription.cancel();
    EXPECT_FALSE(subscription.isActive());
    value.set(6);
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(value.value(), 6);
    EXPECT_EQ(value.subscriberCount(), 0u);

    {
        auto scoped = value.subscribe([&](const int& v) { seen.push_back(v * 100); });
    }
    value.set(7);
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 600})) << "a destroyed subscription delivers nothing more";
}

TEST(Published, ExecutorSubscribersGetValuesInOrderOnTheirExecutor)
{
    auto main = std::make_shared<ManualMainExecutor>();
    Published<std::string> state("idle");
    std::vector<std::string> seen;
    auto subscription = state.subscribe(main, [&](const std::string& v) {
        EXPECT_TRUE(main->isCurrent());
        seen.push_back(v);
    });
    state.set("loading");
    EXPECT_TRUE(seen.empty());
    main->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"idle", "loading"}));

    // A cancelled subscription drops deliveries already queued.
    state.set("playing");
    subscription.cancel();
    main->runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(Published, ConcurrentSettersNeverDeliverOutOfOrder)
{
    Published<int> counter(0);
    std::atomic<int> lastSeen{-1};
    std::atomic<bool> backwards{false};
    auto subscription = counter.subscribe([&](const int& v) {
        if (v < lastSeen.load())
            backwards = true;
        lastSeen = v;
    });
    // One writer moves the value upward while others subscribe and cancel.
    std::thread writer([&] {
        for (int i = 1; i <= 20000; ++i)
            counter.set(i);
    });
    std::thread churn([&] {
        for (int i = 0; i < 2000; ++i) {
            auto s = counter.subscribe([](const int&) {});
        }
    });
    writer.join();
    churn.join();
    EXPECT_FALSE(backwards.load());
    EXPECT_EQ(lastSeen.load(), 20000);
    EXPECT_EQ(counter.subscriberCount(), 1u);
}

TEST(Published, CancellingFromInsideTheCallbackIsSafe)
{
    Published<int> value(0);
    std::vector<int> seen;
    Subscription subscription;
    subscription = value.subscribe([&](const int& v) {
        seen.push_back(v);
        if (v == 2)
            subscription.cancel();
    });
    value.set(1);
    value.set(2);
    value.set(3);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}
