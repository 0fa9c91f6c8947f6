// The HTTP client factory and the network helpers against the loopback fake server.
#include "orvane_net/client_certificates.h"
#include "orvane_net/http_error.h"
#include "orvane_net/http_overrides_io.h"
#include "orvane_net/loggable_url.h"
#include "app/util/network_errors.h"
#include "app/util/settings_save_retry.h"
#include "app/util/webview_client_cert.h"

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <orvane/testing/run_task.h>

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
using orvane::testing::TestCertificates;
using namespace std::chrono_literals;

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// One GET; the body on success, an HttpError otherwise.
QCoro::Task<QByteArray> get(QNetworkAccessManager& nam, QString url, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    for (const auto& h : headers)
        request.setRawHeader(h.first, h.second);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400)
        throw HttpError::fromReply(*reply);
    co_return reply->readAll();
}

HttpErrorKind failureKind(QNetworkAccessManager& nam, const QString& url)
{
    try {
        orvane::testing::runTask(get(nam, url));
    } catch (const HttpError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "request succeeded: " << url.toStdString();
    return HttpErrorKind::unknown;
}

QSslConfiguration trustingTestCa()
{
    auto conf = QSslConfiguration::defaultConfiguration();
    auto cas = conf.caCertificates();
    cas += QSslCertificate::fromPath(qs(TestCertificates::get().caCert.string()));
    conf.setCaCertificates(cas);
    return conf;
}

class NetworkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setAllowSelfSignedCertificates(false);
        SelfSignedCertificatePins::clear();
        ClientCertificateRegistry::clear();
    }
};

} // namespace

TEST_F(NetworkTest, SelfSignedCertificateIsAcceptedOnlyWhenPinnedForThatHostAndPort)
{
    configureHttpOverrides();
    FakeHttpServer server(TestCertificates::get().selfSignedTls());
    server.on("GET", "/ping").respond(Response::text("pong"));
    const QString url = qs(server.url("/ping", "localhost"));
    auto client = createHttpClient();

    EXPECT_EQ(failureKind(*client, url), HttpErrorKind::badCertificate); // switch off
    try {
        orvane::testing::runTask(get(*client, url));
    } catch (const HttpError& e) {
        // The failure carries what the server presented, for the user to accept.
        ASSERT_TRUE(e.peerCertificate());
        EXPECT_EQ(SelfSignedCertificatePins::fingerprint(*e.peerCertificate()).toStdString(),
                  TestCertificates::sha256Fingerprint(TestCertificates::get().selfSignedCert));
    }
    setAllowSelfSignedCertificates(true);
    EXPECT_EQ(failureKind(*client, url), HttpErrorKind::badCertificate); // on, but nothing accepted
    const auto cert = QSslCertificate::fromPath(qs(TestCertificates::get().selfSignedCert.string())).first();
    SelfSignedCertificatePins::pin("localhost", server.port() + 1, cert);
    EXPECT_EQ(failureKind(*client, url), HttpErrorKind::badCertificate); // pinned for another port
    SelfSignedCertificatePins::pin("LOCALHOST.", server.port(),
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(
                                       TestCertificates::get().selfSignedCert)));
    setAllowSelfSignedCertificates(false);
    EXPECT_EQ(failureKind(*client, url), HttpErrorKind::badCertificate); // pinned, switch off

    setAllowSelfSignedCertificates(true);
    EXPECT_EQ(orvane::testing::runTask(get(*client, url)), "pong"); // same client, next handshake
}

TEST_F(NetworkTest, PinnedFingerprintMustMatchTheServedCertificate)
{
    FakeHttpServer server(TestCertificates::get().selfSignedTls());
    server.on("GET", "/ping").respond(Response::text("pong"));
    setAllowSelfSignedCertificates(true);
    // The user accepted another certificate for this server: a different one is refused.
    const auto other = QSslCertificate::fromPath(qs(TestCertificates::get().serverCert.string())).first();
    SelfSignedCertificatePins::pin("localhost", server.port(), other);
    auto client = createHttpClient();
    EXPECT_EQ(failureKind(*client, qs(server.url("/ping", "localhost"))), HttpErrorKind::badCertificate);
}

