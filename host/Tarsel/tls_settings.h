#pragma once
// The engine control calls that configure native TLS, read from their channel arguments:
// "setAllowUntrustedTls" {"enabled", "hosts"} and "setClientCertificates" (a list of
// {"host", "p12Base64", "password"}).
#include "tls_trust.h"

#include <toolkit/channel_value.h>

namespace zerivu {

nimbra::EngineTLS::ServerTrustEvaluator untrustedHostRuleFrom(const orvane::ChannelValue& arguments);
std::vector<ClientCertificateEntry> clientCertificateEntriesFrom(const orvane::ChannelValue& certificates);

// Build and install in one step, as the engine control channel performs the calls.
void applyAllowUntrustedTls(const orvane::ChannelValue& arguments);
void applyClientCertificates(const orvane::ChannelValue& certificates);

} // namespace zerivu
