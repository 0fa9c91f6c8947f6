#include "source/range_fetch_request.h"

#include "source/credential_scope.h"
#include "platform/redirect_credential_policy.h"

namespace nimbra::RangeFetch {

UrlRequest makeRequest(const UrlRequest& base, const std::optional<std::string>& anchor,
                       const std::optional<std::string>& range, const std::map<std::string, std::string>& extraHeaders)
{
    UrlRequest request = base;
    if (range)
        request.headers.set("Range", *range);
    const bool inScope = CredentialScope::sameOrigin(anchor, request.url);
    if (!inScope) {
        for (const auto& name : CredentialScope::credentialHeaderNames())
            request.headers.remove(name);
        // Credential query items (api_key, X-Plex-Token) stay with their origin too.
        request.url = removeQueryItems(request.url, RedirectCredentialPolicy::credentialQueryNames());
    }
    for (const auto& [name, value] : extraHeaders) {
        if (!inScope && RedirectCredentialPolicy::isCredentialHeader(name))
            continue;
        request.headers.set(name, value);
    }
    return request;
}

} // namespace nimbra::RangeFetch
