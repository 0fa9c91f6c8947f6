// How the network reader ends when an origin goes bad for good, on the virtual clock against the
// loopback origin's fault knobs: each way of giving up, its log line, and the typed cause that
// the demuxer reports in place of FFmpeg's code. And the rejections it recovers from.
#include "reader_test_support.h"

#include "platform/virtual_engine_clock.h"

#include <nimbra/testing/engine_log_capture.h>
#include <orvane/testing/poll_until.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

using namespace nimbra;
using namespace nimbra::readertest;
using nimbra::testing::EngineLogCapture;
using orvane::testing::FakeHttpServer;
using orvane::testing::RecordedRequest;
using orvane::testing::Response;

namespace {

class AVIOReaderGiveUpTest : public ProcessBooksTest {};

struct ReadRun {
    std::string bytes;
    int32_t last = 0;
    double virtualSeconds = 0;
};

// Opens a reader on the virtual clock (the clock stands still: the open needs no time to pass)
// and reads to the end in 64 KiB reads while the clock runs ahead one `step` every 10 ms, slow
// enough that loopback answers come long before a watchdog's time is up; `beforeRead` runs
// between open and the reads.
ReadRun readOnVirtualClock(const std::string& url, AVIOReader::Settings settings, std::shared_ptr<VirtualEngineClock> clock,
                           std::shared_ptr<AVIOReader>& reader, std::chrono::milliseconds step = std::chrono::milliseconds(250),
                           const std::function<void()>& beforeRead = {})
{
    settings.clock = clock;
    reader = AVIOReader::create(url, {}, settings);
    const double startedAt = clock->nowSeconds();
    reader->open();
    reader->endOpenPhase();
    if (beforeRead)
        beforeRead();
    auto done = std::async(std::launch::async, [&] {
        ReadRun run;
        run.bytes = readToEnd(*reader, 65536, nullptr, &run.last);
        return run;
    });
    const auto started = std::chrono::steady_clock::now();
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        clock->advance(step);
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(120)) {
            reader->close();
            ADD_FAILURE() << "the reader did not give up";
            break;
        }
    }
    ReadRun run = done.get();
    run.virtualSeconds = clock->nowSeconds() - startedAt;
    return run;
}

struct Origin {
    std::shared_ptr<VirtualEngineClock> clock = std::make_shared<VirtualEngineClock>();
    OriginRequestBudget budget;
    FakeHttpServer server;
    std::shared_ptr<AVIOReader> reader;

    Origin()
    {
        budget.setClock(clock);
        budget.setQuietPeriodCapForTesting(0);
    }
    ~Origin()
    {
        server.releaseStalls();
        if (reader) {
            reader->close();
            reader->closeFully();
        }
    }
    AVIOReader::Settings settings()
    {
        AVIOReader::Settings s;
        s.budget = &budget;
        return s;
    }
};

