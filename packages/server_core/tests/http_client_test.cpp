// The HTTP stack of the server clients against the loopback fake server.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <clock/virtual_clock.h>
#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <orvane/testing/run_task.h>

#include <future>

#include "orvane_net/http_overrides_io.h"
#include "server_core/tests/server_test_support.h"
#include "server_core/diagnostics/server_log.h"
#include "server_core/network/client_certificates_io.h"
#include "server_core/network/configure_server_client.h"
#include "server_core/network/server_user_agent.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

std::unique_ptr<HttpClient> makeClient(const std::string& origin)
{
    HttpBaseOptions base;
    base.baseUrl = QString::fromStdString(origin);
    base.connectTimeout = std::chrono::seconds(8);
    base.receiveTimeout = std::chrono::seconds(30);
    auto client = std::make_unique<HttpClient>(base);
    configureServerHttpClient(*client);
    client->addInterceptor(redirectInterceptor(*client));
    return client;
}

HttpClientException expectFailure(QCoro::Task<HttpResponse> task)
{
    try {
        runTask(std::move(task));
    } catch (const HttpClientException& e) {
        return e;
    }
    ADD_FAILURE() << "the request did not fail";
    return HttpClientException(HttpErrorKind::unknown, {}, {}, std::nullopt, HttpFailureCause::other);
}

} // namespace

TEST(ServerUserAgent, VersionToken)
{
    setServerUserAgentVersion(QStringLiteral("1.4.2 (build 77)"));
    EXPECT_EQ(serverUserAgent(), QStringLiteral("Mozilla/5.0 (compatible; Orvane/1.4.2)"));
    setServerUserAgentVersion(QStringLiteral("   "));
    EXPECT_EQ(serverUserAgent(), QStringLiteral("Mozilla/5.0 (compatible; Orvane/dev)"));
    setServerUserAgentVersion(QString(40, QLatin1Char('a')));
    EXPECT_EQ(serverUserAgent(), QStringLiteral("Mozilla/5.0 (compatible; Orvane/") + QString(32, QLatin1Char('a')) + ")");
    setServerUserAgentVersion(QStringLiteral("(beta)"));
    EXPECT_EQ(serverUserAgent(), QStringLiteral("Mozilla/5.0 (compatible; Orvane/dev)"));
}

TEST(HttpClient, SendsUserAgentEncodedQueryAndDecodesJson)
{
    setServerUserAgentVersion(QStringLiteral("2.0.1"));
    FakeHttpServer server;
    server.onPrefix("GET", "/Items/").respond(Response::json(R"({"Name":"x","N":[1,2]})"));
    auto client = makeClient(server.origin());
    HttpRequestOptions o;
    o.path = QStringLiteral("/Items/") + pathSegment(QStringLiteral("a/b c?"));
    o.addQuery(QStringLiteral("SearchTerm"), QStringLiteral("tom & jerry")).addQuery(QStringLiteral("A"), QStringLiteral("1"));
    const HttpResponse r = runTask(client->fetch(o));
    EXPECT_EQ(r.data["Name"], "x");
    EXPECT_FALSE(r.decodedOffThread);
    const auto req = server.requests().at(0);
    EXPECT_EQ(req.path, "/Items/a%2Fb%20c%3F");
    EXPECT_EQ(req.queryKeys(), (std::vector<std::string>{"SearchTerm", "A"}));
    EXPECT_EQ(req.queryValue("SearchTerm"), "tom & jerry");
    EXPECT_EQ(req.header("User-Agent"), "Mozilla/5.0 (compatible; Orvane/2.0.1)");
}

TEST(HttpClient, ImageClientSendsTheServerUserAgentOnly)
{
    setServerUserAgentVersion(QStringLiteral("3.1"));
    FakeHttpServer server;
    server.on("GET", "/Items/i/Images/Primary").respond(Response::bytes("\x89PNG", "image/png"));
    auto client = createServerImageHttpClient();
    HttpRequestOptions o;
    o.path = QString::fromStdString(server.url("/Items/i/Images/Primary"));
    o.responseType = ResponseType::bytes;
    const HttpResponse r = runTask(client->fetch(o));
    EXPECT_EQ(r.rawBody, QByteArray("\x89PNG"));
    EXPECT_EQ(server.lastRequest()->header("User-Agent"), "Mozilla/5.0 (compatible; Orvane/3.1)");
    EXPECT_FALSE(server.lastRequest()->header("Authorization"));
}

