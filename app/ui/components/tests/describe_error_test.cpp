// The line shown for a failed server call. The HTTP failures are the real client's, against
// loopback servers that refuse, reset, stall, fail the TLS handshake or answer with an error.
#include "app/ui/components/describe_error.h"
#include "server_core/network/configure_server_client.h"
#include "server_core/network/http_client.h"

#include <clock/virtual_clock.h>
#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <orvane/testing/wait_until.h>

#include <QTcpServer>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::TestCertificates;
using testing::VirtualClock;
using testing::waitUntil;
using namespace std::chrono_literals;

const QString kUnreachable = QStringLiteral("Unable to connect to server");

std::unique_ptr<HttpClient> makeClient(const QString& origin, Clock& clock)
{
    HttpBaseOptions base;
    base.baseUrl = origin;
    base.connectTimeout = 8s;
    base.receiveTimeout = 30s;
    auto client = std::make_unique<HttpClient>(base);
    configureServerHttpClient(*client);
    client->setClock(clock);
    return client;
}

// The failure of one GET, with the clock moved on while it waits when `advance` is given.
std::exception_ptr failureOf(const QString& origin, const QString& path, std::function<void(VirtualClock&)> advance = {})
{
    VirtualClock clock;
    auto client = makeClient(origin, clock);
    std::exception_ptr failure;
    bool done = false;
    // A named lambda: the coroutine reaches the captures through it after the wait.
    auto get = [&]() -> QCoro::Task<void> {
        try {
            co_await client->get(path);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto task = get();
    if (advance)
        advance(clock);
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return failure;
}

HttpErrorKind kindOf(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const HttpError& error) {
        return error.kind();
    } catch (...) {
    }
    return HttpErrorKind::unknown;
}

TEST(DescribeError, FailuresOfTheHttpClientAgainstLoopbackServers)
{
    FakeHttpServer server;
    server.on("GET", "/missing").respond(Response::json(R"({"message":"  Item not found  "})", 404));
    server.on("GET", "/broken").respond(Response::text("<html><body>Internal error</body></html>", "text/html").setStatus(500));
    server.on("GET", "/plain401").respond(Response::json(R"({"Message":" Invalid token "})", 401));
    server.on("GET", "/reset").respond(Response::bytes(std::string(1000, 'x')).resetAfter(10));
    server.on("GET", "/stall").respond(Response::stall());
    server.on("GET", "/detail").respond(Response::json(R"({"message":"","detail":"Quota exceeded"})", 429));
    const QString origin = QString::fromStdString(server.origin());

    // A port nobody listens on any more.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusedOrigin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    testing::TlsOptions tls;
    tls.certificateFile = TestCertificates::get().selfSignedCert;
    tls.privateKeyFile = TestCertificates::get().selfSignedKey;
    FakeHttpServer untrusted(tls);
    const QString tlsOrigin = QString::fromStdString(untrusted.url("/", "localhost")).chopped(1);

    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"refused", failureOf(refusedOrigin, "/x"), kUnreachable},
        {"reset", failureOf(origin, "/reset"), kUnreachable},
        {"time-out",
         failureOf(origin, "/stall",
                   [&](VirtualClock& clock) {
                       ASSERT_TRUE(server.waitForStalled(1, 5s));
                       ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1; }));
                       clock.advance(31s);
                   }),
         kUnreachable},
        {"tls handshake", failureOf(tlsOrigin, "/x"), kUnreachable},
        {"404 with a server detail", failureOf(origin, "/missing"), "Item not found"},
        {"500 with an HTML page", failureOf(origin, "/broken"), "Server returned HTTP 500"},
        {"401 with Message", failureOf(origin, "/plain401"), "Invalid token"},
        {"empty message, detail", failureOf(origin, "/detail"), "Quota exceeded"},
    };
    server.releaseStalls();
    for (const Case& c : cases) {
        ASSERT_TRUE(c.failure) << c.name;
        EXPECT_EQ(describeError(c.failure), c.expected) << c.name << " (kind " << httpErrorKindName(kindOf(c.failure)).toStdString() << ")";
    }
    EXPECT_TRUE(kindOf(cases[2].failure) == HttpErrorKind::receiveTimeout
                || kindOf(cases[2].failure) == HttpErrorKind::connectionTimeout);
    EXPECT_EQ(kindOf(cases[3].failure), HttpErrorKind::badCertificate);
    EXPECT_EQ(kindOf(cases[4].failure), HttpErrorKind::badResponse);
}

TEST(DescribeError, ServerDetailRules)
{
    using Json = nlohmann::ordered_json;
    struct Case {
        const char* body;
        std::optional<QString> expected;
    };
    const QString long250(250, QLatin1Char('a'));
    const std::vector<Case> cases = {
        {R"({"errors":[{"message":"first"}]})", "first"},
        {R"({"errors":[{"message":"first"}],"title":"Title wins"})", "Title wins"},
        {R"({"message":"  ","error":"err"})", "err"},
        {R"({"message":5,"Message":["x"]})", std::nullopt},
        {R"({"errors":[]})", std::nullopt},
        {R"([1,2])", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverErrorDetail(Json::parse(c.body)), c.expected) << c.body;
    const auto cut = serverErrorDetail(long250);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 203);
    EXPECT_TRUE(cut->endsWith("..."));
    EXPECT_EQ(serverErrorDetail(QStringLiteral("<p>x</p>")), std::nullopt);
    EXPECT_EQ(serverErrorDetail(QStringLiteral("  plain  ")), "plain");
}

TEST(DescribeError, OtherErrors)
{
    EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("Exception: boom"))), "boom");
    EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("just text"))), "just text");
    EXPECT_EQ(describeError(std::make_exception_ptr(TimeoutException("late"))), kUnreachable);
    // A failure after a 200 answer: the cause's wording decides.
    EXPECT_EQ(describeError(std::make_exception_ptr(HttpError(HttpErrorKind::unknown, "Connection Refused by peer", 200))),
              kUnreachable);
    EXPECT_EQ(describeError(std::make_exception_ptr(HttpError(HttpErrorKind::unknown, "bad json", 200))), "Unknown error");
    EXPECT_EQ(describeError(std::make_exception_ptr(HttpError(HttpErrorKind::receiveTimeout, "x", 500, "{\"message\":\"m\"}"))),
              kUnreachable);
    ErrorMessages german;
    german.adminServerReturnedHttp = [](int s) { return QStringLiteral("Server antwortete mit HTTP %1").arg(s); };
    EXPECT_EQ(describeError(std::make_exception_ptr(HttpError(HttpErrorKind::badResponse, "x", 503)), german),
              "Server antwortete mit HTTP 503");
}

} // namespace
} // namespace orvane
