#include "scripted_socket_server.h"
#include "transport_test_support.h"

#include "platform/virtual_engine_clock.h"

#include <fake_http/test_certificates.h>
#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace nimbra;
using namespace nimbra::testing;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
using orvane::testing::TestCertificates;
using ConnectionError = PersistentHTTP1Connection::ConnectionError;

namespace {
constexpr int64_t kLimit = 1 << 20;

template <typename F>
ConnectionError::Case connectionErrorOf(F&& call)
{
    try {
        call();
    } catch (const ConnectionError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no connection error";
    return ConnectionError::Case::malformed;
}

std::string bigBody(std::size_t size)
{
    std::string body(size, 'x');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}
} // namespace

TEST(PersistentHTTP1Transport, ChunkedBodyWithExtensionsAndTrailersKeepsTheConnection)
{
    LogCapture log;
    FakeHttpServer server;
    const std::string payload = bigBody(100000);
    server.on("GET", "/seg.ts").respond(
        Response::bytes(payload).chunked({1, 4095, 30000}).chunkExtension(";sig=\"abc\"").trailer("X-Checksum", "1"));
    auto transport = PersistentHTTP1Transport::create("vod");
    auto body = transport->request(server.url("/seg.ts"), {}, kLimit, "HLSSegment");
    EXPECT_EQ(body->response.statusCode, 200);
    EXPECT_FALSE(body->expectedLength);
    EXPECT_EQ(readAll(*body), payload);
    EXPECT_TRUE(body->isReleased());

    auto second = transport->request(server.url("/seg.ts"), {}, kLimit, "HLSSegment");
    EXPECT_TRUE(second->reused);
    EXPECT_EQ(readAll(*second), payload);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].connectionId, requests[1].connectionId);
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].header("Connection"), "keep-alive");
    EXPECT_TRUE(log.contains("connection vod#1 open http://127.0.0.1:"));
}

TEST(PersistentHTTP1Transport, BodyEndedByCloseIsReadAndTheConnectionClosed)
{
    LogCapture log;
    FakeHttpServer server;
    server.on("GET", "/live.ts").respond(Response::bytes(bigBody(70000)).untilClose());
    auto transport = PersistentHTTP1Transport::create("vod");
    auto body = transport->request(server.url("/live.ts"), {}, kLimit, "HLSSegment");
    EXPECT_EQ(readAll(*body).size(), 70000u);
    EXPECT_EQ(transport->idleCount(), 0u);
    EXPECT_TRUE(log.contains("connection vod#1 http://127.0.0.1:" + std::to_string(server.port())
                             + " closed after 1 request(s) reason=body framed by close"));
    auto again = transport->request(server.url("/live.ts"), {}, kLimit, "HLSSegment");
    EXPECT_FALSE(again->reused);
    again->abandon();
}

TEST(PersistentHTTP1Transport, ByteLimitOnDeclaredAndStreamedBodies)
{
    FakeHttpServer server;
    server.on("GET", "/declared").respond(Response::bytes(bigBody(1001)));
    server.on("GET", "/exact").respond(Response::bytes(bigBody(1000)).chunked({300}));
    server.on("GET", "/over").respond(Response::bytes(bigBody(1001)).chunked({300}));
    auto transport = PersistentHTTP1Transport::create("vod");
    try {
        transport->request(server.url("/declared"), {}, 1000, "HLSSegment");
        ADD_FAILURE() << "declared length over the limit accepted";
    } catch (const BoundedFetch::Exceeded& error) {
        EXPECT_EQ(error.limit, 1000);
    }
    auto exact = transport->request(server.url("/exact"), {}, 1000, "HLSSegment");
    EXPECT_EQ(readAll(*exact).size(), 1000u);
    auto over = transport->request(server.url("/over"), {}, 1000, "HLSSegment");
    std::size_t delivered = 0;
    EXPECT_THROW(
        {
            while (auto piece = over->read())
                delivered += piece->size();
        },
        BoundedFetch::Exceeded);
    EXPECT_LE(delivered, 1000u); // the piece that crossed the limit is not delivered
}