// After the first connection breaks off, the origin answers every further request the same
// bad way. The reader gives up with its log line and the typed cause, keeping the bytes it had.
TEST_F(AVIOReaderGiveUpTest, EachWayOfGivingUpEndsWithItsLineAndTypedCause)
{
    struct Row {
        const char* name;
        std::function<void(Response&, const std::string&)> later; // every request after the first
        const char* line;
        AVIOReaderError cause;
        int fewest, most; // data requests the origin sees, the first one included
    };
    const Row rows[] = {
        // Retrying a range the origin ignores cannot succeed: no back-off at all.
        {"range ignored", [](Response& r, const std::string& all) { r = Response::bytes(all); },
         "the origin ignores Range; retrying the same range cannot succeed",
         AVIOReaderError(AVIOReaderError::Case::originIgnoresRange), 2, 2},
        // Thirteen unproductive reconnects on the back-off schedule (1, 2, 4, 8 s, then 15 s).
        {"server error", [](Response& r, const std::string&) { r = Response::status(500); }, "reconnect exhausted at offset 1000000 status=500",
         AVIOReaderError::httpStatus(500), 14, 15},
        {"gone", [](Response& r, const std::string&) { r = Response::status(410); }, "reconnect exhausted at offset 1000000 status=410",
         AVIOReaderError::httpStatus(410), 14, 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetProcessBooks();
        EngineLogCapture log;
        Origin origin;
        const std::string bytes = payload(4u * 1024 * 1024, 5);
        std::atomic<int> dataRequests{0};
        origin.server.serveBytes("/bad.bin", bytes).adjust([&](Response& r, const RecordedRequest& request) {
            if (isSuffix(request))
                return;
            if (dataRequests++ == 0)
                r.closeAfter(1000000);
            else
                row.later(r, bytes);
        });
        const ReadRun run = readOnVirtualClock(origin.server.url("/bad.bin"), origin.settings(), origin.clock, origin.reader);
        EXPECT_EQ(run.last, -1);
        EXPECT_TRUE(run.bytes == bytes.substr(0, 1000000)) << run.bytes.size();
        EXPECT_TRUE(log.contains(row.line)) << ::testing::PrintToString(log.matching("[AVIOReader]"));
        EXPECT_EQ(origin.reader->readFailure(), row.cause);
        EXPECT_GE(dataRequests.load(), row.fewest);
        EXPECT_LE(dataRequests.load(), row.most);
    }
}

// An origin that stops sending without closing, again after every reconnect: the delivery
// watchdog ends the connections that never deliver, and the read gives up as stalled.
TEST_F(AVIOReaderGiveUpTest, AnOriginThatStallsForGoodEndsAsStalled)
{
    EngineLogCapture log;
    Origin origin;
    const std::string bytes = payload(4u * 1024 * 1024, 6);
    std::atomic<int> dataRequests{0};
    origin.server.serveBytes("/stall.bin", bytes).adjust([&](Response& r, const RecordedRequest& request) {
        if (!isSuffix(request))
            r.stallAfter(dataRequests++ == 0 ? 1000000 : 0);
    });
    const ReadRun run = readOnVirtualClock(origin.server.url("/stall.bin"), origin.settings(), origin.clock, origin.reader,
                                       std::chrono::milliseconds(1000));
    EXPECT_EQ(run.last, -1);
    EXPECT_TRUE(run.bytes == bytes.substr(0, 1000000)) << run.bytes.size();
    EXPECT_TRUE(log.contains("never delivered data); ending it")) << ::testing::PrintToString(log.matching("[AVIOReader]"));
    // Whichever rule ends it (the stall streak, or the ended-connection streak after the
    // watchdog's ends), the last give-up line and the typed cause agree.
    std::string lastGiveUp;
    for (const auto& line : log.lines())
        if (line.find("stall gave up at offset 1000000") != std::string::npos
            || line.find("reconnect exhausted at offset 1000000") != std::string::npos)
            lastGiveUp = line;
    ASSERT_FALSE(lastGiveUp.empty()) << ::testing::PrintToString(log.matching("[AVIOReader]"));
    const bool stalled = lastGiveUp.find("stall gave up") != std::string::npos;
    ASSERT_TRUE(origin.reader->readFailure());
    EXPECT_EQ(*origin.reader->readFailure(),
              stalled ? AVIOReaderError(AVIOReaderError::Case::requestTimeout)
                      : AVIOReaderError(AVIOReaderError::Case::noResponse))
        << lastGiveUp;
}

// A connection that breaks off with read-ahead left is replaced before the reads reach its end
// (a faulted refill); when every replacement fails, the reader serves what it holds, then fails.
TEST_F(AVIOReaderGiveUpTest, AFaultedRefillThatNeverSucceedsServesTheRestThenFails)
{
    EngineLogCapture log;
    Origin origin;
    const std::string bytes = payload(8u * 1024 * 1024, 8);
    std::atomic<int> dataRequests{0};
    origin.server.serveBytes("/fault.bin", bytes).adjust([&](Response& r, const RecordedRequest& request) {
        if (isSuffix(request))
            return;
        if (dataRequests++ == 0)
            r.closeAfter(6000000);
        else
            r = Response::status(500);
    });
    // The reads are throttled on the reader's clock (32 KB/s), so the window still holds bytes
    // after every replacement has failed on the back-off schedule.
    auto settings = origin.settings();
    settings.throttleKbps = 256;
    // The first connection has ended before the first read: its bytes wait in the window.
    const ReadRun run = readOnVirtualClock(origin.server.url("/fault.bin"), settings, origin.clock, origin.reader,
                                       std::chrono::milliseconds(250), [&] {
                                           orvane::testing::pollUntil([&] {
                                               return origin.reader->bufferedRangeAhead().windowBytes >= 6000000;
                                           });
                                       });
    EXPECT_EQ(run.last, -1);
    EXPECT_TRUE(run.bytes == bytes.substr(0, 6000000)) << run.bytes.size();
    EXPECT_TRUE(log.contains("replacing a faulted connection at offset 6000000"))
        << ::testing::PrintToString(log.matching("[AVIOReader]"));
    EXPECT_TRUE(log.contains("faulted refill exhausted at offset 6000000 status=500"))
        << ::testing::PrintToString(log.matching("[AVIOReader]"));
    EXPECT_EQ(origin.reader->readFailure(), AVIOReaderError::httpStatus(500));
}

// Answers the reader cannot use are refused at the head, and it recovers when the origin
// answers properly: a 206 that starts elsewhere than asked (DMX-5) and a ranged open answered
// with the whole file (DMX-101), which the one-byte audit then clears.
TEST_F(AVIOReaderGiveUpTest, MisplacedAndWholeBodyAnswersAreRefusedAtTheHead)
{
    {
        SCOPED_TRACE("DMX-5");
        EngineLogCapture log;
        Origin origin;
        const std::string bytes = payload(4u * 1024 * 1024, 10);
        std::atomic<int> dataRequests{0};
        origin.server.serveBytes("/shifted.bin", bytes).adjust([&](Response& r, const RecordedRequest& request) {
            if (isSuffix(request))
                return;
            const int n = dataRequests++;
            if (n == 0)
                r.closeAfter(1000000);
            else if (n == 1)
                r.setHeader("Content-Range", "bytes 0-3194303/4194304");
        });
        const ReadRun run = readOnVirtualClock(origin.server.url("/shifted.bin"), origin.settings(), origin.clock, origin.reader);
        EXPECT_EQ(run.last, AVERROR_EOF);
        EXPECT_TRUE(run.bytes == bytes);
        EXPECT_TRUE(log.contains("206 starts at 0, not the requested 1000000; rejecting body (audit DMX-5)"))
            << ::testing::PrintToString(log.matching("[AVIOReader]"));
        EXPECT_FALSE(origin.reader->readFailure());
    }
    {
        SCOPED_TRACE("DMX-101");
        EngineLogCapture log;
        Origin origin;
        const std::string bytes = payload(40u * 1024 * 1024, 12);
        std::atomic<int> dataRequests{0};
        origin.server.serveBytes("/whole.bin", bytes).adjust([&](Response& r, const RecordedRequest& request) {
            if (!isSuffix(request) && dataRequests++ == 0)
                r = Response::bytes(bytes);
        });
        const ReadRun run = readOnVirtualClock(origin.server.url("/whole.bin"), origin.settings(), origin.clock, origin.reader);
        EXPECT_EQ(run.last, AVERROR_EOF);
        EXPECT_TRUE(run.bytes == bytes);
        EXPECT_TRUE(log.contains("hanging up at the head (audit DMX-101)"))
            << ::testing::PrintToString(log.matching("[AVIOReader]"));
        EXPECT_TRUE(origin.reader->isSeekable()) << "the one-byte audit found ranges honoured";
    }
}

// A held connection whose window stays full while nobody plays is ended after the pause budget
// (300 s on the reader's clock) and re-requested at the frontier once reads resume.
TEST_F(AVIOReaderGiveUpTest, APausedHeldConnectionIsEndedAndResumedAtTheFrontier)
{
    EngineLogCapture log;
    Origin origin;
    const std::string bytes = payload(24u * 1024 * 1024, 14);
    auto& resource = origin.server.serveBytes("/paused.bin", bytes);
    auto settings = origin.settings();
    settings.heldConnectionEnabled = true;
    settings.clock = origin.clock;
    origin.reader = AVIOReader::create(origin.server.url("/paused.bin"), {}, settings);
    origin.reader->setPlayIntentProvider([] { return false; });
    origin.reader->open();
    origin.reader->endOpenPhase();
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return origin.reader->bufferedRangeAhead().aheadBytes >= 15 * 1048576; }));
    int seconds = 0;
    for (; seconds < 400 && !log.contains("held connection paused for 300s"); ++seconds) {
        origin.clock->advance(std::chrono::seconds(1));
        orvane::testing::pollUntil([&] { return log.contains("held connection paused for 300s"); },
                                   std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(log.contains("held connection paused for 300s")) << ::testing::PrintToString(log.matching("[AVIOReader]"));
    EXPECT_GE(seconds, 300) << "not before the pause budget";

    auto done = std::async(std::launch::async, [&] { return readToEnd(*origin.reader, 65536); });
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        origin.clock->advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(done.get() == bytes);
    const auto log2 = ranges(resource);
    std::vector<std::string> data;
    for (const auto& range : log2)
        if (range != "bytes=-65536")
            data.push_back(range);
    ASSERT_GE(data.size(), 2u) << ::testing::PrintToString(log2);
    EXPECT_GE(rangeStart(data[1]), 15 * 1048576) << "re-requested at the frontier, nothing fetched twice";
}

} // namespace