TEST(HttpClient, RequestSlotsAdmitTheSeventhWhenAHeadArrives)
{
    FakeHttpServer server;
    std::atomic<int> n{0};
    // The first answer's head comes when the test lets it; the others hold their heads until released.
    std::promise<void> firstHead;
    server.on("GET", "/slow").handle([&, letFirstHead = firstHead.get_future().share()](const RecordedRequest&) {
        if (n++ == 0) {
            letFirstHead.wait_for(std::chrono::seconds(20));
            return Response::text("first").stallAfter(0);
        }
        return Response::stall();
    });
    server.on("GET", "/seventh").respond(Response::json("{}"));
    auto client = makeClient(server.origin());
    std::vector<QCoro::Task<HttpResponse>> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(client->get(QStringLiteral("/slow")));
    bool seventhDone = false;
    auto seventhBody = [&]() -> QCoro::Task<void> {
        co_await client->get(QStringLiteral("/seventh"));
        seventhDone = true;
    };
    auto seventh = seventhBody();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() >= 6; }));
    EXPECT_EQ(client->requestSlots()->waiting(), 1u);
    processPendingEvents();
    EXPECT_TRUE(server.requestsTo("/seventh").empty()) << "started before any head arrived";
    EXPECT_EQ(client->requestSlots()->waiting(), 1u);
    const auto headLetGo = std::chrono::steady_clock::now();
    firstHead.set_value();
    ASSERT_TRUE(waitUntil([&] { return seventhDone; }));
    EXPECT_GE(server.requestsTo("/seventh").at(0).receivedAt, headLetGo);
    server.releaseStalls();
    for (auto& t : six) {
        try {
            runTask(std::move(t));
        } catch (...) {
        }
    }
}

// A client dropped while its request waits (its server or session went away): the answer that
// arrives afterwards neither hands a slot back to the dead client nor touches it; the caller
// gets a cancellation.
TEST(HttpClient, AnAnswerArrivingAfterTheClientIsGoneEndsAsCancelled)
{
    FakeHttpServer server;
    std::promise<void> letHead;
    server.on("GET", "/held").handle([head = letHead.get_future().share()](const RecordedRequest&) {
        head.wait_for(std::chrono::seconds(20));
        return Response::json("{}");
    });
    auto client = makeClient(server.origin());
    auto held = client->get(QStringLiteral("/held"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() >= 1; }));
    client.reset();
    // Heap reuse of the freed client makes a stray write visible to the allocator's checks.
    auto other = makeClient(server.origin());
    letHead.set_value();
    const HttpClientException failure = expectFailure(std::move(held));
    EXPECT_EQ(failure.kind(), HttpErrorKind::cancel);
    EXPECT_EQ(failure.cause(), HttpFailureCause::cancelled);
}

TEST(HttpClient, GetIsAskedAgainOnceAfterAResetMidBody)
{
    ServerLogLines log;
    FakeHttpServer server;
    server.on("GET", "/flaky")
        .respond(Response::json(R"({"long":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})").resetAfter(5))
        .respond(Response::json(R"({"ok":true})"));
    auto client = makeClient(server.origin());
    const HttpResponse r = runTask(client->get(QStringLiteral("/flaky")));
    EXPECT_EQ(r.data["ok"], true);
    EXPECT_EQ(server.requestsTo("/flaky").size(), 2u);
    EXPECT_EQ(log.count(ServerLogLevel::warning), 1u) << log.all();
    EXPECT_TRUE(log.at(0).starts_with("Connection died before answering, asking again: GET http://")) << log.all();
}