TEST(PersistentHTTP1Transport, HeadSizeLimit)
{
    FakeHttpServer server;
    server.on("GET", "/fat").respond(Response::text("x").header("X-Fat", std::string(140000, 'f')));
    auto transport = PersistentHTTP1Transport::create("vod");
    try {
        transport->request(server.url("/fat"), {}, kLimit, "HLSPlaylist");
        ADD_FAILURE() << "oversized head accepted";
    } catch (const ConnectionError& error) {
        EXPECT_EQ(error.description(), "malformed HTTP response: no head terminator in 131072 bytes");
    }
    // Just under the limit is fine.
    server.on("GET", "/wide").respond(Response::text("ok").header("X-Wide", std::string(130000, 'w')));
    auto body = transport->request(server.url("/wide"), {}, kLimit, "HLSPlaylist");
    EXPECT_EQ(readAll(*body), "ok");
}

TEST(PersistentHTTP1Transport, StaleKeptAliveConnectionIsRetriedOnceOnAFreshOne)
{
    LogCapture log;
    FakeHttpServer server;
    const std::string payload = "segment-bytes";
    // The first answer looks reusable, but the server closes the connection right after it.
    server.on("GET", "/a.ts").respond(Response::bytes(payload).closeAfter(payload.size())).respond(Response::bytes(payload));
    auto transport = PersistentHTTP1Transport::create("vod");
    auto first = transport->request(server.url("/a.ts"), {}, kLimit, "HLSSegment");
    EXPECT_EQ(readAll(*first), payload);
    EXPECT_EQ(transport->idleCount(), 1u);
    // Wait for the server's close, so the pooled connection is really dead.
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return server.openConnections() == 0; }));
    auto second = transport->request(server.url("/a.ts"), {}, kLimit, "HLSSegment");
    EXPECT_FALSE(second->reused);
    EXPECT_EQ(readAll(*second), payload);
    EXPECT_TRUE(log.contains("connection vod#1 ")) << log.all();
    EXPECT_TRUE(log.contains("reason=stale keep-alive")) << log.all();
    EXPECT_TRUE(log.contains("connection vod#2 open")) << log.all();
    EXPECT_EQ(server.connectionsAccepted(), 2u);
}

TEST(PersistentHTTP1Transport, WireLevelHeadFailures)
{
    // Connection 0 closes before any head byte; 1 sends a head of exactly 131,072 bytes with
    // its terminator, the last four bytes in a later read; 2 the same one byte longer; 3 part
    // of a head, then closes.
    ScriptedSocketServer server([](int fd, int index) {
        if (!ScriptedSocketServer::readRequestHead(fd) || index == 0)
            return;
        if (index == 1 || index == 2) {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
            head += std::string(131068 - head.size() + (index == 2 ? 1 : 0), 'p');
            ScriptedSocketServer::sendAll(fd, head);
            ::usleep(20000);
            ScriptedSocketServer::sendAll(fd, "\r\n\r\n");
            ::usleep(20000);
            ScriptedSocketServer::sendAll(fd, "ok");
            ::usleep(200000);
            return;
        }
        ScriptedSocketServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-");
    });
    auto transport = PersistentHTTP1Transport::create("vod");
    try {
        transport->request(server.url("/a"), {}, kLimit, "HLSSegment");
        ADD_FAILURE() << "no error";
    } catch (const ConnectionError& error) {
        // The first request of a connection is not retried: the error is its own.
        EXPECT_EQ(error.description(), "malformed HTTP response: connection closed before a response head");
    }
    auto body = transport->request(server.url("/b"), {}, kLimit, "HLSSegment");
    EXPECT_EQ(readAll(*body), "ok");
    try {
        transport->request(server.url("/c"), {}, kLimit, "HLSSegment");
        ADD_FAILURE() << "no error";
    } catch (const ConnectionError& error) {
        EXPECT_EQ(error.description(), "malformed HTTP response: no head terminator in 131072 bytes");
    }
    try {
        transport->request(server.url("/d"), {}, kLimit, "HLSSegment");
        ADD_FAILURE() << "no error";
    } catch (const ConnectionError& error) {
        EXPECT_EQ(error.description(), "malformed HTTP response: connection closed before a response head");
    }
}

