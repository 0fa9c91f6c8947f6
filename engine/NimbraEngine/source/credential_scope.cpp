#include "source/credential_scope.h"

#include "platform/redirect_credential_policy.h"

#include <algorithm>

namespace nimbra::CredentialScope {

namespace {
int effectivePort(const UrlParts& parts)
{
    if (parts.port >= 0)
        return parts.port;
    return parts.scheme == "https" ? 443 : 80;
}

bool exactSameOrigin(const std::string& a, const std::string& b)
{
    const auto pa = UrlParts::parse(a);
    const auto pb = UrlParts::parse(b);
    if (!pa || !pb || pa->host.empty() || pb->host.empty() || pa->scheme.empty() || pb->scheme.empty())
        return false;
    return toLower(pa->host) == toLower(pb->host) && toLower(pa->scheme) == toLower(pb->scheme)
           && effectivePort(*pa) == effectivePort(*pb);
}
} // namespace

const std::vector<std::string>& credentialHeaderNames()
{
    // The platform policy's list: authorization, proxy-authorization, cookie, the Emby and
    // MediaBrowser tokens and X-Plex-Token.
    return RedirectCredentialPolicy::credentialHeaderNames();
}

bool sameOrigin(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b)
        return false;
    const auto pa = UrlParts::parse(*a);
    const auto pb = UrlParts::parse(*b);
    if (!pa || !pb || pa->host.empty() || pb->host.empty() || toLower(pa->host) != toLower(pb->host))
        return false;
    const std::string sa = toLower(pa->scheme);
    const std::string sb = toLower(pb->scheme);
    if (sa == sb)
        return effectivePort(*pa) == effectivePort(*pb);
    return sa == "http" && sb == "https";
}

HttpHeaders withoutCredentials(const HttpHeaders& headers)
{
    HttpHeaders result = headers;
    for (const auto& name : credentialHeaderNames())
        result.remove(name);
    return result;
}

std::map<std::string, std::string> headersFor(const std::string& anchor, const std::string& target,
                                              const std::map<std::string, std::string>& headers)
{
    if (sameOrigin(anchor, target))
        return headers;
    std::map<std::string, std::string> kept;
    const auto& names = credentialHeaderNames();
    for (const auto& [name, value] : headers) {
        if (std::find(names.begin(), names.end(), toLower(name)) == names.end())
            kept.emplace(name, value);
    }
    return kept;
}

HttpHeaders headers(const std::string& target, const HttpHeaders& headers,
                    const std::vector<std::string>& credentialOrigins)
{
    for (const auto& origin : credentialOrigins) {
        if (exactSameOrigin(target, origin))
            return headers;
    }
    return withoutCredentials(headers);
}

} // namespace nimbra::CredentialScope
