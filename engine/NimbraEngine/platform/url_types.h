#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

namespace SourceNetworkDiagnostics {
struct Context;
}

// HTTP header fields in order; names compare case-insensitively.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    std::optional<std::string> value(const std::string& name) const;
    bool contains(const std::string& name) const { return value(name).has_value(); }
    // Replaces every field of that name with one field (at the first one's place).
    void set(const std::string& name, std::string value);
    // Appends a field; a repeated name keeps both (response heads).
    void add(std::string name, std::string value);
    void remove(const std::string& name);
    const std::vector<Field>& fields() const { return _fields; }
    bool empty() const { return _fields.empty(); }

private:
    std::vector<Field> _fields;
};

bool equalsIgnoringCase(const std::string& a, const std::string& b);
std::string toLower(std::string text);

// The parts of an absolute http(s) URL as the session needs them.
struct UrlParts {
    std::string scheme; // lower-cased
    std::string host;   // lower-cased, IPv6 literals without brackets
    int port = -1;      // explicit port, -1 when absent
    std::string pathAndQuery;

    int effectivePort() const;
    static std::optional<UrlParts> parse(const std::string& url);
};

// Resolves `reference` (absolute or relative) against `base`; none when it cannot.
std::optional<std::string> resolveUrl(const std::string& base, const std::string& reference);
// The URL with every query item whose name is one of `names` (case-insensitive) removed.
std::string removeQueryItems(const std::string& url, const std::vector<std::string>& names);
std::vector<std::pair<std::string, std::string>> queryItems(const std::string& url);

struct UrlRequest {
    std::string url;
    std::string method = "GET";
    HttpHeaders headers;
    std::vector<std::uint8_t> body;
    // Idle time-out of the request; none uses the session's.
    std::optional<std::chrono::nanoseconds> timeoutInterval;
    // The playback and attempt a request belongs to, carried along for the network traces and
    // never sent; set and read with SourceNetworkDiagnostics::attach and context(of).
    std::shared_ptr<const SourceNetworkDiagnostics::Context> diagnosticsContext;

    UrlRequest() = default;
    explicit UrlRequest(std::string url_) : url(std::move(url_)) {}
};

struct UrlResponse {
    std::string url;
    int statusCode = 0;
    std::string httpVersion; // "HTTP/1.1", "HTTP/2"
    HttpHeaders headers;

    // The Content-Length value, -1 when absent or not a number.
    std::int64_t expectedContentLength() const;
    // The media type without parameters, lower-cased; empty when absent.
    std::string mimeType() const;
    bool isRedirect() const;
};

} // namespace nimbra
