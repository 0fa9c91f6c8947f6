#include "transport_test_support.h"

#include "platform/virtual_engine_clock.h"

#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <chrono>
#include <future>
#include <thread>

using namespace nimbra;
using namespace nimbra::testing;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;

namespace {
constexpr int64_t kLimit = 64 << 20;

using orvane::testing::pollUntil;

// Reads until at least `count` bytes have arrived.
int64_t readAtLeast(PersistentHTTP1Transport::Body& body, int64_t count)
{
    while (body.received() < count) {
        if (!body.read())
            break;
    }
    return body.received();
}

class BodyTest : public ::testing::Test {
protected:
    std::shared_ptr<VirtualEngineClock> clock = std::make_shared<VirtualEngineClock>();
    std::shared_ptr<PersistentHTTP1Transport> transport = PersistentHTTP1Transport::create("vod", 30, clock);
    LogCapture log;
    FakeHttpServer server;
};
} // namespace

TEST_F(BodyTest, AbandonDrainsWhenTheRestArrivesWithinThreeSeconds)
{
    server.on("GET", "/near").respond(Response::bytes(std::string(5000000, 'n')).stallAfter(4000000));
    auto body = transport->request(server.url("/near"), {}, kLimit, "HLSSegment");
    ASSERT_EQ(readAtLeast(*body, 4000000), 4000000);
    clock->advance(std::chrono::seconds(2)); // 2,000,000 bytes per second: the rest takes 0.5 s
    body->abandon();
    EXPECT_TRUE(log.contains("connection vod#1 draining abandoned body, 4000000/5000000 bytes in 2.0 s")) << log.all();
    // A release before the server has reached its stall would be lost.
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(10)));
    server.releaseStalls();
    EXPECT_TRUE(pollUntil([&] { return body->isReleased(); }));
    // The drain's thread writes its line and checks the connection in after releasing the body.
    EXPECT_TRUE(pollUntil([&] { return log.contains("connection vod#1 drained, kept for the next request"); }))
        << log.all();
    EXPECT_TRUE(pollUntil([&] { return transport->idleCount() == 1u; }));
    EXPECT_THROW(body->read(), CancellationError);
    body->abandon(); // twice: nothing happens
}

TEST_F(BodyTest, AbandonClosesWhenTheRestIsTooSlowOrTooLarge)
{
    server.on("GET", "/slow").respond(Response::bytes(std::string(5000000, 's')).stallAfter(4000000));
    auto slow = transport->request(server.url("/slow"), {}, kLimit, "HLSSegment");
    ASSERT_EQ(readAtLeast(*slow, 4000000), 4000000);
    clock->advance(std::chrono::seconds(100)); // 40,000 bytes per second: the rest takes 25 s
    slow->abandon();
    EXPECT_TRUE(slow->isReleased());
    EXPECT_TRUE(log.contains("reason=abandoned mid-body, 4000000/5000000 bytes in 100.0 s")) << log.all();
    server.releaseStalls();

    server.on("GET", "/large").respond(Response::bytes(std::string(10000000, 'l')));
    auto large = transport->request(server.url("/large"), {}, kLimit, "HLSSegment");
    ASSERT_TRUE(large->read());
    large->abandon(); // more than 2 MiB left: closed whatever the rate
    EXPECT_TRUE(large->isReleased());
    EXPECT_EQ(transport->idleCount(), 0u);
    EXPECT_EQ(server.connectionsAccepted(), 2u);
}

TEST_F(BodyTest, AbandonBeforeAnyByteDrainsASmallBody)
{
    server.on("GET", "/small").respond(Response::bytes(std::string(100000, 's')));
    auto body = transport->request(server.url("/small"), {}, kLimit, "HLSSegment");
    body->abandon();
    EXPECT_TRUE(pollUntil([&] { return transport->idleCount() == 1; })) << log.all();
}

TEST_F(BodyTest, AbandonedChunkedBodyDrainsWithinTheByteBudget)
{
    server.on("GET", "/huge").respond(Response::bytes(std::string(5000000, 'h')).chunked({65536}));
    auto body = transport->request(server.url("/huge"), {}, kLimit, "HLSSegment");
    ASSERT_TRUE(body->read());
    body->abandon();
    EXPECT_TRUE(pollUntil([&] { return log.contains("reason=drain over 2097152 bytes"); })) << log.all();
    EXPECT_EQ(transport->idleCount(), 0u);
}

TEST_F(BodyTest, AbandonedUntilCloseBodyAlwaysCloses)
{
    server.on("GET", "/open").respond(Response::bytes("abc").untilClose());
    auto body = transport->request(server.url("/open"), {}, kLimit, "HLSSegment");
    EXPECT_EQ(body->progressText(), "0/? bytes in 0.0 s");
    body->abandon();
    EXPECT_TRUE(log.contains("reason=abandoned mid-body, 0/? bytes in 0.0 s")) << log.all();
}

TEST_F(BodyTest, DrainThatCompletesHonoursConnectionClose)
{
    server.on("GET", "/bye").respond(Response::bytes(std::string(1000, 'b')).chunked({100}).closeConnection());
    auto body = transport->request(server.url("/bye"), {}, kLimit, "HLSSegment");
    body->abandon();
    EXPECT_TRUE(pollUntil([&] { return log.contains("reason=server close"); })) << log.all();
}

TEST_F(BodyTest, WatchdogEndsASlowDrain)
{
    server.on("GET", "/slow").respond(Response::bytes(std::string(1000, 'w')).stallAfter(10));
    auto body = transport->request(server.url("/slow"), {}, kLimit, "HLSSegment");
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(5)));
    body->abandon();
    // The drain's socket wait and the watchdog are both timers on the engine clock.
    ASSERT_TRUE(clock->waitForPendingTimers(2));
    clock->advance(std::chrono::seconds(3));
    EXPECT_TRUE(pollUntil([&] { return log.contains("reason=drain not done within 3 s, 0/1000 bytes in 3.0 s"); }))
        << log.all();
    server.releaseStalls();
}

TEST_F(BodyTest, CancellingTheReaderAbandonsAndStillDrains)
{
    server.on("GET", "/c").respond(Response::bytes(std::string(1000, 'c')).stallAfter(10));
    auto body = transport->request(server.url("/c"), {}, kLimit, "HLSSegment");
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(5)));
    ASSERT_TRUE(body->read());
    CancellationSource source;
    auto reader = std::async(std::launch::async, [&] { return body->read(source.token()); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    source.cancel();
    EXPECT_THROW(reader.get(), CancellationError);
    EXPECT_TRUE(log.contains("draining abandoned body")) << log.all();
    server.releaseStalls();
    EXPECT_TRUE(pollUntil([&] { return transport->idleCount() == 1; })) << log.all();
}

TEST_F(BodyTest, DroppedBodyClosesItsConnection)
{
    server.on("GET", "/drop").respond(Response::bytes(std::string(1000, 'd')));
    {
        auto body = transport->request(server.url("/drop"), {}, kLimit, "HLSSegment");
        ASSERT_TRUE(body->read());
    }
    EXPECT_TRUE(log.contains("reason=body dropped mid-read")) << log.all();
}

TEST_F(BodyTest, ConnectionlessBodyEndsAtOnce)
{
    server.on("GET", "/missing").respond(Response::status(404).body("nope"));
    auto body = transport->request(server.url("/missing"), {}, kLimit, "HLSSegment");
    EXPECT_TRUE(body->isReleased());
    EXPECT_FALSE(body->read());
    body->abandon();
    EXPECT_EQ(body->response.statusCode, 404);
}
