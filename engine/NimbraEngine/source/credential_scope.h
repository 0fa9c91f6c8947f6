#pragma once

#include "platform/url_types.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::CredentialScope {

// Lower-cased names of the request headers that carry credentials.
const std::vector<std::string>& credentialHeaderNames();

// Same host (ignoring case), and either the same scheme with the same effective port
// (absent: 443 for https, 80 otherwise) or an http first URL and an https second one.
bool sameOrigin(const std::optional<std::string>& a, const std::optional<std::string>& b);

// The headers without the credential headers; other headers unchanged.
HttpHeaders withoutCredentials(const HttpHeaders& headers);

// The headers of a request to `target` for a source at `anchor`: whole when the target lies in
// the anchor's credential scope (sameOrigin above), else without the credential headers.
std::map<std::string, std::string> headersFor(const std::string& anchor, const std::string& target,
                                              const std::map<std::string, std::string>& headers);

// The headers whole when `target` has the same origin (same scheme, host and effective
// port) as one of `credentialOrigins`, else without the credential headers.
HttpHeaders headers(const std::string& target, const HttpHeaders& headers,
                    const std::vector<std::string>& credentialOrigins);

} // namespace nimbra::CredentialScope
