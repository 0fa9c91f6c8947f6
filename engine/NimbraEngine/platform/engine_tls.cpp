#include "platform/engine_tls.h"

#include "platform/url_types.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <tuple>

namespace nimbra {

ClientIdentity::ClientIdentity(X509* certificate, EVP_PKEY* privateKey, std::vector<X509*> intermediates)
    : _certificate(certificate), _privateKey(privateKey), _intermediates(std::move(intermediates))
{
}

ClientIdentity::~ClientIdentity()
{
    X509_free(_certificate);
    EVP_PKEY_free(_privateKey);
    for (X509* cert : _intermediates)
        X509_free(cert);
}

std::string ClientIdentity::subjectName() const
{
    char buffer[512] = {};
    X509_NAME_oneline(X509_get_subject_name(_certificate), buffer, sizeof buffer);
    return buffer;
}

namespace {
OSSL_PROVIDER* g_defaultProvider = nullptr;
OSSL_PROVIDER* g_legacyProvider = nullptr;

void unloadProviders()
{
    // Releases the legacy provider's own library context before OpenSSL's exit clean-up.
    if (g_legacyProvider)
        OSSL_PROVIDER_unload(g_legacyProvider);
    if (g_defaultProvider)
        OSSL_PROVIDER_unload(g_defaultProvider);
    g_legacyProvider = nullptr;
    g_defaultProvider = nullptr;
}
} // namespace

bool EngineTLS::loadLegacyProvider()
{
    static const bool available = [] {
        // Loading "legacy" explicitly stops the implicit default provider from loading, so
        // load both.
        g_defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        g_legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
        std::atexit(unloadProviders);
        return g_legacyProvider != nullptr;
    }();
    return available;
}

std::shared_ptr<const UrlCredential> UrlCredential::fromPkcs12(const std::vector<std::uint8_t>& bundle,
                                                               const std::string& passphrase)
{
    EngineTLS::loadLegacyProvider();
    if (bundle.empty())
        return nullptr;
    const unsigned char* cursor = bundle.data();
    PKCS12* p12 = d2i_PKCS12(nullptr, &cursor, static_cast<long>(bundle.size()));
    if (!p12) {
        ERR_clear_error();
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const int ok = PKCS12_parse(p12, passphrase.c_str(), &key, &cert, &ca);
    PKCS12_free(p12);
    ERR_clear_error();
    std::vector<X509*> intermediates;
    if (ca) {
        for (int i = 0; i < sk_X509_num(ca); ++i) {
            X509* item = sk_X509_value(ca, i);
            // The bundle's own certificate may be listed again among the others.
            if (cert && X509_cmp(item, cert) == 0) {
                X509_free(item);
                continue;
            }
            intermediates.push_back(item);
        }
        sk_X509_free(ca);
    }
    if (!ok || !key || !cert) {
        EVP_PKEY_free(key);
        X509_free(cert);
        for (X509* item : intermediates)
            X509_free(item);
        return nullptr;
    }
    auto credential = std::make_shared<UrlCredential>();
    credential->identity = std::make_shared<ClientIdentity>(cert, key, std::move(intermediates));
    return credential;
}

namespace {
std::mutex g_tlsMutex;
std::shared_ptr<const EngineTLS::ServerTrustEvaluator> g_evaluator;
std::shared_ptr<const EngineTLS::ClientCredentialProvider> g_provider;
std::optional<std::chrono::steady_clock::time_point> g_lastChange;
} // namespace

std::optional<std::chrono::steady_clock::time_point> EngineTLS::lastPolicyChange()
{
    std::lock_guard lock(g_tlsMutex);
    return g_lastChange;
}

void EngineTLS::setServerTrustEvaluator(ServerTrustEvaluator evaluator)
{
    auto stored = evaluator ? std::make_shared<const ServerTrustEvaluator>(std::move(evaluator)) : nullptr;
    std::lock_guard lock(g_tlsMutex);
    g_evaluator = std::move(stored);
    g_lastChange = std::chrono::steady_clock::now();
}

std::shared_ptr<const EngineTLS::ServerTrustEvaluator> EngineTLS::serverTrustEvaluator()
{
    std::lock_guard lock(g_tlsMutex);
    return g_evaluator;
}

void EngineTLS::setClientCredentialProvider(ClientCredentialProvider provider)
{
    auto stored = provider ? std::make_shared<const ClientCredentialProvider>(std::move(provider)) : nullptr;
    std::lock_guard lock(g_tlsMutex);
    g_provider = std::move(stored);
    g_lastChange = std::chrono::steady_clock::now();
}

std::shared_ptr<const EngineTLS::ClientCredentialProvider> EngineTLS::clientCredentialProvider()
{
    std::lock_guard lock(g_tlsMutex);
    return g_provider;
}

EngineTLS::ServerTrustEvaluator EngineTLS::pinnedCertificateEvaluator(const std::vector<CertificatePin>& pins)
{
    std::set<std::tuple<std::string, int, std::string>> accepted;
    for (const auto& pin : pins)
        if (!pin.host.empty() && !pin.sha256.empty())
            accepted.emplace(toLower(pin.host), pin.port, toLower(pin.sha256));
    if (accepted.empty())
        return {};
    return [accepted = std::move(accepted)](const ProtectionSpace& space) {
        return !space.serverCertificateSha256.empty() &&
               accepted.count({toLower(space.host), space.port, toLower(space.serverCertificateSha256)}) > 0;
    };
}

ChallengeAnswer EngineTLS::answerChallenge(const AuthenticationChallenge& challenge)
{
    const ProtectionSpace& space = challenge.protectionSpace;
    switch (space.authenticationMethod) {
    case AuthenticationMethod::clientCertificate:
        if (auto provider = clientCredentialProvider()) {
            if (auto credential = (*provider)(space))
                return {ChallengeDisposition::useCredential, std::move(credential)};
        }
        return {};
    case AuthenticationMethod::serverTrust:
        if (auto evaluator = serverTrustEvaluator()) {
            if ((*evaluator)(space))
                return {ChallengeDisposition::useCredential, nullptr};
        }
        return {};
    case AuthenticationMethod::other:
        break;
    }
    return {};
}

std::optional<int> EngineTLS::failureCode(const UrlError* error)
{
    for (int depth = 0; error && depth < 8; ++depth) {
        const int code = error->numericCode();
        if (code <= -1200 && code >= -1206)
            return code;
        error = error->underlying.get();
    }
    return std::nullopt;
}

std::string EngineTLS::failureDescription(int code)
{
    switch (code) {
    case -1206: return "The origin requires a client certificate this process cannot present";
    case -1205: return "The origin rejected the client certificate offered for this connection";
    case -1204: return "The origin's certificate is not valid yet";
    case -1203: return "The origin's certificate is signed by a root the system does not trust";
    case -1202: return "The system does not trust the origin's certificate (self-signed, or a private CA)";
    case -1201: return "The origin's certificate has expired or is dated in the future";
    default: return "The secure connection to the origin could not be established";
    }
}

bool EngineTLS::canPresentClientCredential(const std::string& url)
{
    auto provider = clientCredentialProvider();
    if (!provider)
        return false;
    auto parts = UrlParts::parse(url);
    if (!parts || parts->scheme != "https" || parts->host.empty())
        return false;
    ProtectionSpace space;
    space.host = parts->host;
    space.port = parts->port >= 0 ? parts->port : 443;
    space.protocol = "https";
    space.authenticationMethod = AuthenticationMethod::clientCertificate;
    return (*provider)(space) != nullptr;
}

} // namespace nimbra
