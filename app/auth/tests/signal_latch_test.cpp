// The latch a startup step waits on: a release, a time-out on the virtual clock, and a latch
// destroyed under a waiting step, which must end the wait rather than leave it suspended.
#include "app/auth/services/signal_latch.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/wait_until.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(SignalLatch, AWaitEndsAtTheReleaseAtTheTimeOutOrWhenTheLatchGoes)
{
    testing::VirtualClock clock;
    auto latch = std::make_unique<SignalLatch>();
    std::optional<bool> outcome;
    auto wait = [&]() -> QCoro::Task<void> { outcome = co_await latch->waitWithin(clock, 5s); };

    auto released = wait();
    latch->release();
    ASSERT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(*outcome);

    latch = std::make_unique<SignalLatch>();
    outcome.reset();
    auto timed = wait();
    clock.advance(4999ms);
    testing::processPendingEvents();
    EXPECT_FALSE(outcome);
    clock.advance(1ms);
    ASSERT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);

    latch = std::make_unique<SignalLatch>();
    outcome.reset();
    auto abandoned = wait();
    latch.reset();
    ASSERT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
}

} // namespace
} // namespace orvane
