#pragma once
// TestCertificates: a throw-away PKI made at test time with the `openssl` command.
//
// TestCertificates::get() creates, once per test process, in a private folder (mkdtemp under
// $TMPDIR, mode 0700; keys 0600; removed at process exit):
//   - a CA ("Orvane Test CA") and a server certificate it signed for "localhost" with the
//     subject alternative names DNS:localhost, IP:127.0.0.1 and IP:::1;
//   - a second CA-signed server certificate for "wrong.example" only (host-name mismatch);
//   - a self-signed server certificate for "localhost" that no CA vouches for;
//   - a client CA ("Orvane Test Client CA") and a client certificate + key it signed;
//   - a client certificate + key that the client CA did not sign (refused by mutual TLS);
//   - the client identity as PKCS#12 in the modern form (PBES2/AES-256-CBC, SHA-256 MAC), in the
//     legacy form (`-legacy`: RC2-40 certificate bag, 3DES key bag, SHA-1 MAC) and with 3DES for
//     both bags; the modern form once more with the client CA in the bundle, and the untrusted
//     client identity in the modern form; all protected by p12Password.
// Keys are EC P-256 (fast to make). get() throws std::runtime_error when openssl fails.
//
//   FakeHttpServer https(TestCertificates::get().serverTls());
//   FakeHttpServer mtls(TestCertificates::get().mutualTls());
#include "fake_http_server.h"

#include <filesystem>
#include <string>

namespace orvane::testing {

class TestCertificates {
public:
    static const TestCertificates& get();

    std::filesystem::path dir;

    std::filesystem::path caCert;            // PEM
    std::filesystem::path caKey;
    std::filesystem::path serverCert;        // localhost, 127.0.0.1, ::1; signed by caCert
    std::filesystem::path serverKey;
    std::filesystem::path serverChain;       // serverCert followed by caCert
    std::filesystem::path wrongNameCert;     // wrong.example; signed by caCert
    std::filesystem::path wrongNameKey;
    std::filesystem::path selfSignedCert;    // localhost, self-signed
    std::filesystem::path selfSignedKey;

    std::filesystem::path clientCaCert;
    std::filesystem::path clientCaKey;
    std::filesystem::path clientCert;        // signed by clientCaCert
    std::filesystem::path clientKey;
    std::filesystem::path untrustedClientCert; // self-signed, not under clientCaCert
    std::filesystem::path untrustedClientKey;

    std::filesystem::path clientP12Modern;   // AES-256-CBC / PBKDF2, SHA-256 MAC
    std::filesystem::path clientP12LegacyRc2; // RC2-40 + 3DES, SHA-1 MAC (openssl -legacy)
    std::filesystem::path clientP12Legacy3des; // 3DES + 3DES, SHA-1 MAC
    std::filesystem::path clientP12WithChain;  // modern form, with clientCaCert riding along
    std::filesystem::path untrustedClientP12;  // untrustedClientCert + key, modern form
    std::string p12Password = "orvane-test";

    std::string serverSubject;   // RFC 2253 subjects, as FakeHttpServer records them
    std::string clientSubject;

    // Server options for HTTPS with the CA-signed localhost certificate.
    TlsOptions serverTls() const;
    // serverTls() that also requires a client certificate signed by the client CA.
    TlsOptions mutualTls() const;
    TlsOptions wrongNameTls() const;
    TlsOptions selfSignedTls() const;

    // Lowercase hex SHA-256 of the certificate's DER form (what certificate pinning compares).
    static std::string sha256Fingerprint(const std::filesystem::path& pemCert);
    static std::string readFile(const std::filesystem::path& file);

    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;
    ~TestCertificates();

private:
    TestCertificates();
};

} // namespace orvane::testing