TEST(PersistentHTTP1Transport, RedirectsAreFollowedAtMostThreeTimes)
{
    FakeHttpServer server;
    server.on("GET", "/r1").respond(Response::redirect(302, "/r2").body("moved"));
    server.on("GET", "/r2").respond(Response::redirect(301, server.url("/r3")));
    server.on("GET", "/r3").respond(Response::redirect(307, "r4"));
    server.on("GET", "/r4").respond(Response::text("arrived"));
    server.on("GET", "/loop").respond(Response::redirect(308, "/loop"));
    server.on("GET", "/not-modified").respond(Response::status(304).header("Location", "/r4"));
    auto transport = PersistentHTTP1Transport::create("vod");

    auto body = transport->request(server.url("/r1"), {}, kLimit, "HLSPlaylist");
    EXPECT_EQ(body->response.url, server.url("/r4"));
    EXPECT_EQ(readAll(*body), "arrived");

    EXPECT_EQ(connectionErrorOf([&] { transport->request(server.url("/loop"), {}, kLimit, "HLSPlaylist"); }),
              ConnectionError::Case::tooManyRedirects);
    EXPECT_EQ(server.requestsTo("/loop").size(), 4u);

    auto notModified = transport->request(server.url("/not-modified"), {}, kLimit, "HLSPlaylist");
    EXPECT_EQ(notModified->response.statusCode, 304);
    EXPECT_FALSE(notModified->read());
    // Every redirect body was drained: one connection served everything.
    EXPECT_EQ(server.connectionsAccepted(), 1u);
}

