#include "diagnostics/engine_log.h"
#include "platform/virtual_engine_clock.h"
#include "source/origin_request_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace nimbra {
namespace {

using namespace std::chrono_literals;

struct BudgetFixture : ::testing::Test {
    BudgetFixture()
    {
        budget.setClock(clock);
        EngineLog::setSystemLogWriter([this](EngineLog::Category, EngineLog::Level, const std::string& line) {
            std::lock_guard lock(mutex);
            if (line.find("[OriginBudget]") != std::string::npos)
                lines.push_back(line);
        });
    }
    ~BudgetFixture() override { EngineLog::setSystemLogWriter({}); }
    std::vector<std::string> takeLines()
    {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    // Advances the clock in small steps until `done` (real waits stay tiny).
    void pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds step = 50ms)
    {
        for (int i = 0; i < 2000 && !done(); ++i) {
            clock->advance(step);
            std::this_thread::sleep_for(1ms);
        }
    }

    std::shared_ptr<VirtualEngineClock> clock = std::make_shared<VirtualEngineClock>();
    OriginRequestBudget budget;
    std::mutex mutex;
    std::vector<std::string> lines;
    const std::string url = "http://origin.example:8096/item";
};

TEST_F(BudgetFixture, HostlessURLsHaveNoBooks)
{
    EXPECT_EQ(budget.acquire("nohost", "x", 1, true), std::nullopt);
    EXPECT_EQ(budget.tryAcquire("nohost", "x"), std::nullopt);
    EXPECT_FALSE(budget.isPacing("nohost"));
    EXPECT_EQ(budget.learnedLimit("nohost"), std::nullopt);
    EXPECT_EQ(budget.snapshot("nohost"), std::nullopt);
    EXPECT_TRUE(budget.droppedTargets("nohost").empty());
    EXPECT_EQ(budget.snapshot(url), std::nullopt);
}

TEST_F(BudgetFixture, RefusalHalvesTheCeilingAndLogsTheChange)
{
    std::vector<std::optional<OriginRequestBudget::Ticket>> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(budget.tryAcquire(url, "r"));
    for (auto& t : held)
        budget.release(t);
    EXPECT_EQ(budget.recordAnswer(url, 503, std::nullopt), 2);
    auto logged = takeLines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "[OriginBudget] http://origin.example:8096 answered 503; concurrency budget uncapped -> 2 (peak "
                         "was 5)");
    EXPECT_EQ(budget.recordAnswer(url, 503, std::nullopt), 1);
    EXPECT_EQ(budget.recordAnswer(url, 429, std::nullopt), 1);
    EXPECT_EQ(takeLines().size(), 1u) << "a ceiling already at 1 logs nothing";
    EXPECT_EQ(budget.snapshot(url)->text(), "origin=0inflight/5peak limit=1 refusals=3total");
    EXPECT_TRUE(budget.snapshot("http://origin.example/item") == std::nullopt) << "without the port: other books";
}

TEST_F(BudgetFixture, QuietPeriodsGrowWithTheStreakAndFollowRetryAfter)
{
    for (double expected : {2.0, 4.0, 8.0, 15.0, 15.0}) {
        budget.recordAnswer(url, 503, std::nullopt);
        clock->advance(std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(expected - 0.01)));
        EXPECT_EQ(budget.tryAcquire(url, "probe"), std::nullopt) << "still quiet before " << expected << " s";
        clock->advance(10ms);
        auto ticket = budget.tryAcquire(url, "probe");
        EXPECT_TRUE(ticket) << "a token once " << expected << " s have passed";
        budget.release(ticket);
    }
    struct Case {
        std::optional<double> cap;
        double retryAfter;
        double quiet;
    };
    for (const Case& c : {Case{std::nullopt, 30, 30}, Case{std::nullopt, -4, 0}, Case{5, 30, 5}}) {
        OriginRequestBudget fresh;
        fresh.setClock(clock);
        fresh.setQuietPeriodCapForTesting(c.cap);
        fresh.recordAnswer(url, 503, c.retryAfter);
        if (c.quiet > 0) {
            clock->advance(std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(c.quiet - 0.01)));
            EXPECT_EQ(fresh.tryAcquire(url, "probe"), std::nullopt) << c.retryAfter;
        }
        clock->advance(std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(std::max(c.quiet, 2.0))));
        EXPECT_TRUE(fresh.tryAcquire(url, "probe")) << c.retryAfter;
    }
    OriginRequestBudget uncapped;
    uncapped.setClock(clock);
    uncapped.setQuietPeriodCapForTesting(0.0);
    uncapped.recordAnswer(url, 503, 30.0);
    EXPECT_FALSE(uncapped.isPacing(url)) << "a cap of 0 starts no quiet period";
    EXPECT_EQ(uncapped.learnedLimit(url), 1) << "but the refusal still lowers the ceiling";
}

