#pragma once
// The fake server's view of HTTP messages: the recorded request and the scripted response.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::testing {

// An ordered header list with case-insensitive lookup.
class HeaderList {
public:
    struct Entry {
        std::string name;
        std::string value;
    };

    void add(std::string name, std::string value);
    // Replaces every header of that name with one entry (appended when absent).
    void set(std::string name, std::string value);
    void remove(std::string_view name);
    std::optional<std::string> get(std::string_view name) const;   // the first one
    std::vector<std::string> getAll(std::string_view name) const;
    bool has(std::string_view name) const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

struct QueryItem {
    std::string key;      // decoded
    std::string value;    // decoded
    std::string rawKey;   // as sent
    std::string rawValue; // as sent
    bool hasValue = true; // false for "?flag" (no '=')
};

struct RecordedRequest {
    std::size_t index = 0;          // arrival order, from 0
    std::uint64_t connectionId = 0; // the same for requests on one kept-alive connection
    std::string method;
    std::string target;             // the request target as sent ("/a%20b?x=1")
    std::string path;               // raw path ("/a%20b")
    std::string decodedPath;        // "/a b"
    std::string rawQuery;           // "x=1" (no '?'); empty when none
    std::vector<QueryItem> query;   // in order, repeats kept
    std::string httpVersion;        // "HTTP/1.1"
    HeaderList headers;
    std::string body;               // de-chunked when sent chunked
    bool tls = false;
    std::string clientCertSubject;  // RFC 2253 subject of the TLS client certificate, or empty
    std::chrono::steady_clock::time_point receivedAt;

    std::optional<std::string> header(std::string_view name) const { return headers.get(name); }
    // The first decoded value of a query key (keys compare exactly, after decoding).
    std::optional<std::string> queryValue(std::string_view key) const;
    std::vector<std::string> queryValues(std::string_view key) const;
    std::vector<std::string> queryKeys() const; // decoded keys in order
};

// How a response is written. Build one with the static makers and chain the setters.
class Response {
public:
    // --- makers ---
    static Response status(int code, std::string reason = {});
    static Response text(std::string body, std::string contentType = "text/plain; charset=utf-8");
    static Response json(std::string body, int code = 200);
    static Response bytes(std::string body, std::string contentType = "application/octet-stream");
    // 301/302/303/307/308 with Location.
    static Response redirect(int code, std::string location);
    static Response notFound();
    // Holds before sending anything until releaseStalls() or stop().
    static Response stall();

    // --- setters (fluent) ---
    Response& setStatus(int code, std::string reason = {});
    Response& header(std::string name, std::string value); // added (repeats allowed)
    Response& setHeader(std::string name, std::string value); // replaces
    Response& body(std::string bytes);
    Response& contentType(std::string value) { return setHeader("Content-Type", std::move(value)); }
    Response& retryAfter(std::string value) { return setHeader("Retry-After", std::move(value)); }
    // Transfer-Encoding: chunked. The body is cut into chunks of the given sizes (the last size
    // repeats for the rest; empty = one chunk). Each chunk-size line carries `extension`
    // (";name=value") when set; trailers follow the last chunk.
    Response& chunked(std::vector<std::size_t> chunkSizes = {});
    Response& chunkExtension(std::string extension);
    Response& trailer(std::string name, std::string value);
    // Without chunking: the body is written in pieces of these sizes (for delays between pieces).
    Response& pieces(std::vector<std::size_t> pieceSizes);
    Response& delayHead(std::chrono::milliseconds delay);
    Response& delayBetweenChunks(std::chrono::milliseconds delay);
    Response& throttle(std::size_t bytesPerSecond);
    // Sends the head and the first n body bytes, then aborts the connection with a TCP reset.
    Response& resetAfter(std::size_t bodyBytes);
    // Sends the head and the first n body bytes, then closes the connection normally.
    Response& closeAfter(std::size_t bodyBytes);
    // Sends the head and the first n body bytes, then holds until released or stopped.
    Response& stallAfter(std::size_t bodyBytes);
    // No Content-Length and no chunking: the body ends when the server closes the connection.
    Response& untilClose();
    // Chunked, and the body is sent again and again as chunks until the peer goes away or the
    // server stops: an answer that never ends.
    Response& endless();
    // Adds "Connection: close" and closes after the response.
    Response& closeConnection();
    // Omits the automatic Content-Length (e.g. for a 204 or a deliberately broken head).
    Response& noContentLength();
    // Called on the connection's thread once the response is written or abandoned.
    Response& onComplete(std::function<void()> callback);

    // --- state (read by the server; tests may read it too) ---
    int statusCode = 200;
    std::string reason;             // empty: the standard phrase
    HeaderList headers;
    std::string bodyBytes;
    bool isChunked = false;
    std::vector<std::size_t> chunkSizes;
    std::string chunkExt;
    HeaderList trailers;
    std::chrono::milliseconds headDelay{0};
    std::chrono::milliseconds chunkDelay{0};
    std::size_t bytesPerSecond = 0;
    std::optional<std::size_t> resetAfterBytes;
    std::optional<std::size_t> closeAfterBytes;
    std::optional<std::size_t> stallAfterBytes;
    bool stallBeforeHead = false;
    bool endByClose = false;
    bool neverEnds = false;
    bool closeAfterResponse = false;
    bool omitContentLength = false;
    std::function<void()> completed;
};

// Percent-decoding used by the request log (exposed for tests that build expectations).
std::string percentDecode(std::string_view text, bool plusAsSpace);

} // namespace orvane::testing
