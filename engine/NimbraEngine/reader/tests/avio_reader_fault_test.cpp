#include "reader_test_support.h"

#include "platform/virtual_engine_clock.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace nimbra;
using namespace nimbra::readertest;
using orvane::testing::FakeHttpServer;
using orvane::testing::RecordedRequest;
using orvane::testing::Response;

namespace {

class AVIOReaderFaultTest : public ProcessBooksTest {};

// A held connection that breaks off mid-body is replaced at the first byte it did not deliver;
// the bytes already in the window are kept and nothing is fetched twice.
TEST_F(AVIOReaderFaultTest, ConnectionCutMidBodyResumesAtItsOffset)
{
    struct Case {
        const char* name;
        bool reset;
    };
    for (const Case c : {Case{"closed", false}, Case{"reset", true}}) {
        SCOPED_TRACE(c.name);
        resetProcessBooks();
        FakeHttpServer server;
        const std::string bytes = payload(12u * 1024 * 1024, 21);
        std::atomic<int> dataRequests{0};
        auto& resource = server.serveBytes("/cut.bin", bytes).adjust([&, c](Response& r, const RecordedRequest& request) {
            if (!isSuffix(request) && dataRequests++ == 0) {
                if (c.reset)
                    r.resetAfter(3000000);
                else
                    r.closeAfter(3000000);
            }
        });
        auto reader = AVIOReader::create(server.url("/cut.bin"), {}, {});
        reader->open();
        reader->endOpenPhase();
        int32_t last = 0;
        const std::string read = readToEnd(*reader, 65536, nullptr, &last);
        EXPECT_EQ(last, AVERROR_EOF);
        EXPECT_TRUE(read == bytes);

        std::vector<std::string> data;
        for (const auto& range : ranges(resource))
            if (range != "bytes=-65536")
                data.push_back(range);
        ASSERT_EQ(data.size(), 2u) << ::testing::PrintToString(data);
        EXPECT_EQ(data[0], "bytes=0-33554431");
        const int64_t resumed = rangeStart(data[1]);
        if (c.reset) {
            EXPECT_GT(resumed, 0);
            EXPECT_LE(resumed, 3000000);
        } else {
            EXPECT_EQ(data[1], "bytes=3000000-12582911");
        }
        reader->close();
        reader->closeFully();
    }
}

// After a cut, the origin refuses twice with 429: the reader backs off on its clock (no real
// waiting here: the clock is virtual), reports reconnecting, and recovers on the 206.
TEST_F(AVIOReaderFaultTest, TwoRateLimitRefusalsBackOffAndRecover)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    OriginRequestBudget budget;
    budget.setClock(clock);
    budget.setQuietPeriodCapForTesting(0);

    FakeHttpServer server;
    const std::string bytes = payload(8u * 1024 * 1024, 9);
    std::mutex timesLock;
    std::vector<std::pair<std::string, double>> dataRequests; // range, virtual seconds
    auto& resource = server.serveBytes("/busy.bin", bytes).adjust([&](Response& r, const RecordedRequest& request) {
        if (isSuffix(request))
            return;
        std::lock_guard lock(timesLock);
        dataRequests.emplace_back(request.header("Range").value_or("none"), clock->nowSeconds());
        const size_t n = dataRequests.size();
        if (n == 1)
            r.closeAfter(2000000);
        else if (n == 2 || n == 3)
            r = Response::status(429).retryAfter("1");
    });

    AVIOReader::Settings settings;
    settings.clock = clock;
    settings.budget = &budget;
    auto reader = AVIOReader::create(server.url("/busy.bin"), {}, settings);
    std::mutex phasesLock;
    std::vector<ReaderNetworkPhase> phases;
    reader->setNetworkPhaseReceiver([&](ReaderNetworkPhase phase) {
        std::lock_guard lock(phasesLock);
        phases.push_back(phase);
    });

    auto done = std::async(std::launch::async, [&] {
        reader->open();
        reader->endOpenPhase();
        int32_t last = 0;
        std::string read = readToEnd(*reader, 65536, nullptr, &last);
        return std::make_pair(read, last);
    });
    const auto started = std::chrono::steady_clock::now();
    while (done.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        clock->advance(std::chrono::milliseconds(50));
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    }
    auto [read, last] = done.get();
    EXPECT_EQ(last, AVERROR_EOF);
    EXPECT_TRUE(read == bytes);

    std::lock_guard lock(timesLock);
    ASSERT_EQ(dataRequests.size(), 4u) << ::testing::PrintToString(ranges(resource));
    EXPECT_EQ(dataRequests[0].first, "bytes=0-33554431");
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(dataRequests[i].first, "bytes=2000000-8388607") << i;
    // The recovering request waited out the backoff of the second refusal (2 s at streak 2).
    EXPECT_GE(dataRequests[3].second - dataRequests[2].second, 1.9);
    std::lock_guard phaseGuard(phasesLock);
    ASSERT_GE(phases.size(), 2u);
    EXPECT_NE(std::find(phases.begin(), phases.end(), ReaderNetworkPhase::reconnecting), phases.end());
    EXPECT_EQ(phases.back(), ReaderNetworkPhase::flowing);
    reader->close();
    reader->closeFully();
}

