#include "platform/url_types.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace nimbra {

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string toLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) : _fields(fields) {}

std::optional<std::string> HttpHeaders::value(const std::string& name) const
{
    for (const auto& [key, val] : _fields)
        if (equalsIgnoringCase(key, name))
            return val;
    return std::nullopt;
}

void HttpHeaders::set(const std::string& name, std::string value)
{
    auto first = std::find_if(_fields.begin(), _fields.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); });
    if (first == _fields.end()) {
        _fields.emplace_back(name, std::move(value));
        return;
    }
    first->second = std::move(value);
    _fields.erase(std::remove_if(first + 1, _fields.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); }),
                  _fields.end());
}

void HttpHeaders::add(std::string name, std::string value) { _fields.emplace_back(std::move(name), std::move(value)); }

void HttpHeaders::remove(const std::string& name)
{
    _fields.erase(std::remove_if(_fields.begin(), _fields.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); }),
                  _fields.end());
}

namespace {
struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
    std::optional<std::string> get(CURLUPart part, unsigned flags = 0) const
    {
        char* text = nullptr;
        if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || !text)
            return std::nullopt;
        std::string result(text);
        curl_free(text);
        return result;
    }
};
} // namespace

int UrlParts::effectivePort() const
{
    if (port >= 0)
        return port;
    return scheme == "https" ? 443 : 80;
}

std::optional<UrlParts> UrlParts::parse(const std::string& url)
{
    UrlHandle u;
    if (curl_url_set(u.handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    auto scheme = u.get(CURLUPART_SCHEME);
    auto host = u.get(CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    parts.scheme = toLower(*scheme);
    std::string h = toLower(*host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    parts.host = h;
    if (auto port = u.get(CURLUPART_PORT)) {
        int value = -1;
        std::from_chars(port->data(), port->data() + port->size(), value);
        parts.port = value;
    }
    parts.pathAndQuery = u.get(CURLUPART_PATH).value_or("/");
    if (auto query = u.get(CURLUPART_QUERY))
        parts.pathAndQuery += "?" + *query;
    return parts;
}

std::optional<std::string> resolveUrl(const std::string& base, const std::string& reference)
{
    UrlHandle u;
    if (curl_url_set(u.handle, CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    if (curl_url_set(u.handle, CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return u.get(CURLUPART_URL);
}

std::vector<std::pair<std::string, std::string>> queryItems(const std::string& url)
{
    std::vector<std::pair<std::string, std::string>> items;
    UrlHandle u;
    if (curl_url_set(u.handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return items;
    auto query = u.get(CURLUPART_QUERY);
    if (!query)
        return items;
    std::size_t start = 0;
    while (start <= query->size()) {
        std::size_t end = query->find('&', start);
        if (end == std::string::npos)
            end = query->size();
        std::string item = query->substr(start, end - start);
        if (!item.empty()) {
            const std::size_t eq = item.find('=');
            std::string name = item.substr(0, eq);
            std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
            int length = 0;
            char* decoded = curl_easy_unescape(nullptr, name.c_str(), static_cast<int>(name.size()), &length);
            if (decoded) {
                name.assign(decoded, length);
                curl_free(decoded);
            }
            items.emplace_back(name, value);
        }
        start = end + 1;
    }
    return items;
}

std::string removeQueryItems(const std::string& url, const std::vector<std::string>& names)
{
    UrlHandle u;
    if (curl_url_set(u.handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return url;
    auto query = u.get(CURLUPART_QUERY);
    if (!query)
        return url;
    std::string kept;
    bool removed = false;
    std::size_t start = 0;
    while (start <= query->size()) {
        std::size_t end = query->find('&', start);
        if (end == std::string::npos)
            end = query->size();
        std::string item = query->substr(start, end - start);
        std::string rawName = item.substr(0, item.find('='));
        int length = 0;
        std::string name = rawName;
        if (char* decoded = curl_easy_unescape(nullptr, rawName.c_str(), static_cast<int>(rawName.size()), &length)) {
            name.assign(decoded, length);
            curl_free(decoded);
        }
        const bool drop = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalsIgnoringCase(n, name); });
        if (drop) {
            removed = true;
        } else if (!item.empty()) {
            if (!kept.empty())
                kept += '&';
            kept += item;
        }
        start = end + 1;
    }
    if (!removed)
        return url;
    curl_url_set(u.handle, CURLUPART_QUERY, kept.empty() ? nullptr : kept.c_str(), 0);
    return u.get(CURLUPART_URL).value_or(url);
}

std::int64_t UrlResponse::expectedContentLength() const
{
    auto text = headers.value("Content-Length");
    if (!text)
        return -1;
    std::int64_t value = -1;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || ptr != text->data() + text->size() || value < 0)
        return -1;
    return value;
}

std::string UrlResponse::mimeType() const
{
    auto text = headers.value("Content-Type");
    if (!text)
        return {};
    std::string type = text->substr(0, text->find(';'));
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
        type.pop_back();
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front())))
        type.erase(type.begin());
    return toLower(type);
}

bool UrlResponse::isRedirect() const
{
    switch (statusCode) {
    case 301: case 302: case 303: case 307: case 308:
        return headers.contains("Location");
    default:
        return false;
    }
}

} // namespace nimbra
