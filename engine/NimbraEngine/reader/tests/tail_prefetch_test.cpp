// The tail prefetch alone, against the loopback origin: the span it brings, the origins it
// leaves alone, and an origin that declines suffix ranges.
#include "reader/tail_prefetch.h"

#include "platform/virtual_engine_clock.h"
#include "reader/suffix_range_support.h"
#include "reader_test_support.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <future>
#include <mutex>

namespace nimbra {
namespace {

using orvane::testing::FakeHttpServer;
using orvane::testing::Response;

// A TailPrefetch with its hooks recorded; the fixture object stands in for the owning reader.
struct Harness {
    std::shared_ptr<VirtualEngineClock> clock = std::make_shared<VirtualEngineClock>();
    OriginRequestBudget budget;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::shared_ptr<UrlSession> session = UrlSession::create(UrlSessionConfiguration{});
    std::mutex mutex;
    std::vector<std::string> lines;
    int64_t delivered = 0;
    std::promise<TailPrefetchDelegate::Outcome> settled;
    TailPrefetch tail{clock, budget, "test",
                      TailPrefetch::Hooks{
                          [this](const TailPrefetchDelegate::Outcome& outcome) {
                              settled.set_value(outcome);
                              return outcome.isSpan;
                          },
                          [this](int64_t bytes) { delivered += bytes; },
                          [this](const std::string& line) {
                              std::lock_guard lock(mutex);
                              lines.push_back(line);
                          },
                      }};

    Harness() { budget.setClock(clock); }

    bool issue(const std::string& url, bool singleConnection = false)
    {
        return tail.issue(TailPrefetch::suffixRequest(url, std::chrono::seconds(4)), {}, std::nullopt, singleConnection,
                          session, owner);
    }
    TailPrefetchDelegate::Outcome outcome()
    {
        auto future = settled.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        // The outcome's last step is its log line (after the books are updated).
        EXPECT_TRUE(orvane::testing::pollUntil([&] {
            return logged("tail prefetch rejected") || logged("tail prefetch installed") || logged("tail prefetch dropped");
        }));
        return future.get();
    }
    bool logged(const std::string& fragment)
    {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (line.find(fragment) != std::string::npos)
                return true;
        return false;
    }
};

class TailPrefetchTest : public readertest::ProcessBooksTest {};

TEST_F(TailPrefetchTest, BringsTheLastBytesOfTheSourceAsASpan)
{
    FakeHttpServer server;
    const std::string bytes = readertest::payload(300000);
    server.serveBytes("/media", bytes);
    Harness harness;
    ASSERT_TRUE(harness.issue(server.url("/media")));
    const auto outcome = harness.outcome();
    ASSERT_TRUE(outcome.isSpan) << outcome.reason;
    EXPECT_EQ(outcome.start, 300000 - TailPrefetch::kLength);
    EXPECT_EQ(std::string(outcome.data.begin(), outcome.data.end()), bytes.substr(300000 - TailPrefetch::kLength));
    EXPECT_FALSE(harness.tail.inFlight());
    EXPECT_EQ(harness.delivered, TailPrefetch::kLength);
    EXPECT_TRUE(harness.logged("tail prefetch installed 65536B at 234464"));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest()->header("Range"), "bytes=-65536");
    const auto books = harness.budget.snapshot(server.url("/media"));
    EXPECT_TRUE(books && books->inflight == 0) << "the origin slot is given back";
}

TEST_F(TailPrefetchTest, LeavesBusyAndDecliningOriginsAlone)
{
    FakeHttpServer server;
    server.on("GET", "/whole").respond(Response::bytes(readertest::payload(200000)));
    Harness declined;
    ASSERT_TRUE(declined.issue(server.url("/whole")));
    const auto outcome = declined.outcome();
    EXPECT_FALSE(outcome.isSpan) << "a 200 with the whole body is no tail";
    EXPECT_TRUE(declined.logged("not asking this origin again this session"));
    EXPECT_TRUE(SuffixRangeSupport::shared().deniedReason(server.url("/whole")));

    Harness again;
    EXPECT_FALSE(again.issue(server.url("/other")));
    EXPECT_TRUE(again.logged("declined suffix ranges earlier this session"));

    FakeHttpServer single;
    Harness busy;
    EXPECT_FALSE(busy.issue(single.url("/media"), true));
    EXPECT_TRUE(busy.logged("down to one request at a time"));
    EXPECT_EQ(single.requestCount(), 0u);
    EXPECT_FALSE(busy.tail.inFlight());
}

TEST_F(TailPrefetchTest, AnAbandonedPrefetchHandsBackItsTaskAndAGoneOwnerOnlyItsSlot)
{
    FakeHttpServer server;
    server.on("GET", "/stall").respond(Response::stall());
    Harness harness;
    ASSERT_TRUE(harness.issue(server.url("/stall")));
    EXPECT_TRUE(harness.tail.inFlight());
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(10)));
    harness.owner.reset();
    auto task = harness.tail.abandon();
    ASSERT_TRUE(task);
    EXPECT_FALSE(harness.tail.inFlight());
    EXPECT_FALSE(harness.tail.abandon()) << "handed back once";
    task->cancel();
    server.releaseStalls();
    EXPECT_TRUE(orvane::testing::pollUntil(
        [&] {
            const auto books = harness.budget.snapshot(server.url("/stall"));
            return books && books->inflight == 0;
        }))
        << "the slot comes back though nobody settles the outcome";
    EXPECT_FALSE(harness.logged("rejected"));
}

} // namespace
} // namespace nimbra
