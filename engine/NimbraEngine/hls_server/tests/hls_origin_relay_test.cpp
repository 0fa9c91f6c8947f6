#include "hls_server/hls_local_server.h"
#include "hls_server/hls_origin_relay.h"
#include "server_test_support.h"

#include "diagnostics/engine_log.h"
#include "platform/engine_tls.h"

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace nimbra {
namespace {

using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
using orvane::testing::TestCertificates;
using testing::runCurl;

TEST(HLSOriginRelay, ReferencesOpenOnlyInTheRelayThatSealedThem)
{
    auto relay = HLSOriginRelay::create();
    auto other = HLSOriginRelay::create();
    const std::string url = "https://media.example:8920/Videos/1/main.m3u8?api_key=secret";
    const auto reference = relay->sealReference(url);
    ASSERT_TRUE(reference);
    EXPECT_EQ(relay->sealReference(url), reference);
    EXPECT_EQ(reference->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(reference->find("secret"), std::string::npos);
    EXPECT_EQ(relay->openReference(*reference), url);
    EXPECT_FALSE(other->openReference(*reference));
    std::string tampered = *reference;
    tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(relay->openReference(tampered));
    EXPECT_FALSE(relay->openReference("short"));

    // Items the player adds travel on to the origin; a "ref" that does not open names nothing.
    EXPECT_EQ(relay->relayTarget("ref=" + *reference + "&_HLS_msn=7"), url + "&_HLS_msn=7");
    EXPECT_FALSE(relay->relayTarget("ref=" + *reference + "&ref=forged"));
    EXPECT_FALSE(relay->relayTarget("_HLS_msn=7"));
}

TEST(HLSOriginRelay, OriginKeysAndThePlaylistRewrite)
{
    EXPECT_EQ(HLSOriginRelay::originKey("HTTPS://Media.Example/a"), "https://media.example");
    EXPECT_EQ(HLSOriginRelay::originKey("http://10.0.0.2:8096/a"), "http://10.0.0.2:8096");
    EXPECT_FALSE(HLSOriginRelay::originKey("ftp://media.example/a"));

    auto relay = HLSOriginRelay::create();
    const std::string playlist = "#EXTM3U\r\n"
                                 "#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\",IV=0x01\r\n"
                                 "\r\n"
                                 "seg1.ts\r\n"
                                 "  https://cdn.example/seg2.ts  \r\n";
    const std::string rewritten =
        relay->rewritePlaylist(playlist, "https://media.example/live/index.m3u8", "127.0.0.1", 4000, "tok", false);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start <= rewritten.size(); start = end + 1) {
        end = rewritten.find('\n', start);
        if (end == std::string::npos)
            end = rewritten.size();
        lines.push_back(rewritten.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "#EXTM3U");
    const std::string prefix = "http://127.0.0.1:4000/tok/nimbra-origin-relay?ref=";
    ASSERT_EQ(lines[1].rfind("#EXT-X-KEY:METHOD=AES-128,URI=\"" + prefix, 0), 0u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 9), "\",IV=0x01");
    const auto keyStart = lines[1].find(prefix) + prefix.size();
    EXPECT_EQ(relay->openReference(lines[1].substr(keyStart, lines[1].find('"', keyStart) - keyStart)),
              "https://media.example/live/k.bin");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(relay->openReference(lines[3].substr(prefix.size())), "https://media.example/live/seg1.ts");
    EXPECT_EQ(relay->openReference(lines[4].substr(prefix.size())), "https://cdn.example/seg2.ts");

    EXPECT_EQ(relay->rewritePlaylist("seg1.ts\n#EXT-X-MAP:URI=\"init.mp4\"", "https://media.example/a.m3u8", "h", 1,
                                     "t", true),
              "seg1.ts\n#EXT-X-MAP:URI=\"init.mp4\"");
}

class RelayThroughServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineLog::setSystemLogWriter([this](EngineLog::Category, EngineLog::Level, const std::string& line) {
            std::lock_guard lock(logLock);
            log += line + "\n";
        });
        relay = HLSOriginRelay::create();
        HLSLocalServer::Configuration configuration;
        configuration.relay = relay;
        server = HLSLocalServer::create(configuration);
        server->start();
    }
    void TearDown() override
    {
        server->stop();
        EngineTLS::setServerTrustEvaluator({});
        EngineLog::setSystemLogWriter({});
    }
    std::string logged()
    {
        std::lock_guard lock(logLock);
        return log;
    }
    std::string relayed(const std::string& originUrl)
    {
        const auto reference = relay->sealReference(originUrl);
        return "http://127.0.0.1:" + std::to_string(server->port()) + "/" + server->pathToken() +
               "/nimbra-origin-relay?ref=" + reference.value_or("");
    }

    std::mutex logLock;
    std::string log;
    std::shared_ptr<HLSOriginRelay> relay;
    std::shared_ptr<HLSLocalServer> server;
};