// A live open refused with a 5xx is asked once more after a second; 503 and 4xx fail at once.
TEST_F(AVIOReaderFaultTest, LiveOpenRefusalsFailTyped)
{
    struct Row {
        int status;
        size_t requests;
    };
    for (const Row row : {Row{502, 2}, Row{503, 1}, Row{404, 1}}) {
        SCOPED_TRACE(row.status);
        resetProcessBooks();
        auto clock = std::make_shared<VirtualEngineClock>();
        OriginRequestBudget budget;
        budget.setClock(clock);
        budget.setQuietPeriodCapForTesting(0);
        FakeHttpServer server;
        server.on("GET", "/live.ts").respond(Response::status(row.status));
        AVIOReader::Settings settings;
        settings.isLive = true;
        settings.clock = clock;
        settings.budget = &budget;
        auto reader = AVIOReader::create(server.url("/live.ts"), {}, settings);
        auto open = std::async(std::launch::async, [&] {
            try {
                reader->open();
            } catch (const AVIOReaderError& error) {
                return error.value();
            }
            return 0;
        });
        while (open.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            clock->advance(std::chrono::milliseconds(100));
        EXPECT_EQ(open.get(), row.status);
        EXPECT_EQ(server.requestCount(), row.requests);
        for (const auto& request : server.requests())
            EXPECT_EQ(request.header("Range"), "bytes=0-") << "live: open-ended, no suffix prefetch";
    }
}

// Requests go straight to the redirect target once it answered; a 403 from the pinned target
// drops the pin, and the next request asks the source again, which mints a fresh target.
TEST_F(AVIOReaderFaultTest, PinnedTargetIsDroppedOn403)
{
    FakeHttpServer source;
    FakeHttpServer target;
    const std::string bytes = payload(24u * 1024 * 1024, 13);
    std::atomic<bool> refuseNext{false};
    auto& media = target.serveBytes("/media.bin", bytes).adjust([&](Response& r, const RecordedRequest&) {
        if (refuseNext.exchange(false))
            r = Response::status(403);
    });
    source.on("GET", "/play").respond(Response::redirect(302, target.url("/media.bin")));

    auto reader = AVIOReader::create(source.url("/play"), {{"X-Emby-Token", "secret"}}, {});
    reader->open();
    reader->endOpenPhase();
    EXPECT_EQ(reader->resolvedURL(), target.url("/media.bin"));
    for (const auto& request : target.requests())
        EXPECT_FALSE(request.header("X-Emby-Token").has_value()) << "credentials stay with the source's origin";
    for (const auto& request : source.requests())
        EXPECT_EQ(request.header("X-Emby-Token"), "secret");

    // A far jump reconnects straight to the pinned target: the source hears nothing.
    const auto sourceBefore = source.requestCount();
    EXPECT_TRUE(readAt(*reader, 20 * 1048576, 4096) == bytes.substr(20 * 1048576, 4096));
    EXPECT_EQ(source.requestCount(), sourceBefore);

    // The detour behind the window meets the 403, drops the pin and goes back to the source.
    refuseNext = true;
    EXPECT_TRUE(readAt(*reader, 1048576, 4096) == bytes.substr(1048576, 4096));
    EXPECT_EQ(reader->droppedResolvedURL(), target.url("/media.bin"));
    EXPECT_GT(source.requestCount(), sourceBefore);
    EXPECT_EQ(reader->resolvedURL(), target.url("/media.bin")) << "pinned again by the next answer";
    const auto log = ranges(media);
    EXPECT_NE(std::find(log.begin(), log.end(), "bytes=0-4194303"), log.end()) << "the refused detour";
    reader->close();
    reader->closeFully();
}

// An origin that stops sending without closing: the read waits out the stall time on the
// reader's clock, then replaces the connection at the first missing byte.
TEST_F(AVIOReaderFaultTest, StalledConnectionIsReplacedAtTheWindowEnd)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    OriginRequestBudget budget;
    budget.setClock(clock);
    FakeHttpServer server;
    const std::string bytes = payload(4u * 1024 * 1024, 17);
    std::atomic<int> dataRequests{0};
    auto& resource = server.serveBytes("/stall.bin", bytes).adjust([&](Response& r, const RecordedRequest& request) {
        if (!isSuffix(request) && dataRequests++ == 0)
            r.stallAfter(1000000);
    });
    AVIOReader::Settings settings;
    settings.clock = clock;
    settings.budget = &budget;
    auto reader = AVIOReader::create(server.url("/stall.bin"), {}, settings);
    auto done = std::async(std::launch::async, [&] {
        reader->open();
        reader->endOpenPhase();
        return readToEnd(*reader, 65536);
    });
    const auto started = std::chrono::steady_clock::now();
    while (done.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        clock->advance(std::chrono::milliseconds(250));
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    }
    EXPECT_TRUE(done.get() == bytes);
    std::vector<std::string> data;
    for (const auto& range : ranges(resource))
        if (range != "bytes=-65536")
            data.push_back(range);
    ASSERT_EQ(data.size(), 2u) << ::testing::PrintToString(data);
    EXPECT_EQ(data[1], "bytes=1000000-4194303");
    server.releaseStalls();
    reader->close();
    reader->closeFully();
}

} // namespace
