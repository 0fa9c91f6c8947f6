#pragma once
// Answers the TLS challenges of connections the host makes itself, by the same rules as the
// engine's: a client-certificate request with the host's credential for that server, a
// certificate the system refuses with acceptance only when the untrusted-host rule allows the
// server; everything else gets the default handling (OpenSSL's verdict, no certificate).
#include <platform/engine_tls.h>

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace zerivu {

class OrvaneURLSession {
public:
    // Answers one challenge at once.
    static nimbra::ChallengeAnswer answerChallenge(const nimbra::AuthenticationChallenge& challenge);

    // Prepares a client context for connections to `host` (the name the rules are keyed by and
    // the certificate is checked against, whatever address is connected to): OpenSSL's
    // verification with host-name checking, overridden only where answerChallenge allows.
    static bool configure(SSL_CTX* context, const std::string& host, int port);
};

} // namespace zerivu
