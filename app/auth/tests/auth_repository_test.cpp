// Sign-in results: every failure of the request becomes one LoginState with its exact text, read
// through the real client against loopback servers (plain, self-signed and mutual TLS).
#include "auth_test_support.h"

#include "app/auth/repositories/auth_repository.h"

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <orvane_net/client_certificates.h>
#include <orvane_net/http_overrides_io.h>

#include <QSignalSpy>

#include <nlohmann/json.hpp>

namespace orvane {

void PrintTo(const LoginState& state, std::ostream* out)
{
    *out << loginStateText(state).toStdString();
}

namespace {

using testing::AuthWorld;
using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;
using testing::TestCertificates;
using K = LoginState::Kind;

class AuthRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAllowSelfSignedCertificates(false);
        SelfSignedCertificatePins::clear();
        ClientCertificateRegistry::clear();
    }
    void TearDown() override { SetUp(); }

    LoginState signIn(const std::string& origin)
    {
        JellyfinMediaServerClient client(QString::fromStdString(origin), testing::authTestDevice());
        return runTask(repo.authenticate(client, QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("s1")));
    }

    AuthWorld w;
    AuthRepository repo{w.store, w.authPreferences, w.users};
};

TEST_F(AuthRepositoryTest, FailureTexts)
{
    struct Case {
        int status;
        LoginState expected;
    };
    const Case cases[] = {
        {401, LoginState::apiClientError("Invalid username or password", QStringLiteral("badResponse"), 401)},
        {403, LoginState::of(K::SignInForbidden)},
        {500, LoginState::apiClientError("Server error (500) - authentication failed", QStringLiteral("badResponse"), 500)},
        {404, LoginState::apiClientError("Connection failed (badResponse): HTTP 404", QStringLiteral("badResponse"), 404)},
    };
    FakeHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.on("POST", "/Users/AuthenticateByName").respond(Response::status(c.status));
        EXPECT_EQ(signIn(server.origin()), c.expected);
    }
    const std::string origin = server.origin();
    server.stop();
    EXPECT_EQ(signIn(origin), LoginState::apiClientError("Connection failed (connectionError): connectionError",
                                                         QStringLiteral("connectionError"), std::nullopt));
    // A send time-out is not "server unavailable": it falls to the last rule.
    const HttpClientException sendTimeout(HttpErrorKind::sendTimeout, QStringLiteral("Timed out"), {}, std::nullopt,
                                          HttpFailureCause::timeout);
    EXPECT_EQ(AuthRepository::resultForFailure(sendTimeout),
              LoginState::apiClientError("Connection failed (sendTimeout): sendTimeout", QStringLiteral("sendTimeout"),
                                         std::nullopt));
    const HttpClientException receiveTimeout(HttpErrorKind::receiveTimeout, QStringLiteral("Timed out"), {}, std::nullopt,
                                             HttpFailureCause::timeout);
    EXPECT_EQ(AuthRepository::resultForFailure(receiveTimeout), LoginState::of(K::ServerUnavailable));
    EXPECT_TRUE(w.store->getUsers("s1").empty());
}

TEST_F(AuthRepositoryTest, SelfSignedServerIsUntrusted)
{
    FakeHttpServer server(TestCertificates::get().selfSignedTls());
    server.on("POST", "/Users/AuthenticateByName").respond(Response::json(R"({"AccessToken":"t","UserId":"u"})"));
    EXPECT_EQ(signIn(server.url("", "localhost")), LoginState::of(K::UntrustedCertificate));
}

TEST_F(AuthRepositoryTest, MutualTlsWithoutACertificateAsksForOne)
{
    const auto& certs = TestCertificates::get();
    FakeHttpServer server(certs.mutualTls());
    server.on("POST", "/Users/AuthenticateByName").respond(Response::json(R"({"AccessToken":"t","UserId":"u"})"));
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), server.port(),
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.serverCert)));
    setAllowSelfSignedCertificates(true);
    EXPECT_EQ(signIn(server.url("", "localhost")), LoginState::of(K::ClientCertificateRequired));
}

TEST_F(AuthRepositoryTest, SuccessStoresTheUserAndPublishesBothStates)
{
    FakeHttpServer server;
    server.on("POST", "/Users/AuthenticateByName")
        .respond(Response::json(R"({"AccessToken":"tok","User":{"Id":"u1","Name":"Ann","ImageTags":{"Primary":"img"},)"
                                R"("Policy":{"IsAdministrator":true,"EnableContentDownloading":true}}})"));
    QSignalSpy states(&repo, &AuthRepository::loginState);
    EXPECT_EQ(signIn(server.origin()), LoginState::authenticated("u1", "s1"));
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states[0][0].value<LoginState>().kind, K::Authenticating);
    const auto stored = w.store->getUser("s1", "u1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Ann");
    EXPECT_EQ(stored->accessToken, "tok");
    EXPECT_EQ(stored->imageTag, QStringLiteral("img"));
    EXPECT_TRUE(stored->isAdministrator && stored->canDownload && stored->canManageSubtitles);
    EXPECT_FALSE(stored->canManageLiveTv);
    EXPECT_EQ(w.authPreferences->savedLastUserId(), "u1");
    EXPECT_EQ(w.users->currentUser()->id, "u1");
    EXPECT_EQ(Json::parse(server.lastRequest()->body), Json::parse(R"({"Username":"ann","Pw":"pw"})"));
}

TEST_F(AuthRepositoryTest, AnswerWithoutTokenStoresNothing)
{
    FakeHttpServer server;
    server.on("POST", "/Users/AuthenticateByName").respond(Response::json(R"({"UserId":"u1"})"));
    EXPECT_EQ(signIn(server.origin()), LoginState::invalidAuthResponse());
    EXPECT_TRUE(w.store->getUsers("s1").empty());
}

} // namespace
} // namespace orvane
