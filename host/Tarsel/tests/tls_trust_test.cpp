#include "orvane_url_session.h"
#include "strict_base64.h"
#include "tls_settings.h"

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace zerivu {
namespace {

using orvane::ChannelList;
using orvane::ChannelMap;
using orvane::ChannelValue;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
using orvane::testing::TestCertificates;

const TestCertificates& certs()
{
    return TestCertificates::get();
}

std::string subjectOf(X509* cert)
{
    BIO* out = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(out, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(out);
    return text;
}

// One HTTPS GET over a connection configured by OrvaneURLSession, to 127.0.0.1:port while
// naming the server `host`. True when the handshake succeeded and an HTTP answer came back.
bool fetch(const FakeHttpServer& server, const std::string& host, const std::string& caFile = {})
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!caFile.empty())
        SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
    const bool configured = OrvaneURLSession::configure(context, host, server.port());
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    BIO* socket = BIO_new_connect(address.c_str());
    SSL* connection = SSL_new(context);
    SSL_set_bio(connection, socket, socket);
    SSL_set_tlsext_host_name(connection, host.c_str());
    bool ok = configured && SSL_connect(connection) == 1;
    if (ok) {
        const std::string request = "GET /hello HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        ok = SSL_write(connection, request.data(), static_cast<int>(request.size())) > 0;
        char buffer[256] = {};
        ok = ok && SSL_read(connection, buffer, sizeof buffer - 1) > 0 && std::string(buffer).rfind("HTTP/1.1 200", 0) == 0;
    }
    ERR_clear_error();
    SSL_free(connection);
    SSL_CTX_free(context);
    return ok;
}

std::string fileBase64(const std::filesystem::path& file)
{
    return encodeBase64(TestCertificates::readFile(file));
}

ChannelValue certificateEntry(const std::string& host, const std::filesystem::path& p12, const std::string& password)
{
    return ChannelMap{{"host", host}, {"p12Base64", fileBase64(p12)}, {"password", password}};
}

class TlsTrustTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        applyAllowUntrustedTls(ChannelValue());
        applyClientCertificates(ChannelList{});
    }
    static void allow(const ChannelValue& enabled, const ChannelValue& hosts)
    {
        applyAllowUntrustedTls(ChannelMap{{"enabled", enabled}, {"hosts", hosts}});
    }
    static ChannelValue pin(const std::string& host, std::int64_t port, const std::string& sha256)
    {
        return ChannelMap{{"host", host}, {"port", port}, {"sha256", sha256}};
    }
    static nimbra::AuthenticationChallenge trustChallenge(const std::string& host, int port = 443)
    {
        nimbra::AuthenticationChallenge challenge;
        challenge.protectionSpace.host = host;
        challenge.protectionSpace.port = port;
        challenge.protectionSpace.authenticationMethod = nimbra::AuthenticationMethod::serverTrust;
        challenge.protectionSpace.serverCertificateSha256 = std::string(64, 'a'); // a presented certificate
        return challenge;
    }
    static bool accepted(const std::string& host, int port = 443, char fingerprint = 'a')
    {
        nimbra::AuthenticationChallenge challenge = trustChallenge(host, port);
        challenge.protectionSpace.serverCertificateSha256 = std::string(64, fingerprint);
        return OrvaneURLSession::answerChallenge(challenge).disposition == nimbra::ChallengeDisposition::useCredential;
    }
};