TEST_F(RelayThroughServer, AdvertisedOriginsAreRelayedWithRewrittenPlaylistsAndRanges)
{
    FakeHttpServer origin;
    origin.on("GET", "/live/index.m3u8")
        .respond(Response::text("#EXTM3U\n#EXTINF:6.0,\nseg1.ts\n").setHeader("Content-Type", "application/vnd.apple.mpegurl"));
    origin.serveBytes("/live/seg1.ts", "0123456789");
    origin.on("GET", "/busy").respond(Response::status(429).retryAfter("5"));
    ASSERT_TRUE(relay->advertise(origin.url("/live/index.m3u8"), {{"X-Emby-Token", "secret"}}));

    const auto url = server->relayURL(origin.url("/live/index.m3u8"));
    ASSERT_TRUE(url);
    const auto playlist = runCurl("-D - -H 'Host: 127.0.0.1:" + std::to_string(server->port()) + "' '" + *url + "'");
    EXPECT_NE(playlist.output.find("Content-Type: application/vnd.apple.mpegurl\r\n"), std::string::npos);
    const std::string body = playlist.output.substr(playlist.output.find("\r\n\r\n") + 4);
    const auto segmentLine = body.substr(body.find("http://"));
    const std::string segmentUrl = segmentLine.substr(0, segmentLine.find('\n'));
    EXPECT_EQ(segmentUrl.rfind("http://127.0.0.1:" + std::to_string(server->port()) + "/" + server->pathToken() +
                                   "/nimbra-origin-relay?ref=",
                               0),
              0u);
    // The origin heard the credential header the relay holds for it.
    EXPECT_EQ(origin.requestsTo("/live/index.m3u8").at(0).header("X-Emby-Token"), "secret");

    EXPECT_EQ(runCurl("'" + segmentUrl + "'").output, "0123456789");
    const auto ranged = runCurl("-i -r 2-5 '" + segmentUrl + "'");
    EXPECT_EQ(ranged.output.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u);
    EXPECT_NE(ranged.output.find("Content-Range: bytes 2-5/10\r\n"), std::string::npos);
    EXPECT_NE(ranged.output.find("Accept-Ranges: bytes\r\n"), std::string::npos);
    EXPECT_EQ(ranged.output.substr(ranged.output.find("\r\n\r\n") + 4), "2345");

    EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + relayed(origin.url("/busy")) + "'").output, "429");
}

TEST_F(RelayThroughServer, ForeignReferencesGet404AndOriginsNeverAdvertised403)
{
    FakeHttpServer origin;
    origin.serveBytes("/a", "payload");
    auto stranger = HLSOriginRelay::create();
    const std::string foreign = "http://127.0.0.1:" + std::to_string(server->port()) + "/" + server->pathToken() +
                                "/nimbra-origin-relay?ref=" + *stranger->sealReference(origin.url("/a"));
    EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + foreign + "'").output, "404");
    EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + relayed(origin.url("/a")) + "'").output, "403");
    EXPECT_NE(logged().find("[HLSOriginRelay] -> 403 origin was never advertised: http://127.0.0.1:" +
                            std::to_string(origin.port())),
              std::string::npos);
    EXPECT_EQ(origin.requestCount(), 0u);
}

TEST_F(RelayThroughServer, ASelfSignedOriginIsRefusedWithItsReasonUntilItsCertificateIsPinned)
{
    const auto& certificates = TestCertificates::get();
    FakeHttpServer origin(certificates.selfSignedTls());
    origin.serveBytes("/a.mp4", "secure-bytes");
    ASSERT_TRUE(relay->advertise(origin.url("/a.mp4"), {}));

    EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + relayed(origin.url("/a.mp4")) + "'").output, "502");
    EXPECT_EQ(relay->upstreamTrustRefusalCode(), -1202);
    EXPECT_NE(logged().find("[HLSOriginRelay] upstream TLS refused for 127.0.0.1 (NSURLError -1202): The system does "
                            "not trust the origin's certificate (self-signed, or a private CA)"),
              std::string::npos);

    // A pin for another certificate at that address does not help; the accepted one does.
    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"127.0.0.1", origin.port(), certificates.sha256Fingerprint(certificates.serverCert)}}));
    EXPECT_EQ(runCurl("-o /dev/null -w '%{http_code}' '" + relayed(origin.url("/a.mp4")) + "'").output, "502");
    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"127.0.0.1", origin.port(), certificates.sha256Fingerprint(certificates.selfSignedCert)}}));
    EXPECT_EQ(runCurl("'" + relayed(origin.url("/a.mp4")) + "'").output, "secure-bytes");
}

