#pragma once
// TLS trust for the native side's own HTTPS connections: which hosts may present a
// certificate the system does not trust, and which client certificate (from a PKCS#12
// bundle) to present to which host. Both are process-wide and live in the engine's TLS
// stores (nimbra::EngineTLS), so the engine's connections and the host's answer alike.
#include <platform/engine_tls.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zerivu {

// The untrusted-certificate rule for {"enabled", "hosts"}: each entry of "hosts" is a pin
// {"host", "port", "sha256"} of a certificate the user accepted, and the rule accepts exactly
// that certificate at that host (any letter case) and port; never any certificate a host
// presents. Empty (no rule) unless `enabled` is true and at least one valid pin is given: an
// empty list trusts nothing, never everything. `pins` holds the list when every entry was a
// pin, else none.
nimbra::EngineTLS::ServerTrustEvaluator buildUntrustedHostRule(
    std::optional<bool> enabled, const std::optional<std::vector<nimbra::EngineTLS::CertificatePin>>& pins);

// Replaces the rule in the engine's store; an empty rule clears it.
void installUntrustedHostRule(nimbra::EngineTLS::ServerTrustEvaluator rule);

// One entry of the client-certificate list as received; a key that is missing or not a
// string is none.
struct ClientCertificateEntry {
    std::optional<std::string> host;
    std::optional<std::string> p12Base64;
    std::optional<std::string> password;
};

// Replaces the process-wide client-credential table with the valid entries of `entries`
// (later entries win for the same lower-cased host; invalid ones are skipped) and hands the
// table to the engine's provider store, or empties that store when no entry is valid.
void setClientCertificates(const std::vector<ClientCertificateEntry>& entries);

// The table's credential for the space's host (lower-cased), or none.
std::shared_ptr<const nimbra::UrlCredential> credentialFor(const nimbra::ProtectionSpace& space);

std::string toLowerAscii(std::string_view text);

} // namespace zerivu
