#pragma once
// Internals shared by the fake server's source files (not part of the test-facing API).
#include "fake_http_server.h"

#include <openssl/ssl.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace orvane::testing::detail {

std::string standardReason(int status);
bool iequals(std::string_view a, std::string_view b);
std::string lowercase(std::string_view text);
// Parses "path?query" into the request's path and query fields.
void splitTarget(RecordedRequest& request);
// The certificate's subject in RFC 2253 form (as the server records client subjects).
std::string subjectText(X509* certificate);

struct Connection {
    std::uint64_t id = 0;
    int fd = -1;              // guarded by ServerCore::connMutex
    std::thread thread;
    std::atomic<bool> done{false};
};

// The state every connection thread shares with the server object.
struct ServerCore {
    FakeHttpServer::Options options;
    SSL_CTX* sslContext = nullptr;
    std::atomic<bool> stopping{false};

    std::mutex connMutex;
    std::list<std::shared_ptr<Connection>> connections;
    std::atomic<std::size_t> accepted{0};
    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> failedHandshakes{0};

    mutable std::mutex logMutex;
    mutable std::condition_variable logChanged;
    std::vector<RecordedRequest> log;
    std::size_t nextIndex = 0;

    std::mutex routeMutex;
    std::vector<std::unique_ptr<Route>> routes;
    std::vector<std::unique_ptr<StaticResource>> resources;
    Response defaultResponse = Response::notFound();

    mutable std::mutex waitMutex;
    mutable std::condition_variable waitChanged;
    std::size_t stalled = 0;
    std::uint64_t releaseGeneration = 0;

    void record(RecordedRequest& request);
    Response respondTo(const RecordedRequest& request);
    // Sleeps unless the server stops first; false when it stopped.
    bool pause(std::chrono::nanoseconds duration);
    // Holds until releaseStalls() or stop(); false when it stopped.
    bool holdStall();
    void serve(const std::shared_ptr<Connection>& connection);
};

} // namespace orvane::testing::detail