TEST(PersistentHTTP1Transport, CredentialsNeverFollowARedirectToAnotherOrigin)
{
    FakeHttpServer origin;
    FakeHttpServer other;
    origin.on("GET", "/start").respond(Response::redirect(302, other.url("/elsewhere")));
    other.on("GET", "/elsewhere").respond(Response::redirect(302, origin.url("/back")));
    origin.on("GET", "/back").respond(Response::text("home"));
    auto transport = PersistentHTTP1Transport::create("vod");
    const HttpHeaders headers{{"Authorization", "MediaBrowser Token=\"t\""}, {"X-Emby-Token", "t"}, {"X-Plex-Token", "p"},
                              {"Cookie", "c=1"}, {"X-MediaBrowser-Token", "m"}, {"X-Emby-Authorization", "e"},
                              {"Proxy-Authorization", "p"}, {"X-Trace", "keep"}};
    auto body = transport->request(origin.url("/start"), headers, kLimit, "HLSPlaylist");
    EXPECT_EQ(readAll(*body), "home");

    const auto foreign = other.requestsTo("/elsewhere");
    ASSERT_EQ(foreign.size(), 1u);
    for (const char* name : {"Authorization", "X-Emby-Token", "X-Plex-Token", "Cookie", "X-MediaBrowser-Token",
                             "X-Emby-Authorization", "Proxy-Authorization"})
        EXPECT_FALSE(foreign[0].header(name)) << name;
    EXPECT_EQ(foreign[0].header("X-Trace"), "keep");
    const auto back = origin.requestsTo("/back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].header("X-Plex-Token"), "p");
    EXPECT_EQ(back[0].header("Authorization"), "MediaBrowser Token=\"t\"");
}

TEST(PersistentHTTP1Transport, ErrorBodiesAreDrainedWhenSmall)
{
    LogCapture log;
    FakeHttpServer server;
    server.on("GET", "/small").respond(Response::status(404).body("0123456789"));
    server.on("GET", "/large").respond(Response::status(404).body(bigBody(70000)));
    auto transport = PersistentHTTP1Transport::create("vod");
    auto small = transport->request(server.url("/small"), {}, kLimit, "HLSSegment");
    EXPECT_EQ(small->response.statusCode, 404);
    EXPECT_FALSE(small->read());
    EXPECT_EQ(transport->idleCount(), 1u);
    auto large = transport->request(server.url("/large"), {}, kLimit, "HLSSegment");
    EXPECT_EQ(large->response.statusCode, 404);
    EXPECT_EQ(transport->idleCount(), 0u);
    EXPECT_TRUE(log.contains("reason=status 404 body not drained")) << log.all();
}

TEST(PersistentHTTP1Transport, OneRequestPerOriginAtATime)
{
    FakeHttpServer server;
    server.on("GET", "/a").respond(Response::text("first"));
    server.on("GET", "/b").respond(Response::text("second"));
    auto transport = PersistentHTTP1Transport::create("vod");
    auto first = transport->request(server.url("/a"), {}, kLimit, "HLSSegment");
    auto waiting = std::async(std::launch::async, [&] {
        auto body = transport->request(server.url("/b"), {}, kLimit, "HLSSegment");
        return std::make_pair(readAll(*body), body->reused);
    });
    EXPECT_TRUE(orvane::testing::pollUntil([&] { return transport->waitingCount() == 1; }))
        << "the second request waits for the origin";
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(readAll(*first), "first");
    const auto [text, reused] = waiting.get();
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(reused);
    EXPECT_EQ(server.connectionsAccepted(), 1u);
}

TEST(PersistentHTTP1Transport, AtMostTwoIdleConnections)
{
    LogCapture log;
    FakeHttpServer a, b, c;
    for (auto* server : {&a, &b, &c})
        server->on("GET", "/x").respond(Response::text("x"));
    auto transport = PersistentHTTP1Transport::create("vod");
    for (auto* server : {&a, &b, &c})
        readAll(*transport->request(server->url("/x"), {}, kLimit, "HLSSegment"));
    EXPECT_EQ(transport->idleCount(), 2u);
    EXPECT_TRUE(log.contains("connection vod#1 http://127.0.0.1:" + std::to_string(a.port())
                             + " closed after 1 request(s) reason=origin change"))
        << log.all();
}

TEST(PersistentHTTP1Transport, CloseFailsWaitersAndLaterRequests)
{
    FakeHttpServer server;
    server.on("GET", "/a").respond(Response::text("a"));
    auto transport = PersistentHTTP1Transport::create("vod");
    auto holder = transport->request(server.url("/a"), {}, kLimit, "HLSSegment");
    auto waiter = std::async(std::launch::async, [&] { transport->request(server.url("/a"), {}, kLimit, "HLSSegment"); });
    EXPECT_TRUE(orvane::testing::pollUntil([&] { return transport->waitingCount() == 1; }));
    transport->close();
    EXPECT_THROW(waiter.get(), CancellationError);
    EXPECT_THROW(transport->request(server.url("/a"), {}, kLimit, "HLSSegment"), CancellationError);
    EXPECT_THROW(transport->request("ftp://127.0.0.1/a", {}, kLimit, "HLSSegment"), ConnectionError);
}

TEST(PersistentHTTP1Transport, CancellationUnblocksAStalledRead)
{
    FakeHttpServer server;
    server.on("GET", "/stall").respond(Response::bytes(bigBody(5000)).stallAfter(100));
    server.on("GET", "/head-stall").respond(Response::stall());
    // The body's stall time-out runs on a clock that never moves: only the cancel ends the read.
    auto clock = std::make_shared<VirtualEngineClock>();
    auto transport = PersistentHTTP1Transport::create("vod", 30, clock);
    CancellationSource source;
    auto body = transport->request(server.url("/stall"), {}, kLimit, "HLSSegment", std::nullopt, source.token());
    ASSERT_TRUE(body->read(source.token()));
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(5)));
    auto reader = std::async(std::launch::async, [&] { return body->read(source.token()); });
    ASSERT_TRUE(clock->waitForPendingTimers(1)) << "the read waits for bytes";
    source.cancel();
    EXPECT_THROW(reader.get(), CancellationError);
    EXPECT_THROW(body->read(), CancellationError);

    // A request waiting for its response head ends as soon as it is cancelled. (A transport of
    // its own: the first body's connection stays claimed while it drains.)
    auto other = PersistentHTTP1Transport::create("vod");
    CancellationSource headSource;
    auto waiting = std::async(std::launch::async, [&] {
        other->request(server.url("/head-stall"), {}, kLimit, "HLSSegment", std::nullopt, headSource.token());
    });
    ASSERT_TRUE(server.waitForStalled(2, std::chrono::seconds(5)));
    headSource.cancel();
    EXPECT_THROW(waiting.get(), CancellationError);
    server.releaseStalls();
}