TEST(HttpClient, SecondDeadConnectionReachesTheCallerAndPostIsNeverRetried)
{
    FakeHttpServer server;
    server.on("GET", "/dead").respond(Response::json(R"({"long":"aaaaaaaaaaaaaaaaaaaaaa"})").resetAfter(5));
    server.on("POST", "/dead").respond(Response::json(R"({"long":"aaaaaaaaaaaaaaaaaaaaaa"})").resetAfter(5));
    auto client = makeClient(server.origin());
    const auto getFailure = expectFailure(client->get(QStringLiteral("/dead")));
    EXPECT_EQ(getFailure.kind(), HttpErrorKind::unknown);
    EXPECT_EQ(getFailure.cause(), HttpFailureCause::connectionClosed);
    EXPECT_EQ(server.requestsTo("/dead").size(), 2u);
    server.clearRequests();
    const auto postFailure = expectFailure(client->post(QStringLiteral("/dead"), {}, Json{{"a", 1}}));
    EXPECT_EQ(postFailure.kind(), HttpErrorKind::unknown);
    EXPECT_EQ(server.requestsTo("/dead").size(), 1u);
}

TEST(HttpClient, RefusedConnectionIsAConnectionErrorAndNotRetried)
{
    std::string origin;
    {
        FakeHttpServer gone;
        origin = gone.origin();
    }
    auto client = makeClient(origin);
    const auto failure = expectFailure(client->get(QStringLiteral("/x")));
    EXPECT_EQ(failure.kind(), HttpErrorKind::connectionError);
    EXPECT_EQ(failure.cause(), HttpFailureCause::connectionRefused);
}

TEST(HttpClient, RedirectsAreFollowedWithMethodAndBodyUpToFiveHops)
{
    FakeHttpServer server;
    server.on("POST", "/old").respond(Response::redirect(301, "new?x=1"));
    server.on("POST", "/new").handle([](const RecordedRequest& r) { return Response::json("{\"echo\":" + r.body + "}"); });
    for (int i = 0; i < 6; ++i)
        server.on("GET", "/hop" + std::to_string(i)).respond(Response::redirect(302, "/hop" + std::to_string(i + 1)));
    server.on("GET", "/hop6").respond(Response::json("{}"));
    server.on("GET", "/nolocation").respond(Response::status(307));
    auto client = makeClient(server.origin());

    const HttpResponse r = runTask(client->post(QStringLiteral("/old"), {{"k", "v"}}, Json{{"a", 1}}));
    EXPECT_EQ(r.data["echo"]["a"], 1);
    const auto follow = server.requestsTo("/new").at(0);
    EXPECT_EQ(follow.method, "POST");
    EXPECT_EQ(follow.rawQuery, "x=1&k=v");

    const auto chain = expectFailure(client->get(QStringLiteral("/hop0")));
    EXPECT_EQ(chain.kind(), HttpErrorKind::badResponse);
    EXPECT_EQ(chain.status(), 302);
    EXPECT_EQ(server.requestsTo("/hop5").size(), 1u);
    EXPECT_TRUE(server.requestsTo("/hop6").empty());

    const auto missing = expectFailure(client->get(QStringLiteral("/nolocation")));
    EXPECT_EQ(missing.status(), 307);
}

TEST(HttpClient, TimeoutsRunOnTheInjectedClock)
{
    VirtualClock clock;
    FakeHttpServer server;
    server.on("GET", "/stall").respond(Response::stall());
    auto client = makeClient(server.origin());
    client->setClock(clock);
    std::optional<HttpClientException> failure;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await client->get(QStringLiteral("/stall"));
        } catch (const HttpClientException& e) {
            failure = e;
        }
    };
    auto task = body();
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(5)));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1; }));
    processPendingEvents();
    clock.advance(std::chrono::seconds(29));
    processPendingEvents();
    EXPECT_FALSE(failure);
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), HttpErrorKind::receiveTimeout);
    EXPECT_EQ(failure->cause(), HttpFailureCause::timeout);
    server.releaseStalls();
}

