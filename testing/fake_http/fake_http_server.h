#pragma once
// FakeHttpServer: a scriptable loopback HTTP/1.1 (and HTTPS / mutual TLS) server for tests.
//
// Qt-free (POSIX sockets, OpenSSL 3, std::thread), so both the application's tests and the
// engine's tests use it. It binds 127.0.0.1 (or another loopback address) on an ephemeral port,
// serves every connection on its own thread with keep-alive, and stops cleanly in its destructor,
// even with clients stalled mid-request.
//
//   FakeHttpServer server;                                   // http://127.0.0.1:<port>
//   server.on("GET", "/System/Info").respond(Response::json(R"({"Id":"abc"})"));
//   server.on("GET", "/Videos/1/stream")
//       .respond(Response::status(429).retryAfter("1"))
//       .respond(Response::status(429).retryAfter("1"))
//       .respond(Response::text("payload").setStatus(206)); // 429, 429, then 206 for good
//   server.onPrefix("", "/Items/").handle([](const RecordedRequest& r) {
//       return Response::json("{\"Path\":\"" + r.path + "\"}");
//   });
//   server.serveBytes("/media.mkv", bytes);                  // byte-range origin
//   ...
//   ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
//   auto log = server.requests();                            // arrival order
//   EXPECT_EQ(log[0].queryValue("api_key"), "secret");
//
// Link `orvane_fake_http`; include <fake_http/fake_http_server.h> and <fake_http/test_certificates.h>.
//
// Routing: the most recently added matching route answers, so a test can override a fixture's
// route by adding a new one; a request no route matches gets the default response (404).
// A "GET" route also answers HEAD. A route holds a queue of responses: each request takes the
// next one and the last one repeats for every later request. A route with a handler calls it
// instead, on the connection's thread and without any server lock held, so handlers of requests
// on different connections run at the same time and may read the log or add routes.
//
// Request log: every request is recorded in arrival order, before it is answered. The path is
// kept as sent (percent-encoded) and decoded; the query as the raw string and as an ordered list
// of (key, value), both raw and decoded (%XX and '+' as space, the way the real servers read
// form-style queries). Header lookup is case-insensitive and keeps order and repeats.
//
// Exact-path routes match either the raw or the decoded path; prefix routes likewise.
//
// HEAD: the route's response is sent as a head only (Content-Length of the body included).
//
// Stalls: Response::stall() (or stallAfter(n)) holds the response until releaseStalls() or
// stop(); waitForStalled() tells the test that a client has reached the stall.
//
// Byte-range origin (serveBytes / serveFile): see static_resource.h. Its concurrency cap
// answers 503 at once to a request that would exceed the cap (it never queues), and counts it.
//
// Connections: HTTP/1.1 keep-alive (HTTP/1.0 closes unless asked to keep alive), pipelining,
// "Expect: 100-continue", chunked request bodies (recorded de-chunked). A malformed request gets
// 400 and an oversized head (over 64 KiB) 431; neither is recorded.
//
// Writing to a peer that has gone away must not kill the test process: constructing a server
// sets SIGPIPE to ignored for the process (test processes only).
#include "http_message.h"
#include "static_resource.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::testing {

namespace detail {
struct ServerCore;
}

using Handler = std::function<Response(const RecordedRequest&)>;
using RequestPredicate = std::function<bool(const RecordedRequest&)>;

// A scripted route. Returned by FakeHttpServer::on*(); stays valid as long as the server.
class Route {
public:
    // Appends a response to the queue (the last one repeats).
    Route& respond(Response response);
    // Replaces the queue with a handler.
    Route& handle(Handler handler);
    // How many requests this route has answered.
    std::size_t hits() const { return hits_.load(); }

private:
    friend class FakeHttpServer;
    friend struct detail::ServerCore;
    std::mutex* guard_ = nullptr;     // the server's route lock (scripting may race requests)
    std::string method_;              // empty: any
    std::string path_;
    bool prefix_ = false;
    RequestPredicate predicate_;
    std::vector<Response> queue_;
    Handler handler_;
    std::atomic<std::size_t> hits_{0};
    bool matches(const RecordedRequest& request) const;
    Response next(const RecordedRequest& request); // called under the server's route lock
};

struct TlsOptions {
    std::filesystem::path certificateFile; // PEM, may hold the chain after the leaf
    std::filesystem::path privateKeyFile;  // PEM
    // When set, the server asks for a client certificate and verifies it against this CA.
    std::filesystem::path clientCaFile;
    // With clientCaFile: refuse the handshake when the client sends no certificate.
    bool requireClientCertificate = true;
};

class FakeHttpServer {
public:
    struct Options {
        std::string bindAddress = "127.0.0.1"; // any loopback address ("127.0.0.2", "::1")
        std::uint16_t port = 0;                // 0: an ephemeral port
        std::optional<TlsOptions> tls;
    };

    FakeHttpServer();
    explicit FakeHttpServer(Options options);
    explicit FakeHttpServer(TlsOptions tls);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Stops accepting, aborts open connections, releases stalls and joins every thread. Idempotent.
    void stop();

    std::uint16_t port() const;
    std::string host() const;      // the bind address ("127.0.0.1", "[::1]" for IPv6)
    bool isTls() const;
    std::string origin() const;    // "http://127.0.0.1:43121" or "https://..."
    // origin() + pathAndQuery; `hostName` replaces the address (e.g. "localhost" for TLS name checks).
    std::string url(std::string_view pathAndQuery = "/") const;
    std::string url(std::string_view pathAndQuery, std::string_view hostName) const;

    // --- scripting ---
    // method "" or "*" matches any method.
    Route& on(std::string method, std::string path);
    Route& onPrefix(std::string method, std::string pathPrefix);
    Route& onMatch(RequestPredicate predicate);
    // The answer when no route matches (404 until set).
    void setDefaultResponse(Response response);
    void clearRoutes();

    // GET and HEAD at `path` (a route like any other). serveFile reads the file once, now.
    StaticResource& serveBytes(std::string path, std::string bytes);
    StaticResource& serveFile(std::string path, const std::filesystem::path& file);

    // --- request log (thread-safe) ---
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(std::string_view path) const; // raw or decoded path
    std::optional<RecordedRequest> lastRequest() const;
    std::size_t requestCount() const;
    void clearRequests(); // the next request still gets the next index
    // Waits until at least n requests have been recorded since start (or the last clearRequests).
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

    // --- connections ---
    std::size_t connectionsAccepted() const;
    std::size_t openConnections() const;
    // TLS handshakes that failed (untrusted client, missing client certificate, ...).
    std::size_t failedHandshakes() const;
    // Waits until at least n handshakes have failed. A client may see its handshake fail
    // (the server's alert) before the server has counted it.
    bool waitForFailedHandshakes(std::size_t n, std::chrono::milliseconds timeout) const;

    // --- stalls ---
    bool waitForStalled(std::size_t n, std::chrono::milliseconds timeout) const;
    std::size_t stalledCount() const;
    void releaseStalls();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane::testing
