#include "diagnostics/item_diagnostics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/serial_queue.h"
#include "platform/virtual_engine_clock.h"

namespace {

using namespace nimbra;
using namespace std::chrono_literals;
using Access = ItemDiagnosticSnapshot::Access;

struct Fixture {
    std::shared_ptr<VirtualEngineClock> clock = std::make_shared<VirtualEngineClock>();
    std::shared_ptr<ManualMainExecutor> main = std::make_shared<ManualMainExecutor>();
    std::shared_ptr<SerialQueue> worker = SerialQueue::create("itemdiag.test", clock);
    std::shared_ptr<ItemDiagnosticReadPool> pool = ItemDiagnosticReadPool::create(worker, main, clock, 15.0);

    // Lets every read finish and every answer reach the main thread.
    ~Fixture()
    {
        worker->sync([] {});
        main->runUntilIdle();
    }
};

// A read that waits until the test opens the gate.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release()
    {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return open; });
    }
};

TEST(ItemDiagnosticsTest, ReadsOffTheMainThreadAndDeliversOnIt)
{
    Fixture f;
    std::atomic<uint32_t> requested{0};
    auto d = AVPlayerItemDiagnostics::create(
        [&](ItemDiagnosticRequest r) {
            requested = r.bits;
            ItemDiagnosticSnapshot s;
            s.access = std::vector<Access>{{"a", "s", 1000, 1, 0, 2}, {"b", "s", 500, 1, 0, 1}};
            return s;
        },
        [] { return std::string("item#1"); }, f.pool);
    std::vector<ItemDiagnosticRequest> served;
    d->onSnapshot = [&](const ItemDiagnosticSnapshot&, ItemDiagnosticRequest r) { served.push_back(r); };
    d->request(ItemDiagnosticRequest::access | ItemDiagnosticRequest::errors);
    ASSERT_TRUE(f.main->runUntil([&] { return !served.empty(); }));
    EXPECT_EQ(requested, 3u);
    EXPECT_EQ(served[0].bits, 3u);
    EXPECT_EQ(d->counters, (ItemLogCounters{1500, 3}));
    EXPECT_EQ(d->describeItem(), "item#1");
    EXPECT_EQ(f.pool->runningCount(), 0);
}

TEST(ItemDiagnosticsTest, RetireDeliversTheFinalCountersOrTheTimeout)
{
    Fixture f;
    auto gate = std::make_shared<Gate>();
    auto d = AVPlayerItemDiagnostics::create(
        [gate](ItemDiagnosticRequest) {
            gate->wait();
            return ItemDiagnosticSnapshot{};
        },
        nullptr, f.pool);
    int snapshots = 0;
    d->onSnapshot = [&](const ItemDiagnosticSnapshot&, ItemDiagnosticRequest) { ++snapshots; };
    std::optional<bool> completed;
    d->retire([&](const ItemLogCounters&, bool ok) { completed = ok; });
    EXPECT_TRUE(d->retired);
    EXPECT_FALSE(d->onSnapshot);
    ASSERT_TRUE(f.clock->waitForPendingTimers(1));
    f.clock->advance(15s); // the read is stuck: the timeout answers
    ASSERT_TRUE(f.main->runUntil([&] { return completed.has_value(); }));
    EXPECT_FALSE(*completed);
    gate->release();
    f.main->runFor(20ms);
    EXPECT_EQ(snapshots, 0);

    // A second retire, or a retire of an inactive object, does nothing.
    bool called = false;
    d->retire([&](const ItemLogCounters&, bool) { called = true; });
    auto inactive = AVPlayerItemDiagnostics::create(nullptr, nullptr, f.pool);
    inactive->active = false;
    inactive->retire([&](const ItemLogCounters&, bool) { called = true; });
    f.main->runFor(20ms);
    EXPECT_FALSE(called);
    EXPECT_FALSE(inactive->retired);
}

TEST(ItemDiagnosticsTest, NewAccessEntriesNeverExceedFive)
{
    Fixture f;
    auto d = AVPlayerItemDiagnostics::create(nullptr, nullptr, f.pool);
    auto log = [](int n) {
        std::vector<Access> v;
        for (int i = 0; i < n; ++i)
            v.push_back({"u" + std::to_string(i), "s", i, 1, 0, 0});
        return v;
    };
    EXPECT_EQ(d->newAccessEntries(log(2)).size(), 2u);
    EXPECT_EQ(d->newAccessEntries(log(2)).size(), 0u);
    const auto next = d->newAccessEntries(log(4));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].uri, "u2");
    EXPECT_EQ(d->newAccessEntries(log(9)).size(), 1u); // five in all
    EXPECT_EQ(d->newAccessEntries(log(12)).size(), 0u);
}

} // namespace