// A client destroyed while one request waits for its answer and another for a request slot (a
// server removed, a screen closed): both end as cancelled, and neither touches the gone client
// when its wait ends.
TEST(HttpClient, DestroyingTheClientEndsItsRequestsAsCancelled)
{
    FakeHttpServer server;
    server.on("GET", "/stall").respond(Response::stall());
    auto client = makeClient(server.origin());
    client->setRequestSlots(1);
    std::optional<HttpClientException> answering, queued;
    auto stall = [&](std::optional<HttpClientException>& failure) -> QCoro::Task<void> {
        try {
            co_await client->get(QStringLiteral("/stall"));
        } catch (const HttpClientException& e) {
            failure = e;
        }
    };
    auto a = stall(answering);
    auto b = stall(queued);
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(5)));
    ASSERT_EQ(client->requestSlots()->waiting(), 1u);
    client.reset();
    ASSERT_TRUE(waitUntil([&] { return answering && queued; }));
    for (const auto* failure : {&*answering, &*queued}) {
        EXPECT_EQ(failure->kind(), HttpErrorKind::cancel);
        EXPECT_EQ(failure->cause(), HttpFailureCause::cancelled);
    }
    EXPECT_EQ(server.requestCount(), 1u);
    server.releaseStalls();
}

TEST(HttpClient, LargeJsonIsDecodedOffTheUiThreadFromTheThresholdOn)
{
    FakeHttpServer server;
    auto body = [](std::size_t size) {
        std::string s = "{\"p\":\"";
        s += std::string(size - s.size() - 2, 'x');
        s += "\"}";
        return s;
    };
    server.on("GET", "/at").respond(Response::json(body(51200)));
    server.on("GET", "/below").respond(Response::json(body(51199)));
    auto client = makeClient(server.origin());
    const auto at = runTask(client->get(QStringLiteral("/at")));
    const auto below = runTask(client->get(QStringLiteral("/below")));
    EXPECT_TRUE(at.decodedOffThread);
    EXPECT_FALSE(below.decodedOffThread);
    EXPECT_EQ(at.data["p"].get<std::string>().size(), 51200u - 8u);
}

TEST(HttpClient, MalformedOrTruncatedJsonGivesAClearError)
{
    FakeHttpServer server;
    server.on("GET", "/bad").respond(Response::json(R"({"Items":[1,2)"));
    server.on("GET", "/big").respond(Response::json("[" + std::string(60000, '1') + ",}"));
    auto client = makeClient(server.origin());
    for (const char* path : {"/bad", "/big"}) {
        const auto failure = expectFailure(client->get(QString::fromLatin1(path)));
        EXPECT_EQ(failure.cause(), HttpFailureCause::decoding) << path;
        EXPECT_TRUE(failure.message().contains("not valid JSON")) << failure.message().toStdString();
        EXPECT_EQ(failure.status(), 200);
    }
}

TEST(HttpClient, ErrorStatusCarriesTheResponse)
{
    FakeHttpServer server;
    server.on("GET", "/missing").respond(Response::json(R"({"error":"nope"})", 404));
    auto client = makeClient(server.origin());
    const auto failure = expectFailure(client->get(QStringLiteral("/missing")));
    EXPECT_EQ(failure.kind(), HttpErrorKind::badResponse);
    ASSERT_TRUE(failure.response());
    EXPECT_EQ(failure.response()->data["error"], "nope");
}

// --- TLS ---

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAllowSelfSignedCertificates(false);
        SelfSignedCertificatePins::clear();
        ClientCertificateRegistry::clear();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(TlsTest, SelfSignedIsRefusedThenAcceptedOnceTrustedWithoutANewClient)
{
    const auto& certs = TestCertificates::get();
    FakeHttpServer server(certs.selfSignedTls());
    server.on("GET", "/System/Info/Public").respond(Response::json(R"({"Id":"1"})"));
    auto client = makeClient(server.url("/", "localhost"));

    const auto refused = expectFailure(client->get(QStringLiteral("/System/Info/Public")));
    EXPECT_EQ(refused.kind(), HttpErrorKind::badCertificate);
    EXPECT_TRUE(isUntrustedCertificate(refused));
    EXPECT_FALSE(isClientCertificateRejected(refused));

    // The user accepts this server's certificate.
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), server.port(),
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.selfSignedCert)));
    setAllowSelfSignedCertificates(true);
    const HttpResponse ok = runTask(client->get(QStringLiteral("/System/Info/Public")));
    EXPECT_EQ(ok.data["Id"], "1");
}

