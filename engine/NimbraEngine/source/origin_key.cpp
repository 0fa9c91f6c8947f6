#include "source/origin_key.h"

#include <cctype>

namespace nimbra {

namespace {

struct Authority {
    std::string scheme;
    std::string host;
    std::string port; // empty: none
};

std::optional<Authority> splitAuthority(const std::string& url)
{
    const auto marker = url.find("://");
    if (marker == std::string::npos)
        return std::nullopt;
    Authority result;
    result.scheme = url.substr(0, marker);
    for (char c : result.scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    const auto start = marker + 3;
    auto end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    std::string authority = url.substr(start, end - start);
    const auto at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        result.host = authority.substr(0, close + 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            result.port = authority.substr(close + 2);
    } else {
        const auto colon = authority.rfind(':');
        if (colon != std::string::npos) {
            result.host = authority.substr(0, colon);
            result.port = authority.substr(colon + 1);
        } else {
            result.host = authority;
        }
    }
    for (char c : result.port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    // Decimal, without leading zeros.
    std::size_t zeros = 0;
    while (zeros + 1 < result.port.size() && result.port[zeros] == '0')
        ++zeros;
    result.port.erase(0, zeros);
    if (result.host.empty())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<std::string> originKey(const std::string& url)
{
    auto parts = splitAuthority(url);
    if (!parts)
        return std::nullopt;
    const std::string scheme = parts->scheme.empty() ? "http" : parts->scheme;
    return scheme + "://" + parts->host + ":" + (parts->port.empty() ? std::string("-") : parts->port);
}

std::optional<std::string> urlHostAsWritten(const std::string& url)
{
    auto parts = splitAuthority(url);
    if (!parts)
        return std::nullopt;
    return parts->host;
}

} // namespace nimbra
