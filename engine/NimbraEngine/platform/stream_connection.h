#pragma once

#include "platform/cancellation.h"
#include "platform/engine_clock.h"
#include "platform/engine_tls.h"
#include "platform/url_error.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace nimbra {

// A blocking TCP (optionally TLS) stream to a host and port, for the engine's own HTTP/1.1
// connections. Every wait (connect, handshake, read, write) ends at once when the connection
// is cancelled or the caller's token is cancelled, and its time-out runs on the EngineClock.
// Reads and writes belong to one thread at a time; cancel() may come from any thread.
class StreamConnection {
public:
    struct Options {
        bool secure = false;
        std::chrono::nanoseconds connectTimeout = std::chrono::seconds(30);
        std::shared_ptr<EngineClock> clock;  // none: the shared engine clock
        ChallengeHandler challengeHandler;   // none: EngineTLS::answerChallenge
    };

    struct ReadResult {
        std::vector<std::uint8_t> data;
        bool atEnd = false;
        std::optional<UrlError> error;
    };

    // Connects (and makes the TLS handshake); on failure answers null and fills `error`.
    static std::unique_ptr<StreamConnection> open(const std::string& host, int port, const Options& options,
                                                  const CancellationToken& token, UrlError* error);
    ~StreamConnection();
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    // Reads at least 1 and at most `maximum` bytes; `atEnd` when the peer closed the stream.
    ReadResult read(std::size_t maximum, std::chrono::nanoseconds timeout, const CancellationToken& token = {});
    // Writes every byte, or answers the error.
    std::optional<UrlError> write(const std::uint8_t* data, std::size_t length, std::chrono::nanoseconds timeout,
                                  const CancellationToken& token = {});

    void closeWrite();
    void closeRead();
    // Fails every pending and later wait with UrlErrorCode::cancelled.
    void cancel();
    bool isCancelled() const { return _cancelled.load(); }

    std::string remoteAddress() const { return _remoteAddress; }
    int remotePort() const { return _remotePort; }

private:
    StreamConnection(std::string host, int port, Options options);

    enum class WaitResult { ready, cancelled, timedOut };
    WaitResult waitFor(short events, std::chrono::nanoseconds timeout, const CancellationToken& token);
    bool connectSocket(UrlError* error, const CancellationToken& token);
    bool handshake(UrlError* error, const CancellationToken& token);
    UrlError failure(UrlErrorCode code, const std::string& detail) const;

    std::string _host;
    int _port;
    Options _options;
    // Wakes a waiting call; shared with pending timers, which may fire after the connection is gone.
    struct Wake {
        Wake();
        ~Wake();
        void signal();
        void drain();
        int fd = -1;
        std::atomic<std::uint64_t> timedOutGeneration{0};
    };

    int _fd = -1;
    std::shared_ptr<Wake> _wake;
    SSL_CTX* _context = nullptr;
    SSL* _ssl = nullptr;
    std::shared_ptr<struct TlsConnectionState> _tls;
    std::atomic<bool> _cancelled{false};
    std::atomic<std::uint64_t> _waitGeneration{0};
    std::string _remoteAddress;
    int _remotePort = 0;
    // The reading thread's storage for socket reads, and a read failure found while draining
    // the socket after a successful read, reported by the next read.
    std::unique_ptr<std::uint8_t[]> _scratch;
    std::size_t _scratchSize = 0;
    int _deferredErrno = 0;
};

} // namespace nimbra
