// The held source connection's errors and its static request-head writer and response-head
// parser, kept apart from the socket code of held_source_connection_run.cpp so the head fuzzer
// can build them on their own.
#include "http1/held_source_connection.h"

#include <algorithm>
#include <cctype>

namespace nimbra {

namespace {
bool hasLineBreak(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r')
            return true;
        if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0x85)
            return true;
        if (c == 0xE2 && i + 2 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0x80
            && (static_cast<unsigned char>(line[i + 2]) == 0xA8 || static_cast<unsigned char>(line[i + 2]) == 0xA9))
            return true;
    }
    return false;
}

// Keeps what a request target may carry as it is (including existing %XX escapes) and
// percent-encodes the rest (spaces, controls, non-ASCII).
std::string encodeTarget(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = std::isalnum(c) || std::string_view("-._~!$&'()*+,;=:@/?%").find(ch) != std::string_view::npos;
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string trimWhitespace(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string repairUtf8(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        std::size_t length = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size() && !(b0 == 0xC0 || b0 == 0xC1) && b0 <= 0xF4;
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}
std::string describe(HeldSourceConnection::ConnectionError::Case errorCase, const std::string& detail)
{
    using Case = HeldSourceConnection::ConnectionError::Case;
    switch (errorCase) {
    case Case::malformedResponse:
        return "malformed HTTP response: " + detail;
    case Case::unsupportedURL:
        return "unsupported URL for a held connection: " + detail;
    case Case::invalidHeaderField:
        return "a line break in the request field " + detail;
    case Case::tooManyRedirects:
        return "too many redirects";
    }
    return detail;
}
} // namespace

HeldSourceConnection::ConnectionError::ConnectionError(Case errorCase, std::string detail)
    : std::runtime_error(describe(errorCase, detail)), _case(errorCase), _detail(std::move(detail))
{
}

std::optional<std::string> HeldSourceConnection::ResponseHead::header(const std::string& lowerName) const
{
    auto it = headers.find(lowerName);
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

std::string HeldSourceConnection::requestHead(const std::string& url, const std::string& host, int port, bool secure,
                                              std::optional<int64_t> offset, const HttpHeaders& extraHeaders,
                                              const std::optional<std::string>& userAgent)
{
    std::string pathAndQuery = "/";
    if (auto parts = UrlParts::parse(url)) {
        pathAndQuery = parts->pathAndQuery;
        const auto hash = pathAndQuery.find('#');
        if (hash != std::string::npos)
            pathAndQuery.erase(hash);
        if (pathAndQuery.empty() || pathAndQuery.front() == '?')
            pathAndQuery.insert(0, "/");
        if (!pathAndQuery.empty() && pathAndQuery.back() == '?')
            pathAndQuery.pop_back();
    }
    std::vector<std::string> lines;
    lines.push_back("GET " + encodeTarget(pathAndQuery) + " HTTP/1.1");
    std::string hostText = host;
    if (hostText.find(':') != std::string::npos && hostText.front() != '[')
        hostText = "[" + hostText + "]";
    if (!((port == 80 && !secure) || (port == 443 && secure)))
        hostText += ":" + std::to_string(port);
    lines.push_back("Host: " + hostText);
    if (offset)
        lines.push_back("Range: bytes=" + std::to_string(*offset) + "-");
    lines.push_back("Accept: */*");
    lines.push_back("Accept-Encoding: identity");
    lines.push_back("Connection: keep-alive");
    if (userAgent)
        lines.push_back("User-Agent: " + *userAgent);
    for (const auto& [name, value] : extraHeaders.fields()) {
        const std::string lowered = toLower(name);
        if (lowered == "host" || lowered == "range" || lowered == "connection" || lowered == "accept-encoding")
            continue;
        const std::string prefix = lowered + ":";
        lines.erase(std::remove_if(lines.begin() + 1, lines.end(),
                                   [&](const std::string& line) { return toLower(line).rfind(prefix, 0) == 0; }),
                    lines.end());
        lines.push_back(name + ": " + value);
    }
    for (const std::string& line : lines) {
        if (hasLineBreak(line)) {
            const auto stop = line.find_first_of(": ");
            throw ConnectionError(ConnectionError::Case::invalidHeaderField, line.substr(0, stop));
        }
    }
    std::string head;
    for (const std::string& line : lines)
        head += line + "\r\n";
    head += "\r\n";
    return head;
}

HeldSourceConnection::ResponseHead HeldSourceConnection::parseResponseHead(std::string_view bytes)
{
    const std::string text = repairUtf8(bytes);
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    for (;;) {
        const auto at = rest.find("\r\n");
        if (at == std::string_view::npos) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 2);
    }
    ResponseHead head;
    head.statusLine = std::string(lines.front());
    // At most three space-separated parts; the second is the status.
    std::string_view statusLine = lines.front();
    std::vector<std::string_view> parts;
    while (parts.size() < 2) {
        const auto space = statusLine.find(' ');
        if (space == std::string_view::npos)
            break;
        parts.push_back(statusLine.substr(0, space));
        statusLine.remove_prefix(space + 1);
    }
    parts.push_back(statusLine);
    bool valid = parts.size() >= 2 && !parts[1].empty() && parts[1].size() <= 9;
    int status = 0;
    for (std::size_t i = 0; valid && i < parts[1].size(); ++i) {
        const char c = parts[1][i];
        valid = c >= '0' && c <= '9';
        status = status * 10 + (c - '0');
    }
    if (!valid)
        throw ConnectionError(ConnectionError::Case::malformedResponse, "status line: " + head.statusLine);
    head.status = status;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = toLower(std::string(lines[i].substr(0, colon)));
        const std::string value = trimWhitespace(lines[i].substr(colon + 1));
        auto [it, inserted] = head.headers.emplace(name, value);
        if (!inserted)
            it->second += ", " + value;
    }
    return head;
}

} // namespace nimbra
