#include "types/probe_control.h"

#include <gtest/gtest.h>

#include <atomic>

extern "C" {
#include <libavformat/avio.h>
}

#include "platform/virtual_engine_clock.h"

namespace {

using namespace nimbra;
using namespace std::chrono_literals;

ProbeLimits limits(double budget = 5)
{
    return ProbeLimits{1000, 10, 100, budget};
}

ProbeError::Code codeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ProbeError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no ProbeError thrown";
    return ProbeError::Code::sourceBusy;
}

TEST(ProbeControlTest, RefusesLimitsItCannotApply)
{
    const ProbeLimits bad[] = {{1000, 0, 100, 5}, {1000, 10, 0, 5}, {1000, 10, 100, 0},
        {1000, 10, 100, std::numeric_limits<double>::infinity()}, {0, 10, 100, 5}};
    for (const auto& l : bad)
        EXPECT_EQ(codeOf([&] { ProbeControl::create(l); }), ProbeError::Code::invalidLimits);
    EXPECT_NO_THROW(ProbeControl::create(std::nullopt));
    EXPECT_NO_THROW(ProbeControl::create(ProbeLimits{std::nullopt, 1, 1, 1}));
}

TEST(ProbeControlTest, DeadlineOnTheInjectedClockTimesOutAndInterrupts)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto control = ProbeControl::create(limits(5), nullptr, true, clock);
    std::atomic<int> interrupts{0};
    control->onInterrupt([&] { ++interrupts; });

    EXPECT_NO_THROW(control->checkpoint());
    EXPECT_DOUBLE_EQ(*control->timeLeft(), 5);
    clock->advance(4s);
    EXPECT_NO_THROW(control->checkpoint());
    EXPECT_EQ(interrupts, 0);
    clock->advance(1s); // the deadline timer fires on the clock, not on wall time
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(*control->timeLeft(), 0);
    EXPECT_EQ(codeOf([&] { control->checkpoint(); }), ProbeError::Code::timedOut);
    // The first failure stays the failure.
    control->fail(std::make_exception_ptr(ProbeError::sourceBusy()));
    EXPECT_EQ(codeOf([&] { control->checkpoint(); }), ProbeError::Code::timedOut);
    EXPECT_EQ(interrupts, 1);
}

TEST(ProbeControlTest, CancellationFailsTheNextCheckAndInterruptsAtOnce)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto cancellation = std::make_shared<ProbeCancellation>();
    auto control = ProbeControl::create(limits(), cancellation, true, clock);
    bool interrupted = false;
    control->onInterrupt([&] { interrupted = true; });
    cancellation->cancel();
    EXPECT_TRUE(interrupted);
    EXPECT_THROW(control->checkpoint(), CancellationError);

    // An action installed after the failure runs at once.
    bool late = false;
    control->onInterrupt([&] { late = true; });
    EXPECT_TRUE(late);
}

TEST(ProbeControlTest, CountsPacketsAndReadsWithinTheLimits)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto control = ProbeControl::create(limits(), nullptr, true, clock);
    control->countPacket(100);
    control->countPacket(1);
    EXPECT_EQ(control->packets(), 2);
    control->recordRead(600, 600);
    control->recordRead(0, 10);
    EXPECT_EQ(control->inputBytes(), 600);
    EXPECT_NO_THROW(control->check());
    control->recordRead(500, 512);
    EXPECT_EQ(codeOf([&] { control->check(); }), ProbeError::Code::inputLimit);

    auto sizes = ProbeControl::create(limits(), nullptr, true, clock);
    EXPECT_EQ(codeOf([&] { sizes->countPacket(101); }), ProbeError::Code::packetSizeLimit);
    EXPECT_EQ(sizes->packets(), 0);
    EXPECT_EQ(codeOf([&] { sizes->countPacket(1); }), ProbeError::Code::packetSizeLimit);

    auto reads = ProbeControl::create(std::nullopt, nullptr, true, clock);
    EXPECT_EQ(codeOf([&] { reads->recordRead(11, 10); }), ProbeError::Code::invalidReaderResult);
}

TEST(ProbeControlTest, FinishStopsTheDeadlineAndIgnoresLaterFailures)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto cancellation = std::make_shared<ProbeCancellation>();
    auto control = ProbeControl::create(limits(1), cancellation, true, clock);
    int interrupts = 0;
    control->onInterrupt([&] { ++interrupts; });
    control->finish();
    EXPECT_TRUE(control->isCompleted());
    EXPECT_EQ(clock->pendingTimerCount(), 0u);
    cancellation->cancel();
    control->fail(std::make_exception_ptr(ProbeError::sourceBusy()));
    EXPECT_EQ(interrupts, 0);
    EXPECT_FALSE(control->failure());
}

TEST(ProbeControlTest, InterruptCallbackStopsFFmpegOnceTheProbeFails)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto control = ProbeControl::create(limits(2), nullptr, true, clock);
    AVIOInterruptCB cb = control->interruptCallback();
    EXPECT_EQ(cb.callback(cb.opaque), 0);
    clock->advance(2s);
    EXPECT_EQ(cb.callback(cb.opaque), 1);
}

} // namespace
