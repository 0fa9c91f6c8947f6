#include "platform/tls_client_context.h"

#include "platform/url_types.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cstdio>

namespace nimbra {

namespace {

void freeState(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*)
{
    delete static_cast<std::shared_ptr<TlsConnectionState>*>(pointer);
}

int stateIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freeState);
    return index;
}

TlsConnectionState* stateOf(SSL_CTX* context)
{
    auto* holder = static_cast<std::shared_ptr<TlsConnectionState>*>(SSL_CTX_get_ex_data(context, stateIndex()));
    return holder ? holder->get() : nullptr;
}

TlsConnectionState* stateOf(const SSL* ssl) { return stateOf(SSL_get_SSL_CTX(ssl)); }

std::string sha256Hex(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

int verifyCallback(int preverified, X509_STORE_CTX* storeContext)
{
    if (preverified)
        return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(storeContext, SSL_get_ex_data_X509_STORE_CTX_idx()));
    TlsConnectionState* state = ssl ? stateOf(ssl) : nullptr;
    if (!state)
        return 0;
    const int error = X509_STORE_CTX_get_error(storeContext);
    if (state->trustOverridden.load()) {
        X509_STORE_CTX_set_error(storeContext, X509_V_OK);
        return 1;
    }
    // The system refuses the certificate: ask the challenge handler once, for this host only.
    if (state->challengeHandler && state->verifyError.load() == 0) {
        AuthenticationChallenge challenge;
        challenge.protectionSpace.host = state->host;
        challenge.protectionSpace.port = state->port;
        challenge.protectionSpace.authenticationMethod = AuthenticationMethod::serverTrust;
        STACK_OF(X509)* chain = X509_STORE_CTX_get0_untrusted(storeContext);
        X509* leaf = X509_STORE_CTX_get0_cert(storeContext);
        if (!leaf && chain && sk_X509_num(chain) > 0)
            leaf = sk_X509_value(chain, 0);
        challenge.protectionSpace.serverCertificateSha256 = sha256Hex(leaf);
        const ChallengeAnswer answer = state->challengeHandler(challenge);
        if (answer.disposition == ChallengeDisposition::useCredential) {
            state->trustOverridden.store(true);
            X509_STORE_CTX_set_error(storeContext, X509_V_OK);
            return 1;
        }
    }
    int expected = 0;
    state->verifyError.compare_exchange_strong(expected, error);
    return 0;
}

int certificateCallback(SSL* ssl, void*)
{
    // Called on the client only when the server asks for a certificate.
    TlsConnectionState* state = stateOf(ssl);
    if (!state)
        return 1;
    state->certificateRequested.store(true);
    if (!state->challengeHandler)
        return 1;
    AuthenticationChallenge challenge;
    challenge.protectionSpace.host = state->host;
    challenge.protectionSpace.port = state->port;
    challenge.protectionSpace.authenticationMethod = AuthenticationMethod::clientCertificate;
    const ChallengeAnswer answer = state->challengeHandler(challenge);
    if (answer.disposition != ChallengeDisposition::useCredential || !answer.credential || !answer.credential->identity)
        return 1; // go on without a certificate; the server decides
    const ClientIdentity& identity = *answer.credential->identity;
    if (SSL_use_certificate(ssl, identity.certificate()) != 1 || SSL_use_PrivateKey(ssl, identity.privateKey()) != 1) {
        ERR_clear_error();
        return 1;
    }
    for (X509* intermediate : identity.intermediates())
        SSL_add1_chain_cert(ssl, intermediate);
    state->presentedIdentity.store(true);
    return 1;
}

void infoCallback(const SSL* ssl, int where, int value)
{
    if (!(where & SSL_CB_READ_ALERT))
        return;
    if (TlsConnectionState* state = stateOf(ssl))
        state->receivedAlert.store(value & 0xff);
}

bool isIpLiteral(const std::string& host)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

bool configureTlsClientContext(SSL_CTX* context, const std::shared_ptr<TlsConnectionState>& state)
{
    if (!context || !state)
        return false;
    if (SSL_CTX_set_ex_data(context, stateIndex(), new std::shared_ptr<TlsConnectionState>(state)) != 1)
        return false;
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool named = isIpLiteral(state->host) ? X509_VERIFY_PARAM_set1_ip_asc(param, state->host.c_str()) == 1
                                                : X509_VERIFY_PARAM_set1_host(param, state->host.c_str(), 0) == 1;
    if (!named)
        return false;
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, verifyCallback);
    SSL_CTX_set_cert_cb(context, certificateCallback, nullptr);
    SSL_CTX_set_info_callback(context, infoCallback);
    return true;
}

std::optional<UrlErrorCode> classifyTlsFailure(const TlsConnectionState& state)
{
    switch (state.verifyError.load()) {
    case 0:
        break;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CRL_HAS_EXPIRED:
        return UrlErrorCode::serverCertificateHasBadDate;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return UrlErrorCode::serverCertificateNotYetValid;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_CERT_UNTRUSTED:
        return UrlErrorCode::serverCertificateHasUnknownRoot;
    default:
        return UrlErrorCode::serverCertificateUntrusted;
    }
    const int alert = state.receivedAlert.load();
    switch (alert) {
    case 116: // certificate_required
        return UrlErrorCode::clientCertificateRequired;
    case 40: // handshake_failure
        if (state.certificateRequested.load() && !state.presentedIdentity.load())
            return UrlErrorCode::clientCertificateRequired;
        return UrlErrorCode::secureConnectionFailed;
    case 42: // bad_certificate
    case 43: // unsupported_certificate
    case 44: // certificate_revoked
    case 45: // certificate_expired
    case 46: // certificate_unknown
    case 48: // unknown_ca
    case 49: // access_denied
        if (state.presentedIdentity.load())
            return UrlErrorCode::clientCertificateRejected;
        if (state.certificateRequested.load())
            return UrlErrorCode::clientCertificateRequired;
        return UrlErrorCode::secureConnectionFailed;
    default:
        break;
    }
    if (alert >= 0 && alert != 0 /* close_notify */)
        return UrlErrorCode::secureConnectionFailed;
    return std::nullopt;
}

} // namespace nimbra