TEST_F(TlsTest, ClientCertificateIsPresentedAndARejectedOneIsReported)
{
    const auto& certs = TestCertificates::get();
    setAllowSelfSignedCertificates(true);
    FakeHttpServer server(certs.mutualTls());
    server.on("GET", "/ping").respond(Response::json("{}"));
    const QString host = QStringLiteral("localhost");
    const QByteArray caPin = QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.serverCert));
    SelfSignedCertificatePins::pin(host, server.port(), caPin);

    auto client = makeClient(server.url("/", "localhost"));
    // No certificate: the server refuses the handshake.
    const auto missing = expectFailure(client->get(QStringLiteral("/ping")));
    EXPECT_TRUE(isClientCertificateRejected(missing)) << httpFailureCauseName(missing.cause()).toStdString();
    EXPECT_FALSE(isUntrustedCertificate(missing));

    ClientCertificateRegistry::install({{host, QString::fromStdString(TestCertificates::readFile(certs.clientCert)),
                                         QString::fromStdString(TestCertificates::readFile(certs.clientKey))}});
    runTask(client->get(QStringLiteral("/ping")));
    EXPECT_EQ(server.requests().back().clientCertSubject, certs.clientSubject);

    ClientCertificateRegistry::install({{host, QString::fromStdString(TestCertificates::readFile(certs.untrustedClientCert)),
                                         QString::fromStdString(TestCertificates::readFile(certs.untrustedClientKey))}});
    // The same client picks up the new identity on its next connection.
    const auto rejected = expectFailure(client->get(QStringLiteral("/ping")));
    EXPECT_TRUE(isClientCertificateRejected(rejected)) << httpFailureCauseName(rejected.cause()).toStdString();
}

TEST(ClientCertificateFailures, ProxyAnswerWithoutCertificate)
{
    FakeHttpServer server;
    server.on("GET", "/496").respond(Response::text("No required SSL certificate was sent").setStatus(496));
    server.on("GET", "/403").respond(Response::text("No required SSL certificate was sent").setStatus(403));
    auto client = makeClient(server.origin());
    EXPECT_TRUE(isClientCertificateRejected(expectFailure(client->get(QStringLiteral("/496")))));
    EXPECT_FALSE(isClientCertificateRejected(expectFailure(client->get(QStringLiteral("/403")))));
}

// ---- hostile answers ----

TEST(HttpClient, DeeplyNestedJsonIsRefusedWithATypedErrorBeforeAnyCopy)
{
    FakeHttpServer server;
    // 60,000 levels in 120 KB: over the off-thread threshold, so the decoded value crosses threads.
    server.on("GET", "/deep").respond(Response::json(std::string(60000, '[') + std::string(60000, ']')));
    server.on("GET", "/shallow").respond(Response::json(std::string(200, '[') + std::string(200, ']')));
    auto client = makeClient(server.origin());
    const auto failure = expectFailure(client->get(QStringLiteral("/deep")));
    EXPECT_EQ(failure.cause(), HttpFailureCause::decoding);
    EXPECT_TRUE(failure.message().contains("nested deeper than")) << failure.message().toStdString();
    EXPECT_TRUE(runTask(client->get(QStringLiteral("/shallow"))).data.is_array());
}