TEST_F(TlsTrustTest, UntrustedHostRuleFromArguments)
{
    const std::string a(64, 'a');
    allow(true, ChannelList{pin("Media.Home.LAN", 443, a), pin("nas.local", 8920, std::string(64, 'A'))});
    EXPECT_TRUE(accepted("media.home.lan"));
    EXPECT_TRUE(accepted("MEDIA.HOME.lan"));
    EXPECT_TRUE(accepted("nas.local", 8920));
    EXPECT_FALSE(accepted("nas.local", 443)) << "a pin holds only at its own port";
    EXPECT_FALSE(accepted("media.home.lan", 443, 'b')) << "another certificate at a pinned host";
    EXPECT_FALSE(accepted("other.home.lan"));
    EXPECT_FALSE(accepted("home.lan"));
    EXPECT_FALSE(accepted("x.media.home.lan"));

    // Without a presented chain, or for another kind of challenge: default handling.
    nimbra::AuthenticationChallenge noTrust = trustChallenge("media.home.lan");
    noTrust.protectionSpace.serverCertificateSha256.clear();
    EXPECT_EQ(OrvaneURLSession::answerChallenge(noTrust).disposition, nimbra::ChallengeDisposition::performDefaultHandling);
    nimbra::AuthenticationChallenge basic = trustChallenge("media.home.lan");
    basic.protectionSpace.authenticationMethod = nimbra::AuthenticationMethod::other;
    EXPECT_EQ(OrvaneURLSession::answerChallenge(basic).disposition, nimbra::ChallengeDisposition::performDefaultHandling);

    struct Off {
        const char* name;
        ChannelValue arguments;
    };
    const Off offCases[] = {
        {"empty list trusts nothing", ChannelMap{{"enabled", true}, {"hosts", ChannelList{}}}},
        {"hosts missing", ChannelMap{{"enabled", true}}},
        {"a bare host name is no pin", ChannelMap{{"enabled", true}, {"hosts", ChannelList{"media.home.lan"}}}},
        {"not every entry a pin", ChannelMap{{"enabled", true}, {"hosts", ChannelList{pin("media.home.lan", 443, a), 7}}}},
        {"port out of range", ChannelMap{{"enabled", true}, {"hosts", ChannelList{pin("media.home.lan", 70000, a)}}}},
        {"no fingerprint", ChannelMap{{"enabled", true}, {"hosts", ChannelList{pin("media.home.lan", 443, "")}}}},
        {"enabled as a string", ChannelMap{{"enabled", "true"}, {"hosts", ChannelList{pin("media.home.lan", 443, a)}}}},
        {"disabled", ChannelMap{{"enabled", false}, {"hosts", ChannelList{pin("media.home.lan", 443, a)}}}},
        {"enabled missing", ChannelMap{{"hosts", ChannelList{pin("media.home.lan", 443, a)}}}},
        {"no map", ChannelValue(true)},
    };
    for (const Off& c : offCases) {
        SCOPED_TRACE(c.name);
        allow(true, ChannelList{pin("media.home.lan", 443, a)});
        ASSERT_TRUE(accepted("media.home.lan"));
        applyAllowUntrustedTls(c.arguments);
        EXPECT_FALSE(untrustedHostRuleFrom(c.arguments));
        EXPECT_FALSE(nimbra::EngineTLS::serverTrustEvaluator());
        EXPECT_FALSE(accepted("media.home.lan"));
        EXPECT_FALSE(accepted("anything.example"));
    }
}

TEST_F(TlsTrustTest, SelfSignedServerIsAcceptedOnlyForAnAllowedHost)
{
    FakeHttpServer server(certs().selfSignedTls());
    server.on("GET", "/hello").respond(Response::text("hello"));

    EXPECT_FALSE(fetch(server, "media.home.lan")) << "refused without a rule";

    const std::string fingerprint = TestCertificates::sha256Fingerprint(certs().selfSignedCert);
    allow(true, ChannelList{pin("Media.Home.Lan", server.port(), fingerprint)});
    EXPECT_TRUE(fetch(server, "media.home.lan"));
    EXPECT_TRUE(fetch(server, "MEDIA.home.lan"));
    EXPECT_FALSE(fetch(server, "other.home.lan"));
    EXPECT_FALSE(fetch(server, "localhost")) << "the certificate's own name does not make it trusted";

    allow(true, ChannelList{pin("media.home.lan", server.port() + 1, fingerprint)});
    EXPECT_FALSE(fetch(server, "media.home.lan")) << "the pin names another port";
    allow(true, ChannelList{});
    EXPECT_FALSE(fetch(server, "media.home.lan")) << "an empty list trusts nothing";
    allow(false, ChannelList{pin("media.home.lan", server.port(), fingerprint)});
    EXPECT_FALSE(fetch(server, "media.home.lan"));

    EXPECT_EQ(server.requestsTo("/hello").size(), 2u);
}