TEST_F(NetworkTest, ClientCertificateGoesToTheRegisteredHostOnly)
{
    const auto& pki = TestCertificates::get();
    FakeHttpServer server(pki.mutualTls());
    server.on("GET", "/who").respond(Response::text("ok"));
    ClientCertificateRegistry::install({{" LocalHost. ", qs(TestCertificates::readFile(pki.clientCert)),
                                         qs(TestCertificates::readFile(pki.clientKey))}});
    // A client made with an explicit context still presents the registered identity.
    auto client = createHttpClient(trustingTestCa());
    EXPECT_EQ(orvane::testing::runTask(get(*client, qs(server.url("/who", "localhost")))), "ok");
    ASSERT_TRUE(server.lastRequest());
    EXPECT_EQ(server.lastRequest()->clientCertSubject, pki.clientSubject);

    // The same server reached under a host without an identity gets the plain context.
    EXPECT_NE(failureKind(*client, qs(server.url("/who", "127.0.0.1"))), HttpErrorKind::badResponse);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(NetworkTest, RetryOnTransientFailureFollowsTheBackoff)
{
    FakeHttpServer server;
    server.on("PUT", "/never"); // unused
    server.on("GET", "/save")
        .respond(Response::status(503))
        .respond(Response::status(503))
        .respond(Response::status(503))
        .respond(Response::text("saved"));
    server.on("GET", "/missing").respond(Response::status(404));
    auto client = createHttpClient();
    std::vector<std::chrono::milliseconds> waits;
    Sleeper record = [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
        waits.push_back(d);
        co_return;
    };
    auto action = [&](QString path) {
        return std::function<QCoro::Task<QByteArray>()>([&, path] { return get(*client, qs(server.url("")) + path); });
    };

    EXPECT_EQ(orvane::testing::runTask(retryOnTransientFailure<QByteArray>(action("/save"), defaultSettingsSaveBackoff(), record)),
              "saved");
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{250ms, 1000ms, 3000ms}));
    EXPECT_EQ(server.requestsTo("/save").size(), 4u);

    waits.clear();
    try {
        orvane::testing::runTask(retryOnTransientFailure<QByteArray>(action("/missing"), defaultSettingsSaveBackoff(), record));
        ADD_FAILURE() << "404 must fail";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_FALSE(isNetworkException(e));
    }
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(server.requestsTo("/missing").size(), 1u);

    // Nothing listens: a connection error on every run, four runs in all; none with no back-off.
    const std::string deadOrigin = server.url("");
    server.stop();
    int runs = 0;
    std::function<QCoro::Task<QByteArray>()> dead = [&]() -> QCoro::Task<QByteArray> {
        ++runs;
        co_return co_await get(*client, qs(deadOrigin) + "/save");
    };
    waits.clear();
    try {
        orvane::testing::runTask(retryOnTransientFailure<QByteArray>(dead, defaultSettingsSaveBackoff(), record));
        ADD_FAILURE() << "must fail";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::connectionError);
        EXPECT_TRUE(isNetworkException(std::current_exception()));
    }
    EXPECT_EQ(runs, 4);
    runs = 0;
    EXPECT_THROW(orvane::testing::runTask(retryOnTransientFailure<QByteArray>(dead, {}, record)), HttpError);
    EXPECT_EQ(runs, 1);
}