TEST(HttpClient, TruncatedSignInAnswerLeavesTheTokenOutOfTheError)
{
    const std::string token = "CANARYTOKEN0123456789abcdef";
    FakeHttpServer server;
    server.on("POST", "/Users/AuthenticateByName")
        .respond(Response::json(R"({"User":{"Id":"u"},"AccessToken":")" + token));
    auto client = makeClient(server.origin());
    ServerLogLines lines;
    const auto failure = expectFailure(client->post(QStringLiteral("/Users/AuthenticateByName")));
    EXPECT_EQ(failure.cause(), HttpFailureCause::decoding);
    EXPECT_EQ(std::string(failure.what()).find("CANARY"), std::string::npos) << failure.what();
    EXPECT_FALSE(failure.message().contains(QStringLiteral("CANARY")));
}

TEST(HttpClient, AnswersOverTheCapFailTypedWithoutBeingReadOrAskedAgain)
{
    FakeHttpServer server;
    // A 1 GiB answer announced by its length: refused at the head.
    server.on("GET", "/huge").respond(
        Response::json("[").setHeader("Content-Length", "1073741824").stallAfter(1));
    // A chunked answer that never ends: ends at the cap.
    server.on("GET", "/endless").respond(Response::json(std::string(16384, ' ')).endless());
    // A text answer past the cap fails the same way.
    server.on("GET", "/text").respond(Response::text(std::string(300000, 'x')));
    auto client = makeClient(server.origin());
    client->setMaxAnswerBytes(256 * 1024);
    EXPECT_EQ(client->maxAnswerBytes(), 256 * 1024);
    for (const char* path : {"/huge", "/endless"}) {
        const auto failure = expectFailure(client->get(QString::fromLatin1(path)));
        EXPECT_EQ(failure.cause(), HttpFailureCause::bodyTooLarge) << path;
        EXPECT_FALSE(failure.isConnectionFailure()) << path;
        EXPECT_EQ(server.requestsTo(path).size(), 1u) << path << ": asked again";
    }
    HttpRequestOptions text;
    text.path = QStringLiteral("/text");
    text.responseType = ResponseType::text;
    EXPECT_EQ(expectFailure(client->fetch(text)).cause(), HttpFailureCause::bodyTooLarge);
    // Byte answers are not capped.
    HttpRequestOptions bytes = text;
    bytes.responseType = ResponseType::bytes;
    EXPECT_EQ(runTask(client->fetch(bytes)).rawBody.size(), 300000);
    server.releaseStalls();
    // The default stays far above any real library listing.
    EXPECT_GE(HttpClient(HttpBaseOptions{}).maxAnswerBytes(), qint64(128) << 20);
}

TEST(HttpClient, TricklingServerHitsTheOverallDeadlineOfTheRequestKind)
{
    VirtualClock clock;
    FakeHttpServer server;
    // One byte every 2 s: the receive time-out (30 s) never fires.
    const std::string body = R"({"Items":[]})";
    server.on("GET", "/trickle").respond(Response::json(body).chunked({1}).delayBetweenChunks(std::chrono::seconds(2)));
    auto client = makeClient(server.origin());
    client->setClock(clock);
    // Each trickled byte re-arms the receive time-out, so it never fires; here it is off, and so
    // is the connect time-out (only the deadline runs on the clock).
    client->options().receiveTimeout = std::chrono::milliseconds(0);
    client->options().connectTimeout = std::chrono::milliseconds(0);
    client->options().jsonDeadline = std::chrono::seconds(60);
    std::optional<HttpClientException> failure;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await client->get(QStringLiteral("/trickle"));
        } catch (const HttpClientException& e) {
            failure = e;
        }
        done = true;
    };
    auto task = run();
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1; }));
    for (int second = 0; second < 58; second += 2) {
        clock.advance(std::chrono::seconds(2));
        processPendingEvents();
    }
    EXPECT_FALSE(done);
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), HttpErrorKind::receiveTimeout);
    EXPECT_EQ(failure->cause(), HttpFailureCause::deadline);

    // A request that asks to wait longer for its answer (a backup, say) is not cut at the deadline.
    failure.reset();
    done = false;
    auto patient = [&]() -> QCoro::Task<void> {
        HttpRequestOptions o;
        o.path = QStringLiteral("/trickle");
        o.receiveTimeout = std::chrono::minutes(10);
        try {
            co_await client->fetch(o);
        } catch (const HttpClientException& e) {
            failure = e;
        }
        done = true;
    };
    auto second = patient();
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1; }));
    processPendingEvents();
    clock.advance(std::chrono::minutes(9));
    processPendingEvents();
    EXPECT_FALSE(done) << (failure ? failure->message().toStdString() : std::string("finished"));
    client->close(true);
    EXPECT_TRUE(waitUntil([&] { return done; }));
    server.stop();
}
