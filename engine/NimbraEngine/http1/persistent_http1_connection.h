#pragma once

#include "http1/chunked_body_decoder.h"
#include "http1/held_source_connection.h"
#include "platform/cancellation.h"
#include "platform/engine_clock.h"
#include "platform/stream_connection.h"
#include "platform/url_error.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

// Where a held connection goes: scheme (secure or not), lower-cased host and port.
struct PersistentHTTP1Origin {
    bool secure = false;
    std::string host;
    int port = 80;

    // "https://<host>:<port>" or "http://<host>:<port>".
    std::string description() const;
    // None unless the URL is http(s) with a non-empty host.
    static std::optional<PersistentHTTP1Origin> fromURL(const std::string& url);
    bool operator==(const PersistentHTTP1Origin&) const = default;
    auto operator<=>(const PersistentHTTP1Origin&) const = default;
};

// One kept-alive HTTP/1.1 connection (TCP, TLS for https) to one origin. It writes GET
// requests, reads and parses response heads, reads bodies by their framing and tells whether
// it may carry another request. One request and one body read at a time; close() may come
// from any thread and ends a blocked read at once.
class PersistentHTTP1Connection : public std::enable_shared_from_this<PersistentHTTP1Connection> {
public:
    using Origin = PersistentHTTP1Origin;
    using Bytes = std::vector<uint8_t>;
    using Progress = std::function<std::string()>;

    // How the rest of a response body is delimited.
    struct Framing {
        enum class Kind { identity, chunked, untilClose, empty };
        Kind kind = Kind::empty;
        int64_t remaining = 0;                       // identity
        std::shared_ptr<ChunkedBodyDecoder> decoder; // chunked, shared by reference

        static Framing identity(int64_t remaining) { return {Kind::identity, remaining, nullptr}; }
        static Framing chunked() { return {Kind::chunked, 0, std::make_shared<ChunkedBodyDecoder>()}; }
        static Framing untilClose() { return {Kind::untilClose, 0, nullptr}; }
        static Framing empty() { return {Kind::empty, 0, nullptr}; }
    };

    class ConnectionError : public std::exception {
    public:
        enum class Case { malformed, unsupportedURL, stalled, tooManyRedirects, staleKeepAlive, headDeadlineExceeded };

        static ConnectionError malformed(std::string text);
        static ConnectionError unsupportedURL(std::string url);
        static ConnectionError stalled(double seconds, std::string progress);
        static ConnectionError tooManyRedirects() { return ConnectionError(Case::tooManyRedirects, {}); }
        static ConnectionError staleKeepAlive() { return ConnectionError(Case::staleKeepAlive, {}); }
        static ConnectionError headDeadlineExceeded() { return ConnectionError(Case::headDeadlineExceeded, {}); }

        Case errorCase() const { return _case; }
        const std::string& detail() const { return _detail; }
        const std::string& description() const { return _description; }
        const char* what() const noexcept override { return _description.c_str(); }

    private:
        ConnectionError(Case errorCase, std::string detail, double seconds = 0, std::string progress = {});
        Case _case;
        std::string _detail;
        std::string _description;
    };

    struct Receive {
        Bytes bytes;
        bool ended = false;
    };

    static constexpr std::chrono::seconds writeTimeout{20};
    static constexpr std::size_t headReadBytes = 65536;
    static constexpr std::size_t headLimitBytes = 131072;
    static constexpr std::size_t bodyPieceBytes = 1048576;
    static constexpr std::chrono::seconds headDeadline{45};

    PersistentHTTP1Connection(Origin origin, std::string label, double readTimeout,
                              std::shared_ptr<EngineClock> clock = nullptr, std::string logTag = "AE#732");
    ~PersistentHTTP1Connection();

    const Origin origin;
    const std::string label;
    const double readTimeout;

    std::shared_ptr<StreamConnection> openStream(const CancellationToken& token);
    // Writes a GET and reads the response head (before `deadline`).
    HeldSourceConnection::ResponseHead sendRequest(const std::string& url, const HttpHeaders& headers,
                                                   const std::shared_ptr<StreamConnection>& stream, bool reused,
                                                   EngineClock::TimePoint deadline, const CancellationToken& token);
    // Opens the stream if needed, counts the request, and runs sendRequest with a 45 s head
    // deadline; cancelling `token` meanwhile closes the connection ("cancelled").
    HeldSourceConnection::ResponseHead roundTrip(const std::string& url, const HttpHeaders& headers,
                                                 const CancellationToken& token);
    // The next piece of the body (at most 1 MiB) and the framing after it; none at the end.
    std::pair<std::optional<Bytes>, Framing> readBody(Framing framing, const Progress& progress,
                                                       const CancellationToken& token);
    std::optional<Bytes> read(std::size_t maxLength, const Progress& progress, const CancellationToken& token);
    Receive receive(std::size_t maxLength, std::chrono::nanoseconds timeout, const CancellationToken& token);

    static Framing framing(int status, const HeldSourceConnection::ResponseHead& head);
    static std::optional<std::string> reuseVerdict(const std::optional<HeldSourceConnection::ResponseHead>& head,
                                                   const Framing& framing);
    static bool isTimeout(const std::exception_ptr& error);
    static std::string discardedProgress(int64_t count);

    // Retires the connection once, closes its stream and logs why.
    void close(const std::string& reason);

    int requestCount() const;
    EngineClock::TimePoint lastUsed() const;
    bool isRetired() const;
    void noteRequestStart(); // counts the request and stamps its time
    const std::shared_ptr<EngineClock>& clock() const { return _clock; }
    const std::string& logTag() const { return _logTag; }

private:
    std::shared_ptr<EngineClock> _clock;
    const std::string _logTag;

    mutable std::mutex _stateLock;
    std::shared_ptr<StreamConnection> _task;
    bool _retired = false;
    bool _opened = false;
    Bytes _pending;
    int _requestCount = 0;
    EngineClock::TimePoint _lastUsed = EngineClock::TimePoint::min();
};

} // namespace nimbra
