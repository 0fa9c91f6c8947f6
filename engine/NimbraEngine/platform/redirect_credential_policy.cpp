#include "platform/redirect_credential_policy.h"

#include <algorithm>

namespace nimbra::RedirectCredentialPolicy {

const std::vector<std::string>& credentialHeaderNames()
{
    static const std::vector<std::string> names{
        "authorization", "proxy-authorization", "cookie", "x-emby-token",
        "x-emby-authorization", "x-mediabrowser-token", "x-plex-token",
    };
    return names;
}

const std::vector<std::string>& credentialQueryNames()
{
    static const std::vector<std::string> names{"api_key", "ApiKey", "X-Plex-Token"};
    return names;
}

bool isCredentialHeader(const std::string& name)
{
    const std::string lower = toLower(name);
    const auto& names = credentialHeaderNames();
    return std::find(names.begin(), names.end(), lower) != names.end();
}

bool allowsCredentials(const std::string& anchor, const std::string& target)
{
    auto a = UrlParts::parse(anchor);
    auto t = UrlParts::parse(target);
    if (!a || !t || a->host != t->host)
        return false;
    if (a->scheme == t->scheme)
        return a->effectivePort() == t->effectivePort();
    return a->scheme == "http" && t->scheme == "https";
}

bool scrub(const std::string& anchor, UrlRequest& request)
{
    if (allowsCredentials(anchor, request.url))
        return false;
    bool removed = false;
    for (const auto& name : credentialHeaderNames()) {
        if (request.headers.contains(name)) {
            request.headers.remove(name);
            removed = true;
        }
    }
    const std::string cleaned = removeQueryItems(request.url, credentialQueryNames());
    if (cleaned != request.url) {
        request.url = cleaned;
        removed = true;
    }
    return removed;
}

} // namespace nimbra::RedirectCredentialPolicy