TEST_F(TlsTrustTest, TrustedServersKeepTheNormalVerification)
{
    FakeHttpServer server(certs().serverTls());
    server.on("GET", "/hello").respond(Response::text("hello"));
    FakeHttpServer wrongName(certs().wrongNameTls());
    wrongName.on("GET", "/hello").respond(Response::text("hello"));
    const std::string ca = certs().caCert.string();

    EXPECT_TRUE(fetch(server, "localhost", ca));
    EXPECT_TRUE(fetch(server, "127.0.0.1", ca));
    EXPECT_FALSE(fetch(wrongName, "localhost", ca)) << "name mismatch";
    EXPECT_FALSE(fetch(server, "localhost")) << "unknown CA";

    allow(true, ChannelList{pin("localhost", wrongName.port(), TestCertificates::sha256Fingerprint(certs().wrongNameCert))});
    EXPECT_TRUE(fetch(wrongName, "localhost", ca)) << "the user accepted this certificate here";
}

class ClientCertificateTest : public TlsTrustTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Bundles the shared kit does not make: the untrusted client identity, and one with an
        // empty pass phrase.
        m_untrustedP12 = m_dir.filePath("untrusted.p12").toStdString();
        m_emptyPasswordP12 = m_dir.filePath("empty.p12").toStdString();
        exportP12(certs().untrustedClientCert, certs().untrustedClientKey, m_untrustedP12, "other-secret");
        exportP12(certs().clientCert, certs().clientKey, m_emptyPasswordP12, "");
    }
    static void exportP12(const std::filesystem::path& cert, const std::filesystem::path& key, const std::string& out,
                          const std::string& password)
    {
        QProcess openssl;
        openssl.start("openssl", {"pkcs12", "-export", "-in", QString::fromStdString(cert.string()), "-inkey",
                                  QString::fromStdString(key.string()), "-out", QString::fromStdString(out),
                                  "-passout", QString::fromStdString("pass:" + password)});
        ASSERT_TRUE(openssl.waitForFinished(30000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    }
    static nimbra::ProtectionSpace clientSpace(const std::string& host)
    {
        nimbra::ProtectionSpace space;
        space.host = host;
        space.authenticationMethod = nimbra::AuthenticationMethod::clientCertificate;
        return space;
    }
    static std::string presentedSubject(const std::string& host)
    {
        auto credential = credentialFor(clientSpace(host));
        return credential ? subjectOf(credential->identity->certificate()) : std::string();
    }

    QTemporaryDir m_dir;
    std::string m_untrustedP12;
    std::string m_emptyPasswordP12;
};

TEST_F(ClientCertificateTest, BundleIsPresentedToAMutualTlsServer)
{
    FakeHttpServer server(certs().mutualTls());
    server.on("GET", "/hello").respond(Response::text("hello"));
    const std::string ca = certs().caCert.string();

    EXPECT_FALSE(fetch(server, "localhost", ca)) << "no certificate configured";

    const std::filesystem::path bundles[] = {certs().clientP12Modern, certs().clientP12LegacyRc2,
                                             certs().clientP12Legacy3des};
    for (const auto& bundle : bundles) {
        SCOPED_TRACE(bundle.filename().string());
        server.clearRequests();
        applyClientCertificates(ChannelList{certificateEntry("LocalHost", bundle, certs().p12Password)});
        ASSERT_TRUE(nimbra::EngineTLS::clientCredentialProvider());
        ASSERT_TRUE(fetch(server, "localhost", ca));
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->clientCertSubject, certs().clientSubject);
    }

    // Another host has no entry: no certificate is sent and the server refuses.
    applyClientCertificates(ChannelList{certificateEntry("media.home.lan", certs().clientP12Modern, certs().p12Password)});
    const size_t failedBefore = server.failedHandshakes();
    EXPECT_FALSE(fetch(server, "localhost", ca));
    EXPECT_TRUE(server.waitForFailedHandshakes(failedBefore + 1, std::chrono::seconds(10)));
    EXPECT_EQ(server.failedHandshakes(), failedBefore + 1);
    const nimbra::ChallengeAnswer none = OrvaneURLSession::answerChallenge({clientSpace("localhost")});
    EXPECT_EQ(none.disposition, nimbra::ChallengeDisposition::performDefaultHandling);
    EXPECT_EQ(none.credential, nullptr);
}