TEST(PersistentHTTP1Transport, StalledBodyTimesOutOnTheEngineClock)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    FakeHttpServer server;
    server.on("GET", "/stall").respond(Response::bytes(bigBody(1000)).stallAfter(10));
    auto transport = PersistentHTTP1Transport::create("vod", 30, clock);
    auto body = transport->request(server.url("/stall"), {}, kLimit, "HLSSegment");
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(5)));
    auto first = body->read();
    ASSERT_TRUE(first);
    auto reader = std::async(std::launch::async, [&] { return body->read(); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(std::chrono::seconds(30));
    try {
        reader.get();
        ADD_FAILURE() << "no stall";
    } catch (const ConnectionError& error) {
        EXPECT_EQ(error.description(), "body stalled, no bytes for 30 s after " + std::to_string(first->size())
                                           + "/1000 bytes in 30.0 s");
    }
    server.releaseStalls();
}

class PersistentHTTP1TransportTLS : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Trust the test CA the way a system store would; name checks stay on.
        ::setenv("SSL_CERT_FILE", TestCertificates::get().caCert.c_str(), 1);
    }
};

TEST_F(PersistentHTTP1TransportTLS, VerifiedPeerIsServedAndAWrongNameIsRefused)
{
    FakeHttpServer good(TestCertificates::get().serverTls());
    good.on("GET", "/p.m3u8").respond(Response::text("#EXTM3U"));
    auto transport = PersistentHTTP1Transport::create("vod");
    auto body = transport->request(good.url("/p.m3u8", "localhost"), {}, kLimit, "HLSPlaylist");
    EXPECT_EQ(readAll(*body), "#EXTM3U");
    EXPECT_TRUE(good.requests().at(0).tls);

    FakeHttpServer wrong(TestCertificates::get().wrongNameTls());
    wrong.on("GET", "/p.m3u8").respond(Response::text("#EXTM3U"));
    try {
        transport->request(wrong.url("/p.m3u8", "localhost"), {}, kLimit, "HLSPlaylist");
        ADD_FAILURE() << "a certificate for another name was accepted";
    } catch (const UrlError& error) {
        EXPECT_EQ(error.code, UrlErrorCode::serverCertificateUntrusted) << error.message;
    }
    EXPECT_EQ(wrong.requestCount(), 0u);

    FakeHttpServer selfSigned(TestCertificates::get().selfSignedTls());
    EXPECT_THROW(transport->request(selfSigned.url("/p.m3u8", "localhost"), {}, kLimit, "HLSPlaylist"), UrlError);
}

TEST(PersistentHTTP1Transport, TraceEventsReachTheDiagnosticsHandler)
{
    std::mutex lock;
    std::vector<SourceNetworkDiagnostics::Event> events;
    SourceNetworkDiagnostics::setEventHandler([&](const SourceNetworkDiagnostics::Event& event) {
        std::lock_guard guard(lock);
        events.push_back(event);
    });
    struct Uninstall {
        ~Uninstall() { SourceNetworkDiagnostics::setEventHandler(nullptr); }
    } uninstall;

    FakeHttpServer server;
    server.on("GET", "/start").respond(Response::redirect(302, "/seg.ts"));
    server.on("GET", "/seg.ts").respond(Response::bytes(bigBody(5000)));
    const SourceNetworkDiagnostics::Context context{Uuid::random(), Uuid::random()};
    auto transport = PersistentHTTP1Transport::create("vod");
    auto body = transport->request(server.url("/start"), {}, kLimit, "PersistentRead", context);
    EXPECT_EQ(readAll(*body).size(), 5000u);

    std::lock_guard guard(lock);
    std::vector<std::string> phases;
    for (const auto& event : events) {
        phases.push_back(event.phase.rawValue);
        EXPECT_EQ(event.requestID, events.front().requestID);
        EXPECT_EQ(event.role.rawValue, "PersistentRead");
        EXPECT_EQ(event.context, context);
        EXPECT_EQ(event.originalURL, server.url("/start"));
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"response", "redirect", "response", "completed"}));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].url, server.url("/seg.ts"));
    EXPECT_EQ(events[1].status, 302);
    EXPECT_EQ(events[3].status, 200);
    EXPECT_EQ(events[3].bytes, 5000);
}