TEST_F(NetworkTest, TransientRule)
{
    auto errorOf = [](HttpErrorKind kind, std::optional<int> status) {
        return std::make_exception_ptr(HttpError(kind, "x", status));
    };
    EXPECT_FALSE(isNetworkException(errorOf(HttpErrorKind::badResponse, 500)));
    EXPECT_TRUE(isTransientHttpFailure(errorOf(HttpErrorKind::badResponse, 500)));
    EXPECT_TRUE(isTransientHttpFailure(errorOf(HttpErrorKind::badResponse, 408)));
    EXPECT_TRUE(isTransientHttpFailure(errorOf(HttpErrorKind::badResponse, 429)));
    EXPECT_FALSE(isTransientHttpFailure(errorOf(HttpErrorKind::badResponse, 404)));
    EXPECT_FALSE(isTransientHttpFailure(errorOf(HttpErrorKind::badResponse, std::nullopt)));
    EXPECT_TRUE(isNetworkException(errorOf(HttpErrorKind::receiveTimeout, std::nullopt)));
    EXPECT_FALSE(isNetworkException(errorOf(HttpErrorKind::badCertificate, std::nullopt)));
    EXPECT_FALSE(isNetworkException(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST_F(NetworkTest, RedirectsNeverCarryCredentialsElsewhere)
{
    FakeHttpServer target;
    target.on("GET", "/landing").respond(Response::text("landed"));
    FakeHttpServer origin;
    origin.on("GET", "/away").respond(Response::redirect(302, target.url("/landing")));
    origin.on("GET", "/here").respond(Response::redirect(302, "/local"));
    origin.on("GET", "/local").respond(Response::text("local"));
    auto client = createHttpClient();
    const QString base = qs(origin.origin());

    EXPECT_EQ(orvane::testing::runTask(get(*client, base + "/away")), "landed");
    EXPECT_EQ(orvane::testing::runTask(get(*client, base + "/here", {{"X-Emby-Token", "secret"}})), "local");
    target.clearRequests();
    EXPECT_EQ(failureKind(*client, base + "/away?api_key=secret"), HttpErrorKind::cancel);
    try {
        orvane::testing::runTask(get(*client, base + "/away", {{"Authorization", "MediaBrowser Token=\"secret\""}}));
    } catch (const HttpError&) {
    }
    EXPECT_EQ(target.requestCount(), 0u);
}

TEST_F(NetworkTest, TransferTimeoutIsATimeoutKind)
{
    FakeHttpServer server;
    server.on("GET", "/slow").respond(Response::text("late").delayHead(std::chrono::milliseconds(1500)));
    auto client = createHttpClient();
    QNetworkRequest request{QUrl(qs(server.url("/slow")))};
    request.setTransferTimeout(200);
    std::unique_ptr<QNetworkReply> reply(client->get(request));
    orvane::testing::runTask([&]() -> QCoro::Task<void> { co_await reply.get(); }());
    const auto error = HttpError::fromReply(*reply);
    EXPECT_EQ(error.kind(), HttpErrorKind::connectionTimeout) << reply->error();
    EXPECT_TRUE(isNetworkException(error));
}

TEST(LoggableUrl, ReducesToSchemeHostPortAndPath)
{
    EXPECT_EQ(loggableUrl("https://nas:8920/Items/1/Download?static=true#t"), "https://nas:8920/Items/1/Download");
    EXPECT_EQ(loggableUrl("http://[::1]:8096/a"), "http://[::1]:8096/a");
    EXPECT_EQ(loggableUrl("http://[::1"), "unparsable url");
    EXPECT_EQ(loggableUrl("https://nas/a"), "https://nas/a");
    EXPECT_EQ(loggableUrl("https://nas:443/a"), "https://nas/a");
    EXPECT_EQ(loggableUrl("https://user:pw@nas/a?api_key=x"), "https://nas/a");
}

TEST_F(NetworkTest, WebViewChallengeGetsTheSameBundleWhileRegistered)
{
    QTemporaryDir dir;
    setClientCertificateBaseDir(dir.path());
    const auto& pki = TestCertificates::get();
    EXPECT_FALSE(clientCertificateResponse("localhost"));
    ClientCertificateRegistry::install({{"localhost", qs(TestCertificates::readFile(pki.clientCert)),
                                         qs(TestCertificates::readFile(pki.clientKey))}});
    const auto first = clientCertificateResponse("localhost");
    const auto second = clientCertificateResponse("LOCALHOST");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->path, second->path);
    EXPECT_EQ(first->password, second->password);
    EXPECT_EQ(first->keyStoreType, "PKCS12");
    EXPECT_TRUE(first->path.startsWith(dir.path() + "/mtls/"));
    EXPECT_EQ(QFile::permissions(first->path) & 0x0077, 0); // owner only
    EXPECT_EQ(QFile::permissions(dir.path() + "/mtls") & 0x0077, 0);
    EXPECT_FALSE(clientCertificateResponse("other.example"));
    setClientCertificateBaseDir(QString());
}
