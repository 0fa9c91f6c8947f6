#pragma once

#include "platform/url_error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace nimbra {

enum class AuthenticationMethod { serverTrust, clientCertificate, other };

// Where a TLS authentication question comes from.
struct ProtectionSpace {
    std::string host; // lower-cased
    int port = 443;
    std::string protocol = "https";
    AuthenticationMethod authenticationMethod = AuthenticationMethod::serverTrust;
    // For server-trust questions: SHA-256 of the server's leaf certificate (DER), lower-case
    // hex, so an evaluator can pin the certificate a user accepted.
    std::string serverCertificateSha256;
};

// A client identity: certificate with its private key, and the intermediate certificates
// that go with it. Owns its OpenSSL objects.
class ClientIdentity {
public:
    ClientIdentity(X509* certificate, EVP_PKEY* privateKey, std::vector<X509*> intermediates);
    ~ClientIdentity();
    ClientIdentity(const ClientIdentity&) = delete;
    ClientIdentity& operator=(const ClientIdentity&) = delete;

    X509* certificate() const { return _certificate; }
    EVP_PKEY* privateKey() const { return _privateKey; }
    const std::vector<X509*>& intermediates() const { return _intermediates; }
    std::string subjectName() const;

private:
    X509* _certificate;
    EVP_PKEY* _privateKey;
    std::vector<X509*> _intermediates;
};

// The answer to a client-certificate question: an identity for this process's session.
struct UrlCredential {
    std::shared_ptr<const ClientIdentity> identity;

    // Imports a PKCS#12 bundle (RC2/3DES bundles included: OpenSSL's legacy provider is
    // loaded first). The first identity becomes the credential; the bundle's own certificate
    // is not repeated among the intermediates. None when the bundle or pass phrase is wrong.
    static std::shared_ptr<const UrlCredential> fromPkcs12(const std::vector<std::uint8_t>& bundle,
                                                           const std::string& passphrase);
};

struct AuthenticationChallenge {
    ProtectionSpace protectionSpace;
};

enum class ChallengeDisposition { useCredential, performDefaultHandling };

struct ChallengeAnswer {
    ChallengeDisposition disposition = ChallengeDisposition::performDefaultHandling;
    // The client identity for a client-certificate question; none for server trust (using the
    // credential there means the server's certificate is accepted).
    std::shared_ptr<const UrlCredential> credential;
};

using ChallengeHandler = std::function<ChallengeAnswer(const AuthenticationChallenge&)>;

// The engine's process-wide TLS policy: the host installs a server-trust evaluator (may a
// certificate the system refuses be accepted for this protection space?) and a client-credential
// provider (which identity to present to this protection space). Both are read under one lock,
// taking a reference, so a replacement never races a connection that is using the old one.
class EngineTLS {
public:
    using ServerTrustEvaluator = std::function<bool(const ProtectionSpace&)>;
    using ClientCredentialProvider = std::function<std::shared_ptr<const UrlCredential>(const ProtectionSpace&)>;

    // Storing an empty function clears the store.
    static void setServerTrustEvaluator(ServerTrustEvaluator evaluator);
    static std::shared_ptr<const ServerTrustEvaluator> serverTrustEvaluator();
    static void setClientCredentialProvider(ClientCredentialProvider provider);
    static std::shared_ptr<const ClientCredentialProvider> clientCredentialProvider();

    // A certificate the user accepted for one server: host (compared lower-cased), port, and
    // the SHA-256 of the certificate (DER, hex in either case).
    struct CertificatePin {
        std::string host;
        int port = 443;
        std::string sha256;
    };
    // An evaluator that accepts exactly the pinned certificates, each only at its own host and
    // port: another certificate presented for a pinned host is refused. An empty list gives no
    // evaluator: an empty list never means "everything".
    static ServerTrustEvaluator pinnedCertificateEvaluator(const std::vector<CertificatePin>& pins);

    // Client certificate: the provider's credential, else default handling. Server trust: use
    // (accept) when the evaluator approves the protection space, else default handling, so the
    // system's verification decides. Anything else: default handling.
    static ChallengeAnswer answerChallenge(const AuthenticationChallenge& challenge);

    // The first TLS failure code (-1206 to -1200) on the error or its underlying errors (at most
    // eight levels deep).
    static std::optional<int> failureCode(const UrlError* error);
    static std::string failureDescription(int code);
    // True when a provider is installed, the URL is https with a host, and the provider has a
    // credential for (host, port or 443, https, client certificate).
    static bool canPresentClientCredential(const std::string& url);

    // When either store last changed (real monotonic time); none before the first change.
    // Sessions use it to keep connections opened under an older policy out of reuse.
    static std::optional<std::chrono::steady_clock::time_point> lastPolicyChange();

    // Loads OpenSSL's default and legacy providers once (PKCS#12 bundles with RC2 or 3DES).
    // Answers whether the legacy provider is available.
    static bool loadLegacyProvider();
};

} // namespace nimbra
