#pragma once

#include <optional>
#include <string>

namespace nimbra {

// The origin key by which the request budget, the transport log and the suffix-range memory
// name an origin: the URL's scheme as written (or "http"), "://", the host as written (not
// lower-cased), ":" and the explicit port in decimal, or "-" when the URL carries none.
// None when the URL has no host.
std::optional<std::string> originKey(const std::string& url);

// The host of a URL as written (IPv6 literals keep their brackets); none without a host.
std::optional<std::string> urlHostAsWritten(const std::string& url);

} // namespace nimbra
