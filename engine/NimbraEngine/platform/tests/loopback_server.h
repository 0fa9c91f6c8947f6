#pragma once

#include "platform/url_types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace nimbra::testing {

// A small HTTP/1.1 origin on 127.0.0.1 for the platform tests: plain or TLS (optionally
// demanding a client certificate), keep-alive, a request log, and replies chosen per request
// by a handler. A reply can also stall (hold the connection silent until the server stops).
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string target;
        nimbra::HttpHeaders headers;
        std::string body;
        std::string clientCertificateSubject; // TLS with client certificates only
        int connectionIndex = 0;
    };
    struct Reply {
        int status = 200;
        nimbra::HttpHeaders headers;
        std::string body;
        bool stall = false;       // send nothing, hold the connection
        bool stallAfterHead = false; // send the head and part of nothing more
        bool close = false;       // close the connection after this reply
    };
    using Handler = std::function<Reply(const Request&)>;

    struct TlsOptions {
        std::string certificateFile;
        std::string keyFile;
        std::string clientCaFile; // non-empty: demand a client certificate signed by this CA
    };

    explicit LoopbackServer(Handler handler);
    LoopbackServer(Handler handler, TlsOptions tls);
    ~LoopbackServer();

    int port() const { return _port; }
    std::string url(const std::string& path = "/") const;
    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    int connectionCount() const { return _connections.load(); }
    // Waits (real time, bounded) until at least `count` requests have arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // A port on 127.0.0.1 where nothing listens.
    static int unusedPort();

private:
    void acceptLoop();
    void serve(int fd, int index);

    Handler _handler;
    bool _secure = false;
    SSL_CTX* _context = nullptr;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _connections{0};
    std::thread _acceptThread;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::vector<Request> _requests;
    std::vector<std::thread> _workers;
    std::vector<int> _openFds;
};

} // namespace nimbra::testing