TEST_F(BudgetFixture, PacingEndsSixtySecondsAfterTheLastRefusalWhileTheCeilingStays)
{
    budget.recordAnswer(url, 503, std::nullopt);
    EXPECT_TRUE(budget.isPacing(url));
    clock->advance(59s);
    EXPECT_TRUE(budget.isPacing(url));
    clock->advance(1s);
    EXPECT_FALSE(budget.isPacing(url));
    EXPECT_EQ(budget.learnedLimit(url), 1);
    EXPECT_TRUE(budget.refusedRecently(url, 60));
    EXPECT_FALSE(budget.refusedRecently(url, 59));
}

TEST_F(BudgetFixture, AcquireWaitsOutRetryAfterOnTheInjectedClock)
{
    budget.recordAnswer(url, 503, 5.0);
    auto pending = std::async(std::launch::async, [&] { return budget.acquire(url, "reader", 30, false); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(4900ms);
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    EXPECT_EQ(pending.wait_for(20ms), std::future_status::timeout) << "still quiet";
    clock->advance(100ms);
    // The acquiring thread may read the clock while a step is still under way and arm its next
    // sleep at a deadline the clock has already reached: that sleep ends on a step of zero,
    // which leaves the clock at 5 s.
    while (pending.wait_for(1ms) != std::future_status::ready)
        clock->advance(0ms);
    auto ticket = pending.get();
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(ticket->granted);
    EXPECT_EQ(ticket->waitedMs, 5000);
    budget.release(ticket);
}

TEST_F(BudgetFixture, SlotsPassToWaitersAndCancelledWaitersLeaveNothingBehind)
{
    budget.setHostLimit(1, url);
    auto holder = budget.tryAcquire(url, "holder");
    ASSERT_TRUE(holder);
    EXPECT_EQ(budget.tryAcquire(url, "second"), std::nullopt);

    std::atomic<bool> cancel{false};
    auto cancelled = std::async(std::launch::async, [&] { return budget.acquire(url, "c", 10, false, [&] { return cancel.load(); }); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(1s);
    cancel = true;
    pumpUntil([&] { return cancelled.wait_for(0ms) == std::future_status::ready; });
    EXPECT_EQ(cancelled.get(), std::nullopt);
    EXPECT_EQ(budget.snapshot(url)->waiting, 0);

    auto waiter = std::async(std::launch::async, [&] { return budget.acquire(url, "w", 10, false); });
    while (budget.snapshot(url)->waiting == 0)
        std::this_thread::yield();
    budget.release(holder);
    auto handed = waiter.get();
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->granted);
    EXPECT_EQ(budget.snapshot(url)->inflight, 1) << "the slot passed without inflight dropping to 0";

    auto over = std::async(std::launch::async, [&] { return budget.acquire(url, "over", 2, true); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(2s);
    auto overTicket = over.get();
    ASSERT_TRUE(overTicket);
    EXPECT_FALSE(overTicket->granted) << "proceeded over the ceiling";
    EXPECT_EQ(budget.snapshot(url)->inflight, 2);
    budget.release(overTicket);
    budget.release(handed);
    EXPECT_EQ(budget.snapshot(url)->inflight, 0);
}

TEST_F(BudgetFixture, FoldingServesATargetThroughItsHead)
{
    const std::string cdn = "https://cdn.example/item";
    auto sourceTicket = budget.tryAcquire(url, "s");
    auto targetTicket = budget.tryAcquire(cdn, "t");
    takeLines();
    budget.foldTarget(url, cdn);
    auto logged = takeLines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("[OriginBudget] https://cdn.example:- is served through http://origin.example:8096; one "
                              "request budget for both",
                              0),
              0u);
    EXPECT_EQ(budget.snapshot(url)->inflight, 2);
    EXPECT_EQ(budget.lookupOrigin("https://cdn.example:-"), "http://origin.example:8096");
    budget.release(targetTicket);
    EXPECT_EQ(budget.snapshot(url)->inflight, 1) << "a ticket from before the fold lands on the head";
    budget.foldTarget(url, cdn);
    EXPECT_TRUE(takeLines().empty()) << "a second fold changes nothing";
    budget.release(sourceTicket);

    budget.markDropped(cdn, url);
    budget.recordAnswer(url, 503, std::nullopt);
    const auto note = budget.booksNote(url);
    ASSERT_TRUE(note);
    EXPECT_NE(note->find("1 target dropped for refusals and not seen answering since (https://cdn.example:-)"),
              std::string::npos);
}

} // namespace
} // namespace nimbra
