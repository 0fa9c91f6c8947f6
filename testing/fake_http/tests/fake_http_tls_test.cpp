#include "curl_client.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/poll_until.h>
#include <fake_http/test_certificates.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>

using namespace std::chrono_literals;
using namespace orvane::testing;

namespace {

const TestCertificates& certs()
{
    return TestCertificates::get();
}

// Trusts `ca` only (never the system store).
std::function<void(CURL*)> trusting(const std::filesystem::path& ca, std::function<void(CURL*)> more = {})
{
    return [ca, more](CURL* h) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        if (more)
            more(h);
    };
}

std::string runOpenssl(const std::string& args)
{
    std::string out;
    FILE* pipe = ::popen(("openssl " + args + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        out += buffer.data();
    ::pclose(pipe);
    return out;
}

} // namespace

TEST(FakeHttpTls, TrustDependsOnTheCaAndTheHostName)
{
    FakeHttpServer server(certs().serverTls());
    server.on("GET", "/secure").respond(Response::text("secret"));
    EXPECT_TRUE(server.isTls());
    EXPECT_TRUE(server.origin().starts_with("https://127.0.0.1:"));

    auto untrusted = curl::fetch(server.url("/secure", "localhost"), trusting(certs().clientCaCert));
    EXPECT_EQ(untrusted.code, CURLE_PEER_FAILED_VERIFICATION) << untrusted.error();

    for (const std::string host : {"localhost", "127.0.0.1"}) {
        auto trusted = curl::fetch(server.url("/secure", host), trusting(certs().caCert));
        ASSERT_TRUE(trusted.ok()) << host << ": " << trusted.error();
        EXPECT_EQ(trusted.body, "secret");
    }
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].tls);
    EXPECT_TRUE(log[0].clientCertSubject.empty());
    EXPECT_TRUE(orvane::testing::pollUntil([&] { return server.failedHandshakes() == 1; }));

    FakeHttpServer wrongName(certs().wrongNameTls());
    auto mismatch = curl::fetch(wrongName.url("/", "localhost"), trusting(certs().caCert));
    EXPECT_EQ(mismatch.code, CURLE_PEER_FAILED_VERIFICATION) << "CA-signed but for wrong.example";

    FakeHttpServer selfSigned(certs().selfSignedTls());
    auto refused = curl::fetch(selfSigned.url("/", "localhost"), trusting(certs().caCert));
    EXPECT_EQ(refused.code, CURLE_PEER_FAILED_VERIFICATION);
    auto pinned = curl::fetch(selfSigned.url("/", "localhost"), trusting(certs().selfSignedCert));
    EXPECT_TRUE(pinned.ok()) << "trusting the self-signed certificate itself works: " << pinned.error();
    EXPECT_EQ(pinned.status, 404);
}

TEST(FakeHttpTls, MutualTlsRecordsTheClientAndRefusesOthers)
{
    FakeHttpServer server(certs().mutualTls());
    server.on("GET", "/me").handle([](const RecordedRequest& r) { return Response::text(r.clientCertSubject); });

    auto withCert = curl::fetch(server.url("/me", "localhost"), trusting(certs().caCert, [](CURL* h) {
        curl_easy_setopt(h, CURLOPT_SSLCERT, certs().clientCert.c_str());
        curl_easy_setopt(h, CURLOPT_SSLKEY, certs().clientKey.c_str());
    }));
    ASSERT_TRUE(withCert.ok()) << withCert.error();
    EXPECT_EQ(withCert.body, certs().clientSubject);
    EXPECT_EQ(certs().clientSubject, "O=Orvane Tests,CN=Orvane Test Client");
    auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->clientCertSubject, certs().clientSubject);

    auto withP12 = curl::fetch(server.url("/me", "localhost"), trusting(certs().caCert, [](CURL* h) {
        curl_easy_setopt(h, CURLOPT_SSLCERT, certs().clientP12Modern.c_str());
        curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(h, CURLOPT_KEYPASSWD, certs().p12Password.c_str());
    }));
    ASSERT_TRUE(withP12.ok()) << "the modern PKCS#12 bundle is a usable identity: " << withP12.error();
    EXPECT_EQ(withP12.body, certs().clientSubject);

    const std::size_t recorded = server.requestCount();
    auto without = curl::fetch(server.url("/me", "localhost"), trusting(certs().caCert));
    EXPECT_FALSE(without.ok()) << "no client certificate";
    auto untrusted = curl::fetch(server.url("/me", "localhost"), trusting(certs().caCert, [](CURL* h) {
        curl_easy_setopt(h, CURLOPT_SSLCERT, certs().untrustedClientCert.c_str());
        curl_easy_setopt(h, CURLOPT_SSLKEY, certs().untrustedClientKey.c_str());
    }));
    EXPECT_FALSE(untrusted.ok()) << "a client certificate from another CA";
    EXPECT_EQ(server.requestCount(), recorded);
    EXPECT_TRUE(orvane::testing::pollUntil([&] { return server.failedHandshakes() == 2; }));
}

TEST(FakeHttpTls, CertificatesArePrivateAndInTheirStatedForms)
{
    const auto& c = certs();
    struct stat info{};
    ASSERT_EQ(::stat(c.dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(c.clientKey.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(&c, &TestCertificates::get()) << "made once per process";

    const std::string pass = " -passin pass:" + c.p12Password + " -nokeys -info";
    const auto modern = runOpenssl("pkcs12 -in " + c.clientP12Modern.string() + pass);
    EXPECT_NE(modern.find("AES-256-CBC"), std::string::npos) << modern;
    const auto rc2 = runOpenssl("pkcs12 -legacy -in " + c.clientP12LegacyRc2.string() + pass);
    EXPECT_NE(rc2.find("RC2"), std::string::npos) << rc2;
    const auto des = runOpenssl("pkcs12 -legacy -in " + c.clientP12Legacy3des.string() + pass);
    EXPECT_NE(des.find("3-KeyTripleDES"), std::string::npos) << des;
    EXPECT_EQ(des.find("RC2"), std::string::npos);

    const auto san = runOpenssl("x509 -noout -ext subjectAltName -in " + c.serverCert.string());
    EXPECT_NE(san.find("DNS:localhost"), std::string::npos) << san;
    EXPECT_NE(san.find("IP Address:127.0.0.1"), std::string::npos) << san;
    const auto fingerprint = runOpenssl("x509 -noout -fingerprint -sha256 -in " + c.serverCert.string());
    std::string expected;
    for (char ch : fingerprint.substr(fingerprint.find('=') + 1)) {
        if (std::isxdigit(static_cast<unsigned char>(ch)))
            expected.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    }
    EXPECT_EQ(TestCertificates::sha256Fingerprint(c.serverCert), expected);
}
