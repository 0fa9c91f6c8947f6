#pragma once

#include "platform/url_types.h"

#include <map>
#include <optional>
#include <string>

namespace nimbra::RangeFetch {

// A copy of `base` with `range` as its Range header and `extraHeaders` set on it. When the
// request's URL is out of the credential scope of `anchor` (or there is no anchor), neither the
// base request's credentials (credential headers and credential query items) nor the extra
// headers' credentials travel. Used for ranged fetches and for following redirects.
UrlRequest makeRequest(const UrlRequest& base, const std::optional<std::string>& anchor,
                       const std::optional<std::string>& range, const std::map<std::string, std::string>& extraHeaders);

} // namespace nimbra::RangeFetch
