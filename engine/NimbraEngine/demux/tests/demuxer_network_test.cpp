// The demuxer's network source over the loopback origin: the read byte budget and deadline at
// the provider, a close request from another thread, and an origin that refuses service.
#include "demux/network_source_provider.h"
#include "demux_test_support.h"
#include "platform/virtual_engine_clock.h"
#include "source/avio_reader_error.h"
#include "source/origin_request_budget.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

extern "C" {
#include <libavformat/avio.h>
}

namespace nimbra {
namespace {

using namespace nimbra::testsupport;
using orvane::testing::FakeHttpServer;
using orvane::testing::mediaFixture;
using orvane::testing::RecordedRequest;
using orvane::testing::Response;
namespace fixtures = orvane::testing::fixtures;

std::shared_ptr<AVIOProvider> networkProvider(const std::string& url)
{
    NetworkSourceRequest request;
    request.url = url;
    return NetworkSourceProviders::current()(request);
}

TEST(DemuxerNetworkTest, ByteBudgetAndDeadlineAtTheNetworkProvider)
{
    FakeHttpServer server;
    server.serveFile("/media/file", mediaFixture(fixtures::kH264AacFaststart));
    auto provider = networkProvider(server.url("/media/file"));
    ASSERT_NE(provider, nullptr);
    provider->open();
    EXPECT_TRUE(provider->isSeekable());
    EXPECT_EQ(provider->fileSize(), static_cast<int64_t>(std::filesystem::file_size(mediaFixture(fixtures::kH264AacFaststart))));

    std::vector<uint8_t> buffer(4096);
    provider->setReadByteBudget(100);
    EXPECT_EQ(avio_read(provider->context(), buffer.data(), 4096), 100) << "the budget caps what FFmpeg receives";
    EXPECT_LT(avio_read(provider->context(), buffer.data(), 4096), 0);
    EXPECT_TRUE(provider->readByteBudgetExhausted());
    provider->clearReadByteBudget();

    provider->close();
    provider->closeFully();

    auto second = networkProvider(server.url("/media/file"));
    second->open();
    second->armReadDeadline(0);
    EXPECT_LT(avio_read(second->context(), buffer.data(), 4096), 0) << "deadline 0 fails the next read";
    EXPECT_TRUE(second->readDeadlineFired());
    second->clearReadDeadline();
    second->close();
    second->closeFully();
}

TEST(DemuxerNetworkTest, ByteBudgetStopsThePacketReadsOfAnOpenDemuxer)
{
    FakeHttpServer server;
    const auto path = mediaFixture(fixtures::kH264AacTs);
    server.serveFile("/media/file", path);
    Demuxer demuxer;
    demuxer.openURL(server.url("/media/file"));
    demuxer.setReadByteBudget(100);
    std::size_t packets = 0;
    try {
        while (demuxer.nextPacket())
            ++packets;
    } catch (const DemuxerError&) {
    }
    EXPECT_TRUE(demuxer.readByteBudgetExhausted());
    Demuxer whole;
    whole.openURL(path.string());
    EXPECT_LT(packets, readAll(whole).size());
    demuxer.clearReadByteBudget();
    EXPECT_TRUE(demuxer.readByteBudgetExhausted()) << "the flag stays until the next budget";
}

TEST(DemuxerNetworkTest, CloseRequestFromAnotherThreadUnblocksABlockedRead)
{
    // The reader's waits and watchdogs run on a clock that never moves, so only the close
    // request can end the blocked read.
    auto clock = std::make_shared<VirtualEngineClock>();
    EngineClock::setShared(clock);
    const auto path = mediaFixture(fixtures::kH264AacTs);
    const auto size = std::filesystem::file_size(path);
    FakeHttpServer server;
    server.serveFile("/media/file", path).adjust([size](Response& response, const RecordedRequest&) {
        response.stallAfter(size / 2);
    });
    Demuxer demuxer;
    std::promise<std::string> outcome;
    auto finished = outcome.get_future();
    std::thread reader([&] {
        try {
            demuxer.openURL(server.url("/media/file"));
            while (demuxer.nextPacket()) {
            }
            outcome.set_value("ended");
        } catch (const std::exception& error) {
            outcome.set_value(error.what());
        }
    });
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(20)));
    EXPECT_NE(finished.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the read blocks on the stall";
    demuxer.requestClose();
    // A generous limit, so a read the close fails to end fails the test instead of hanging it.
    const bool ended = finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the close request ends the blocked read";
    if (!ended)
        server.releaseStalls();
    reader.join();
    if (ended) {
        EXPECT_NE(finished.get(), "ended") << "an interrupted read is told apart from the end";
    }
    demuxer.close();
    server.releaseStalls();
    EngineClock::setShared(nullptr);
}

TEST(DemuxerNetworkTest, RefusalHalvesTheOriginBudgetAndRetryAfterIsWaitedOutOnTheInjectedClock)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    OriginRequestBudget& budget = OriginRequestBudget::shared();
    budget.setClock(clock);

    FakeHttpServer server;
    const auto path = mediaFixture(fixtures::kH264AacFaststart);
    // The reader's data connection is refused once; its suffix prefetch of the tail is not.
    std::atomic<int> answers{0};
    server.serveFile("/media/file", path).adjust([&](Response& response, const RecordedRequest& request) {
        if (request.header("Range").value_or("").rfind("bytes=-", 0) == 0)
            return;
        if (answers++ == 0)
            response = Response::status(503).retryAfter("5");
    });
    const std::string url = server.url("/media/file");

