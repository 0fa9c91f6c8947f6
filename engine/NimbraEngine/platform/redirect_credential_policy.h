#pragma once

#include "platform/url_types.h"

#include <string>
#include <vector>

namespace nimbra {

// What may travel with a request that follows a redirect. Credentials were issued for one
// origin: they never follow a redirect to another origin, nor from https down to http.
// The same host reached by an upgrade from http to https keeps them.
namespace RedirectCredentialPolicy {

// Lower-cased names of the request headers that carry credentials.
const std::vector<std::string>& credentialHeaderNames();
// Names of the query items that carry credentials (compared case-insensitively).
const std::vector<std::string>& credentialQueryNames();

bool isCredentialHeader(const std::string& name);
// True when credentials issued for `anchor` may be sent to `target`: same host (case-
// insensitive) and either the same scheme and effective port, or http anchor to https target.
bool allowsCredentials(const std::string& anchor, const std::string& target);
// Removes credential headers and credential query items from `request` when its URL is out
// of the credential scope of `anchor`. Answers true when anything was removed.
bool scrub(const std::string& anchor, UrlRequest& request);

} // namespace RedirectCredentialPolicy

} // namespace nimbra