TEST_F(ClientCertificateTest, TableKeepsValidEntriesAndTheLaterOfTheSameHost)
{
    const std::string good = fileBase64(certs().clientP12Modern);
    const std::string password = certs().p12Password;
    const std::string wrapped = good.substr(0, 64) + "\n" + good.substr(64);
    applyClientCertificates(ChannelList{
        certificateEntry("a.example", certs().clientP12Modern, password),
        ChannelMap{{"host", "b.example"}, {"p12Base64", good}},                            // no password key
        ChannelMap{{"host", "c.example"}, {"p12Base64", good}, {"password", "wrong"}},     // wrong password
        ChannelMap{{"host", "d.example"}, {"p12Base64", wrapped}, {"password", password}}, // line break
        ChannelMap{{"host", 5}, {"p12Base64", good}, {"password", password}},              // host not a string
        ChannelMap{{"host", "e.example"}, {"p12Base64", encodeBase64("not a bundle")}, {"password", ""}},
        ChannelMap{{"host", "f.example"}, {"p12Base64", fileBase64(certs().caCert)}, {"password", ""}},
        certificateEntry("g.example", m_emptyPasswordP12, ""), // an empty pass phrase is tried
        certificateEntry("h.example", certs().clientP12Modern, password),
        certificateEntry("H.EXAMPLE", m_untrustedP12, "other-secret"), // later entry wins
        ChannelValue("not a map"),
    });
    EXPECT_EQ(presentedSubject("a.example"), certs().clientSubject);
    EXPECT_EQ(presentedSubject("A.Example"), certs().clientSubject);
    for (const char* skipped : {"b.example", "c.example", "d.example", "e.example", "f.example"})
        EXPECT_EQ(presentedSubject(skipped), "") << skipped;
    EXPECT_EQ(presentedSubject("g.example"), certs().clientSubject);
    EXPECT_NE(presentedSubject("h.example"), certs().clientSubject);
    EXPECT_FALSE(presentedSubject("h.example").empty());

    // The engine's provider answers from the same table.
    const auto provider = nimbra::EngineTLS::clientCredentialProvider();
    ASSERT_TRUE(provider && *provider);
    EXPECT_NE((*provider)(clientSpace("A.EXAMPLE")), nullptr);
    EXPECT_EQ((*provider)(clientSpace("b.example")), nullptr);

    // A list with no valid entry, or an empty one, removes every certificate.
    for (const ChannelValue& emptying :
         {ChannelValue(ChannelList{ChannelMap{{"host", "a.example"}}}), ChannelValue(ChannelList{}), ChannelValue()}) {
        applyClientCertificates(ChannelList{certificateEntry("a.example", certs().clientP12Modern, password)});
        ASSERT_TRUE(nimbra::EngineTLS::clientCredentialProvider());
        applyClientCertificates(emptying);
        EXPECT_FALSE(nimbra::EngineTLS::clientCredentialProvider());
        EXPECT_EQ(presentedSubject("a.example"), "");
    }
}

TEST(StrictBase64, RefusesAnythingButPlainBase64)
{
    EXPECT_EQ(decodeStrictBase64("aGVsbG8="), std::optional<std::string>("hello"));
    EXPECT_EQ(decodeStrictBase64(""), std::optional<std::string>(""));
    EXPECT_EQ(encodeBase64("hello"), "aGVsbG8=");
    for (const char* bad : {"aGVs bG8=", "aGVsbG8=\n", "aGVsbG8", "aGV=bG8=", "aGVsbG8-", "a===", "@@@@"})
        EXPECT_FALSE(decodeStrictBase64(bad).has_value()) << bad;
}

} // namespace
} // namespace zerivu
