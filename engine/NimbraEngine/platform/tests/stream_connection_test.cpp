#include "loopback_server.h"

#include "platform/engine_tls.h"
#include "platform/stream_connection.h"
#include "platform/virtual_engine_clock.h"

#include <fake_http/test_certificates.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace nimbra;
using namespace nimbra::testing;
using namespace std::chrono_literals;

namespace {
LoopbackServer::Reply stall(const LoopbackServer::Request&)
{
    LoopbackServer::Reply reply;
    reply.stall = true;
    return reply;
}

void sendRequest(StreamConnection& connection)
{
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_FALSE(connection.write(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), 20s));
}
} // namespace

TEST(StreamConnection, CancelUnblocksABlockedReadPromptly)
{
    LoopbackServer server(stall);
    UrlError error;
    auto connection = StreamConnection::open("127.0.0.1", server.port(), {}, {}, &error);
    ASSERT_TRUE(connection) << error.message;
    sendRequest(*connection);
    ASSERT_TRUE(server.waitForRequests(1));

    // By the connection's own cancel...
    auto reading = std::async(std::launch::async, [&] { return connection->read(65536, 30s); });
    EXPECT_EQ(reading.wait_for(50ms), std::future_status::timeout) << "the read did not block";
    connection->cancel();
    // The read's own time-out (30 s) would end it as timedOut: cancelled says the cancel did.
    ASSERT_EQ(reading.wait_for(20s), std::future_status::ready);
    const auto result = reading.get();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, UrlErrorCode::cancelled);

    // ...and by the caller's token.
    auto second = StreamConnection::open("127.0.0.1", server.port(), {}, {}, &error);
    ASSERT_TRUE(second);
    sendRequest(*second);
    CancellationSource source;
    auto tokenRead = std::async(std::launch::async, [&] { return second->read(16, 30s, source.token()); });
    EXPECT_EQ(tokenRead.wait_for(50ms), std::future_status::timeout);
    source.cancel();
    ASSERT_EQ(tokenRead.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(tokenRead.get().error->code, UrlErrorCode::cancelled);
}

TEST(StreamConnection, ReadTimeOutRunsOnTheInjectedClock)
{
    LoopbackServer server(stall);
    auto clock = std::make_shared<VirtualEngineClock>();
    StreamConnection::Options options;
    options.clock = clock;
    UrlError error;
    auto connection = StreamConnection::open("127.0.0.1", server.port(), options, {}, &error);
    ASSERT_TRUE(connection);
    sendRequest(*connection);
    auto reading = std::async(std::launch::async, [&] { return connection->read(1024, 30s); });
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(29s);
    EXPECT_EQ(reading.wait_for(50ms), std::future_status::timeout);
    clock->advance(1s);
    ASSERT_EQ(reading.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(reading.get().error->code, UrlErrorCode::timedOut);
}

TEST(StreamConnection, ConnectFailuresAndTlsRoundTrip)
{
    UrlError error;
    EXPECT_FALSE(StreamConnection::open("127.0.0.1", LoopbackServer::unusedPort(), {}, {}, &error));
    EXPECT_EQ(error.code, UrlErrorCode::cannotConnectToHost);

    const auto& certificates = orvane::testing::TestCertificates::get();
    LoopbackServer server([](const LoopbackServer::Request&) {
        LoopbackServer::Reply reply;
        reply.body = "over tls";
        reply.close = true;
        return reply;
    }, {certificates.selfSignedCert, certificates.selfSignedKey, ""});
    StreamConnection::Options options;
    options.secure = true;
    EXPECT_FALSE(StreamConnection::open("127.0.0.1", server.port(), options, {}, &error));
    EXPECT_EQ(error.code, UrlErrorCode::serverCertificateUntrusted);

    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"127.0.0.1", server.port(), certificates.sha256Fingerprint(certificates.selfSignedCert)}}));
    auto connection = StreamConnection::open("127.0.0.1", server.port(), options, {}, &error);
    EngineTLS::setServerTrustEvaluator({});
    ASSERT_TRUE(connection) << error.message;
    sendRequest(*connection);
    std::string received;
    for (;;) {
        auto result = connection->read(4096, 20s);
        ASSERT_FALSE(result.error) << result.error->message;
        if (result.atEnd)
            break;
        received.append(result.data.begin(), result.data.end());
    }
    EXPECT_EQ(received.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(received.find("over tls"), std::string::npos);
}
