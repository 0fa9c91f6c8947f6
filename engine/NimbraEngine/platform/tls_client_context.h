#pragma once

#include "platform/engine_tls.h"
#include "platform/url_error.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace nimbra {

// What one TLS client connection learned during its handshake: used to answer trust and
// client-certificate questions through the challenge handler, and afterwards to tell which
// URL error a failed handshake is.
struct TlsConnectionState {
    std::string host;
    int port = 443;
    ChallengeHandler challengeHandler;

    std::atomic<bool> certificateRequested{false};
    std::atomic<bool> presentedIdentity{false};
    std::atomic<int> verifyError{0};        // first X509 verification error not overridden
    std::atomic<bool> trustOverridden{false}; // the handler accepted a refused certificate
    std::atomic<int> receivedAlert{-1};     // last TLS alert description received from the peer
};

// Prepares a client SSL_CTX for one connection to state->host: peer verification with the
// system's roots plus host-name checking inside OpenSSL, the trust question for a refused
// certificate, the client identity asked for only when the server requests one, and the
// capture of alerts. The context keeps a reference to `state`.
bool configureTlsClientContext(SSL_CTX* context, const std::shared_ptr<TlsConnectionState>& state);

// The URL error a failed TLS connection maps to, or none when the state shows no TLS cause.
std::optional<UrlErrorCode> classifyTlsFailure(const TlsConnectionState& state);

} // namespace nimbra
