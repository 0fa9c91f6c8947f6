#include "loopback_server.h"
#include <fake_http/test_certificates.h>

#include "platform/engine_tls.h"
#include "platform/url_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

using namespace nimbra;
using namespace nimbra::testing;
using orvane::testing::TestCertificates;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    int errorCode = 0;
    int status = 0;
    std::string body;
};

Outcome fetch(const std::shared_ptr<UrlSession>& session, const std::string& url)
{
    std::promise<Outcome> promise;
    auto task = session->dataTask(UrlRequest(url), [&](std::vector<std::uint8_t> body, std::optional<UrlResponse> response,
                                                       std::optional<UrlError> error) {
        Outcome outcome;
        outcome.errorCode = error ? error->numericCode() : 0;
        if (error)
            outcome.body = error->message;
        outcome.status = response ? response->statusCode : 0;
        outcome.body.assign(body.begin(), body.end());
        promise.set_value(outcome);
    });
    task->resume();
    auto future = promise.get_future();
    if (future.wait_for(20s) != std::future_status::ready)
        return {-1, 0, "no completion"};
    return future.get();
}

LoopbackServer::Reply hello(const LoopbackServer::Request& request)
{
    LoopbackServer::Reply reply;
    reply.body = "hello " + request.clientCertificateSubject;
    return reply;
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file)
{
    const std::string text = TestCertificates::readFile(file);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class EngineTlsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EngineTLS::setServerTrustEvaluator({});
        EngineTLS::setClientCredentialProvider({});
    }
    static std::shared_ptr<const UrlCredential> credential(const std::vector<std::uint8_t>& bundle)
    {
        return UrlCredential::fromPkcs12(bundle, TestCertificates::get().p12Password);
    }

    const TestCertificates* certificates = &TestCertificates::get();
    std::shared_ptr<UrlSession> session = UrlSession::create();
};

} // namespace

TEST_F(EngineTlsTest, SelfSignedCertificateIsAcceptedOnlyWhereItsPinIs)
{
    LoopbackServer server(hello, {certificates->selfSignedCert, certificates->selfSignedKey, ""});
    LoopbackServer impostor(hello, {certificates->wrongNameCert, certificates->wrongNameKey, ""});
    const std::string pin = certificates->sha256Fingerprint(certificates->selfSignedCert);

    // No rule: the system refuses the certificate.
    EXPECT_EQ(fetch(session, server.url("/")).errorCode, static_cast<int>(UrlErrorCode::serverCertificateUntrusted));

    // A pin for another host or another port changes nothing for this server.
    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"media.example", server.port(), pin}, {"127.0.0.1", server.port() + 1, pin}}));
    EXPECT_EQ(fetch(session, server.url("/")).errorCode, static_cast<int>(UrlErrorCode::serverCertificateUntrusted));

    // An empty pin list is no rule at all, never "everything".
    EXPECT_FALSE(EngineTLS::pinnedCertificateEvaluator({}));

    // The pinned certificate gets through (the pin's case does not matter); another certificate
    // at a pinned host does not.
    std::string upper = pin;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"127.0.0.1", server.port(), upper}, {"127.0.0.1", impostor.port(), pin}}));
    const Outcome accepted = fetch(session, server.url("/"));
    EXPECT_EQ(accepted.errorCode, 0);
    EXPECT_EQ(accepted.status, 200);
    EXPECT_NE(fetch(session, impostor.url("/")).errorCode, 0);

    // Clearing the rule restores the refusal, also in the same session: neither the pooled
    // connection nor a resumed TLS session gets around the question.
    EngineTLS::setServerTrustEvaluator({});
    EXPECT_EQ(fetch(session, server.url("/")).errorCode, static_cast<int>(UrlErrorCode::serverCertificateUntrusted));
}