    // Four requests were in flight at once earlier: the origin's peak.
    std::vector<std::optional<OriginRequestBudget::Ticket>> tickets;
    for (int i = 0; i < 4; ++i)
        tickets.push_back(budget.tryAcquire(url, "earlier"));
    for (auto& ticket : tickets)
        budget.release(ticket);

    Demuxer demuxer;
    std::promise<void> openEnded;
    auto opened = openEnded.get_future();
    std::string failure;
    std::thread opener([&] {
        try {
            demuxer.openURL(url);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        openEnded.set_value();
    });
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
    ASSERT_TRUE(clock->waitForPendingTimers(1)) << "the next request waits out the quiet period";
    EXPECT_EQ(answers.load(), 1);
    EXPECT_EQ(budget.learnedLimit(url), 2) << "a peak of 4 halved";
    EXPECT_TRUE(budget.isPacing(url));
    // The suffix prefetch of the tail left before the refusal; every other request counts.
    auto sourceRequests = [&] {
        std::size_t count = 0;
        for (const auto& request : server.requestsTo("/media/file"))
            count += request.header("Range").value_or("").rfind("bytes=-", 0) == 0 ? 0 : 1;
        return count;
    };
    EXPECT_EQ(sourceRequests(), 1u);

    clock->advance(std::chrono::milliseconds(4900));
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    EXPECT_EQ(sourceRequests(), 1u) << "nothing is asked before Retry-After has passed";
    EXPECT_EQ(answers.load(), 1);
    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return sourceRequests() >= 2; }))
        << "asked again once Retry-After has passed";

    // Pacing lets one request through per token from now on: move the injected clock a second
    // at a time until the open ends (at most ten virtual minutes).
    for (int second = 0; second < 600 && opened.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready;
         ++second)
        clock->advance(std::chrono::seconds(1));
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the open ends";
    opener.join();
    EXPECT_EQ(failure, "");
    Demuxer direct;
    direct.openURL(path.string());
    EXPECT_EQ(readAll(demuxer), readAll(direct));
    budget.setClock(nullptr);
}

TEST(DemuxerNetworkTest, AnOriginThatKeepsRefusingFailsTheOpenWithAClearError)
{
    FakeHttpServer server;
    server.on("GET", "/media/file").respond(Response::status(404));
    Demuxer demuxer;
    try {
        demuxer.openURL(server.url("/media/file"));
        FAIL() << "a missing source must fail the open";
    } catch (const AVIOReaderError& error) {
        // The network reader's typed error reaches the caller unchanged.
        EXPECT_EQ(error.errorCase(), AVIOReaderError::Case::httpStatus);
        EXPECT_EQ(error.value(), 404);
    }
    EXPECT_FALSE(demuxer.openTransportFailureCode()) << "an HTTP refusal is no transport failure";
}

} // namespace
} // namespace nimbra

namespace nimbra {
namespace {

TEST(DemuxerNetworkTest, AnOriginThatIgnoresRangeStillGivesTheSamePackets)
{
    const auto path = orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacTailIndex);
    orvane::testing::FakeHttpServer server;
    server.serveFile("/media/file", path).rangeMode(orvane::testing::RangeMode::Ignored);
    Demuxer direct;
    direct.openURL(path.string());
    Demuxer remote;
    remote.openURL(server.url("/media/file"));
    EXPECT_EQ(testsupport::readAll(remote), testsupport::readAll(direct))
        << "the index at the end is reached by skipping the whole answers' heads";
}

} // namespace
} // namespace nimbra

namespace nimbra {
namespace {

// A source larger than what a forward-only read keeps behind it, with its index at the end,
// from an origin that ignores Range: the packets cannot be reached again once the index is read.
// Either transport fails at once, with the reader's typed cause in place of FFmpeg's code.
TEST(DemuxerNetworkTest, AnOriginIgnoringRangeWithALargeTailIndexFailsFastAndTyped)
{
    const auto folder = std::filesystem::temp_directory_path() / ("tail-index-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "large_tail_index.mp4";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25,noise=alls=30:allf=t "
                                "-t 4 -c:v libx264 -preset ultrafast -b:v 8M -f mp4 '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_GT(std::filesystem::file_size(path), 3u * 1024 * 1024);
    orvane::testing::FakeHttpServer server;
    server.serveFile("/media/file", path).rangeMode(orvane::testing::RangeMode::Ignored);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held connection" : "data task");
        auto profile = DemuxerOpenProfile::playback();
        profile.avioHeldConnection = held;
        Demuxer demuxer;
        std::optional<AVIOReaderError> cause;
        try {
            demuxer.openURL(server.url("/media/file"), {}, profile);
            while (demuxer.nextPacket()) {
            }
            ADD_FAILURE() << "the packets behind the index cannot be read";
        } catch (const DemuxerError& error) {
            cause = error.cause();
            EXPECT_EQ(std::string(error.what()).find("Operation not permitted"), std::string::npos) << error.what();
        }
        // The reader gave up at the first whole-body answer to a ranged request, no back-off.
        EXPECT_EQ(cause, AVIOReaderError(AVIOReaderError::Case::originIgnoresRange));
        EXPECT_LE(server.requestCount(), 4u);
        server.clearRequests();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace nimbra
