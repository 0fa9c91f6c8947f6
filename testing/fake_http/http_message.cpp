// Request-log and response-script types of the fake server.
#include "fake_http_internal.h"

#include <cctype>

namespace orvane::testing {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Helpers

namespace detail {

std::string lowercase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string standardReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

void splitTarget(RecordedRequest& request)
{
    const auto question = request.target.find('?');
    request.path = request.target.substr(0, question);
    request.rawQuery = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    request.decodedPath = percentDecode(request.path, false);
    request.query.clear();
    std::string_view rest = request.rawQuery;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty())
            continue;
        QueryItem item;
        const auto eq = pair.find('=');
        item.rawKey = std::string(pair.substr(0, eq));
        item.hasValue = eq != std::string_view::npos;
        item.rawValue = item.hasValue ? std::string(pair.substr(eq + 1)) : std::string();
        item.key = percentDecode(item.rawKey, true);
        item.value = percentDecode(item.rawValue, true);
        request.query.push_back(std::move(item));
    }
}

} // namespace detail

std::string percentDecode(std::string_view text, bool plusAsSpace)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]);
            const int lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusAsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// HeaderList, RecordedRequest

void HeaderList::add(std::string name, std::string value)
{
    entries_.push_back({std::move(name), std::move(value)});
}

void HeaderList::set(std::string name, std::string value)
{
    remove(name);
    add(std::move(name), std::move(value));
}

void HeaderList::remove(std::string_view name)
{
    std::erase_if(entries_, [&](const Entry& e) { return iequals(e.name, name); });
}

std::optional<std::string> HeaderList::get(std::string_view name) const
{
    for (const auto& e : entries_) {
        if (iequals(e.name, name))
            return e.value;
    }
    return std::nullopt;
}

std::vector<std::string> HeaderList::getAll(std::string_view name) const
{
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        if (iequals(e.name, name))
            out.push_back(e.value);
    }
    return out;
}

bool HeaderList::has(std::string_view name) const
{
    return get(name).has_value();
}

std::optional<std::string> RecordedRequest::queryValue(std::string_view key) const
{
    for (const auto& item : query) {
        if (item.key == key)
            return item.value;
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::queryValues(std::string_view key) const
{
    std::vector<std::string> out;
    for (const auto& item : query) {
        if (item.key == key)
            out.push_back(item.value);
    }
    return out;
}

std::vector<std::string> RecordedRequest::queryKeys() const
{
    std::vector<std::string> out;
    for (const auto& item : query)
        out.push_back(item.key);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Response

Response Response::status(int code, std::string reason)
{
    Response r;
    r.statusCode = code;
    r.reason = std::move(reason);
    return r;
}

Response Response::text(std::string body, std::string contentType)
{
    Response r;
    r.bodyBytes = std::move(body);
    r.headers.set("Content-Type", std::move(contentType));
    return r;
}

Response Response::json(std::string body, int code)
{
    Response r = text(std::move(body), "application/json; charset=utf-8");
    r.statusCode = code;
    return r;
}

Response Response::bytes(std::string body, std::string contentType)
{
    return text(std::move(body), std::move(contentType));
}

Response Response::redirect(int code, std::string location)
{
    Response r = status(code);
    r.headers.set("Location", std::move(location));
    return r;
}

Response Response::notFound()
{
    return text("not found\n").setStatus(404);
}

Response Response::stall()
{
    Response r;
    r.stallBeforeHead = true;
    return r;
}

Response& Response::setStatus(int code, std::string reasonPhrase)
{
    statusCode = code;
    reason = std::move(reasonPhrase);
    return *this;
}

Response& Response::header(std::string name, std::string value)
{
    headers.add(std::move(name), std::move(value));
    return *this;
}

Response& Response::setHeader(std::string name, std::string value)
{
    headers.set(std::move(name), std::move(value));
    return *this;
}

Response& Response::body(std::string bytes)
{
    bodyBytes = std::move(bytes);
    return *this;
}

Response& Response::chunked(std::vector<std::size_t> sizes)
{
    isChunked = true;
    chunkSizes = std::move(sizes);
    return *this;
}

Response& Response::chunkExtension(std::string extension)
{
    isChunked = true;
    chunkExt = std::move(extension);
    return *this;
}

Response& Response::trailer(std::string name, std::string value)
{
    isChunked = true;
    trailers.add(std::move(name), std::move(value));
    return *this;
}

Response& Response::pieces(std::vector<std::size_t> pieceSizes)
{
    chunkSizes = std::move(pieceSizes);
    return *this;
}

Response& Response::delayHead(std::chrono::milliseconds delay)
{
    headDelay = delay;
    return *this;
}

Response& Response::delayBetweenChunks(std::chrono::milliseconds delay)
{
    chunkDelay = delay;
    return *this;
}

Response& Response::throttle(std::size_t rate)
{
    bytesPerSecond = rate;
    return *this;
}

Response& Response::resetAfter(std::size_t n)
{
    resetAfterBytes = n;
    return *this;
}

Response& Response::closeAfter(std::size_t n)
{
    closeAfterBytes = n;
    return *this;
}

Response& Response::stallAfter(std::size_t n)
{
    stallAfterBytes = n;
    return *this;
}

Response& Response::untilClose()
{
    endByClose = true;
    return *this;
}

Response& Response::endless()
{
    isChunked = true;
    neverEnds = true;
    return *this;
}

Response& Response::closeConnection()
{
    closeAfterResponse = true;
    return *this;
}

Response& Response::noContentLength()
{
    omitContentLength = true;
    return *this;
}

Response& Response::onComplete(std::function<void()> callback)
{
    completed = std::move(callback);
    return *this;
}

} // namespace orvane::testing