TEST_F(RelayThroughServer, TheTrustProbeAsksTheSystemAloneEvenWithAPinInstalled)
{
    const auto& certificates = TestCertificates::get();
    FakeHttpServer secure(certificates.selfSignedTls());
    FakeHttpServer plain;
    secure.serveBytes("/a", "x");
    plain.serveBytes("/a", "x");
    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"127.0.0.1", secure.port(), certificates.sha256Fingerprint(certificates.selfSignedCert)}}));
    auto probe = [](const std::string& url) {
        auto answer = std::make_shared<std::promise<bool>>();
        auto future = answer->get_future();
        HLSOriginRelay::originRefusesSystemTrust(url, {}, [answer](bool refused) { answer->set_value(refused); });
        return future.wait_for(std::chrono::seconds(20)) == std::future_status::ready && future.get();
    };
    EXPECT_TRUE(probe(secure.url("/a")));
    EXPECT_FALSE(probe(plain.url("/a")));
    EXPECT_EQ(plain.requestsTo("/a").at(0).header("Range"), "bytes=0-");
}

TEST(HLSOriginRelayFetch, HeldBodiesStayWithinTheirLimitAndA2xxIsNeverRelayedCut)
{
    FakeHttpServer origin;
    origin.on("GET", "/missing").respond(Response::text(std::string(5000, 'e')).setStatus(404));
    origin.on("GET", "/unsized").respond(Response::bytes(std::string(5000, 'u')).chunked({1000}));
    origin.on("GET", "/small").respond(Response::bytes(std::string(500, 's')).chunked({100}));
    auto relay = HLSOriginRelay::create(1000, 1 << 20);
    auto never = [](auto&&...) { return false; };
    const auto missing = relay->fetchUpstream(origin.url("/missing"), {}, std::nullopt, never, never);
    ASSERT_TRUE(std::holds_alternative<HLSOriginRelay::Fetched>(missing));
    EXPECT_EQ(std::get<HLSOriginRelay::Fetched>(missing).status, 404);
    EXPECT_EQ(std::get<HLSOriginRelay::Fetched>(missing).body, "");
    EXPECT_TRUE(std::holds_alternative<HLSOriginRelay::Failed>(
        relay->fetchUpstream(origin.url("/unsized"), {}, std::nullopt, never, never)));
    const auto small = relay->fetchUpstream(origin.url("/small"), {}, std::nullopt, never, never);
    ASSERT_TRUE(std::holds_alternative<HLSOriginRelay::Fetched>(small));
    EXPECT_EQ(std::get<HLSOriginRelay::Fetched>(small).body, std::string(500, 's'));
}

TEST(HLSOriginRelayFetch, APlayerThatStopsReadingCannotMakeTheRelayBufferPastItsLimit)
{
    FakeHttpServer origin;
    origin.serveBytes("/big.mp4", std::string(8 << 20, 'b'));
    auto relay = HLSOriginRelay::create(1 << 20, 256 << 10);
    int status = 0;
    std::int64_t announced = 0;
    bool firstWrite = true;
    const auto result = relay->fetchUpstream(
        origin.url("/big.mp4"), {}, std::nullopt,
        [&](int code, const std::string&, const std::optional<std::string>&, std::int64_t length) {
            status = code;
            announced = length;
            return true;
        },
        [&](std::string_view) {
            // The player stalls on its first piece until the relay has given the fetch up.
            for (int i = 0; firstWrite && i < 2000 && relay->cappedFetchCount() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            firstWrite = false;
            return true;
        });
    EXPECT_EQ(status, 200);
    EXPECT_EQ(announced, 8 << 20);
    ASSERT_TRUE(std::holds_alternative<HLSOriginRelay::Streamed>(result));
    EXPECT_FALSE(std::get<HLSOriginRelay::Streamed>(result).ok);
    EXPECT_EQ(relay->cappedFetchCount(), 1);
}

} // namespace
} // namespace nimbra
