#include "orvane_url_session.h"

#include "tls_trust.h"

#include <platform/tls_client_context.h>

namespace zerivu {

nimbra::ChallengeAnswer OrvaneURLSession::answerChallenge(const nimbra::AuthenticationChallenge& challenge)
{
    const nimbra::ProtectionSpace& space = challenge.protectionSpace;
    switch (space.authenticationMethod) {
    case nimbra::AuthenticationMethod::clientCertificate:
        if (auto credential = credentialFor(space))
            return {nimbra::ChallengeDisposition::useCredential, std::move(credential)};
        return {};
    case nimbra::AuthenticationMethod::serverTrust: {
        // Only a challenge that carries the server's certificate can be accepted.
        const auto rule = nimbra::EngineTLS::serverTrustEvaluator();
        if (rule && *rule && !space.serverCertificateSha256.empty() && (*rule)(space))
            return {nimbra::ChallengeDisposition::useCredential, nullptr};
        return {};
    }
    case nimbra::AuthenticationMethod::other:
        break;
    }
    return {};
}

bool OrvaneURLSession::configure(SSL_CTX* context, const std::string& host, int port)
{
    auto state = std::make_shared<nimbra::TlsConnectionState>();
    state->host = host;
    state->port = port;
    state->challengeHandler = &OrvaneURLSession::answerChallenge;
    return nimbra::configureTlsClientContext(context, state);
}

} // namespace zerivu