TEST_F(EngineTlsTest, ClientCertificateIsPresentedToAnMtlsOrigin)
{
    LoopbackServer server(hello, {certificates->selfSignedCert, certificates->selfSignedKey, certificates->clientCaCert});
    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"127.0.0.1", server.port(), certificates->sha256Fingerprint(certificates->selfSignedCert)}}));

    // Without an identity the origin refuses: client certificate required.
    EXPECT_EQ(fetch(session, server.url("/")).errorCode, static_cast<int>(UrlErrorCode::clientCertificateRequired));

    // With the host's identity from its PKCS#12 bundle the origin answers and saw our subject.
    auto identity = credential(bytesOf(certificates->clientP12WithChain));
    ASSERT_TRUE(identity);
    std::vector<ProtectionSpace> asked;
    EngineTLS::setClientCredentialProvider([&](const ProtectionSpace& space) -> std::shared_ptr<const UrlCredential> {
        asked.push_back(space);
        return space.host == "127.0.0.1" ? identity : nullptr;
    });
    auto withIdentity = UrlSession::create();
    const Outcome accepted = fetch(withIdentity, server.url("/"));
    EXPECT_EQ(accepted.errorCode, 0);
    EXPECT_NE(accepted.body.find("CN=Orvane Test Client"), std::string::npos) << accepted.body;
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().authenticationMethod, AuthenticationMethod::clientCertificate);
    EXPECT_EQ(asked.back().port, server.port());
    EXPECT_TRUE(EngineTLS::canPresentClientCredential(server.url("/")));
    EXPECT_FALSE(EngineTLS::canPresentClientCredential("http://127.0.0.1/"));

    // An identity the origin does not trust is rejected.
    auto stranger = credential(bytesOf(certificates->untrustedClientP12));
    ASSERT_TRUE(stranger);
    EngineTLS::setClientCredentialProvider([&](const ProtectionSpace&) { return stranger; });
    auto withStranger = UrlSession::create();
    const Outcome rejected = fetch(withStranger, server.url("/"));
    EXPECT_EQ(rejected.errorCode, static_cast<int>(UrlErrorCode::clientCertificateRejected)) << rejected.body;
}

TEST_F(EngineTlsTest, Pkcs12BundlesImportWithTheirPassphraseOnly)
{
    auto modern = credential(bytesOf(certificates->clientP12WithChain));
    ASSERT_TRUE(modern);
    EXPECT_NE(modern->identity->subjectName().find("Orvane Test Client"), std::string::npos);
    EXPECT_EQ(modern->identity->intermediates().size(), 1u) << "the CA in the bundle rides along";

    // RC2/3DES bundles need OpenSSL's legacy provider.
    EXPECT_TRUE(EngineTLS::loadLegacyProvider());
    auto legacy = credential(bytesOf(certificates->clientP12LegacyRc2));
    ASSERT_TRUE(legacy);
    EXPECT_TRUE(legacy->identity->intermediates().empty());

    EXPECT_FALSE(UrlCredential::fromPkcs12(bytesOf(certificates->clientP12WithChain), "wrong"));
    EXPECT_FALSE(UrlCredential::fromPkcs12({1, 2, 3}, certificates->p12Password));
    EXPECT_FALSE(UrlCredential::fromPkcs12({}, ""));
}

TEST(EngineTlsPolicy, FailureCodesAndDescriptions)
{
    UrlError root;
    root.code = UrlErrorCode::clientCertificateRejected;
    UrlError wrapper;
    wrapper.code = UrlErrorCode::networkConnectionLost;
    wrapper.underlying = std::make_shared<UrlError>(root);
    EXPECT_EQ(EngineTLS::failureCode(&wrapper), static_cast<int>(UrlErrorCode::clientCertificateRejected));
    EXPECT_EQ(EngineTLS::failureCode(nullptr), std::nullopt);
    UrlError plain;
    plain.code = UrlErrorCode::timedOut;
    EXPECT_EQ(EngineTLS::failureCode(&plain), std::nullopt);

    // Deeper than eight levels is not searched.
    auto deep = std::make_shared<UrlError>(root);
    for (int i = 0; i < 8; ++i) {
        UrlError next;
        next.code = UrlErrorCode::unknown;
        next.underlying = deep;
        deep = std::make_shared<UrlError>(next);
    }
    EXPECT_EQ(EngineTLS::failureCode(deep.get()), std::nullopt);

    EXPECT_EQ(EngineTLS::failureDescription(static_cast<int>(UrlErrorCode::clientCertificateRequired)), "The origin requires a client certificate this process cannot present");
    EXPECT_EQ(EngineTLS::failureDescription(static_cast<int>(UrlErrorCode::serverCertificateUntrusted)),
              "The system does not trust the origin's certificate (self-signed, or a private CA)");
    EXPECT_EQ(EngineTLS::failureDescription(static_cast<int>(UrlErrorCode::secureConnectionFailed)), "The secure connection to the origin could not be established");

    // Challenges other than trust and client certificates get default handling.
    EngineTLS::setServerTrustEvaluator([](const ProtectionSpace&) { return true; });
    AuthenticationChallenge other;
    other.protectionSpace.authenticationMethod = AuthenticationMethod::other;
    EXPECT_EQ(EngineTLS::answerChallenge(other).disposition, ChallengeDisposition::performDefaultHandling);
    AuthenticationChallenge trust;
    EXPECT_EQ(EngineTLS::answerChallenge(trust).disposition, ChallengeDisposition::useCredential);
    EngineTLS::setServerTrustEvaluator({});
    EXPECT_EQ(EngineTLS::answerChallenge(trust).disposition, ChallengeDisposition::performDefaultHandling);
}
