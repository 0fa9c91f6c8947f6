#pragma once

#include "diagnostics/source_network_diagnostics.h"
#include "http1/bounded_fetch.h"
#include "http1/persistent_http1_connection.h"
#include "platform/cancellation.h"
#include "platform/engine_clock.h"
#include "platform/engine_task.h"
#include "platform/url_types.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra {

// The engine's own pool of kept-alive HTTP/1.1 connections: one connection checked out per
// origin at a time (other requests to that origin wait), at most one idle connection per
// origin and two in all, redirects followed (at most three) with credentials kept to the
// requested origin, bodies over the caller's limit refused, one retry on a fresh connection
// when a reused one turns out dead, small intermediate bodies drained so the connection can
// be reused. Every blocking call ends early when its cancellation token is cancelled.
class PersistentHTTP1Transport : public std::enable_shared_from_this<PersistentHTTP1Transport> {
public:
    using Origin = PersistentHTTP1Origin;
    using Connection = PersistentHTTP1Connection;
    using ResponseHead = HeldSourceConnection::ResponseHead;
    using Bytes = std::vector<uint8_t>;

    class Body;

    static constexpr int maximumRedirects = 3;
    static constexpr int64_t drainLimitBytes = 65536;
    static constexpr std::chrono::seconds drainTimeLimit{45};
    static constexpr std::size_t maximumIdleConnections = 2;

    static std::shared_ptr<PersistentHTTP1Transport> create(std::string label, double readTimeout = 30,
                                                            std::shared_ptr<EngineClock> clock = nullptr);
    ~PersistentHTTP1Transport();

    const std::string label;
    const double readTimeout;

    // A GET of `url`; returns once the final response head has arrived. A 2xx body streams
    // from the returned Body; any other final status gives a Body without a connection.
    std::shared_ptr<Body> request(const std::string& url, const HttpHeaders& headers, int64_t limit,
                                  const std::string& role,
                                  const std::optional<SourceNetworkDiagnostics::Context>& context = std::nullopt,
                                  const CancellationToken& token = TaskContext::current().token);

    std::shared_ptr<Connection> checkOut(const Origin& origin, const CancellationToken& token);
    void checkIn(const std::shared_ptr<Connection>& connection, const std::optional<std::string>& reason);
    void close();

    struct Exchange {
        std::shared_ptr<Connection> connection;
        ResponseHead head;
        bool reused = false;
    };
    Exchange exchange(const std::string& url, const HttpHeaders& headers, const CancellationToken& token);

    const std::shared_ptr<EngineClock>& clock() const { return _clock; }
    const std::string& logTag() const { return _logTag; }
    // Connections pooled for reuse (for diagnostics and tests).
    std::size_t idleCount() const;
    // Requests waiting for their origin's connection (for diagnostics and tests).
    std::size_t waitingCount() const;

private:
    PersistentHTTP1Transport(std::string label, double readTimeout, std::shared_ptr<EngineClock> clock);
    std::shared_ptr<Connection> makeConnectionLocked(const Origin& origin);
    // Reads and discards the body of a redirect or error answer; answers the reuse verdict.
    std::optional<std::string> drainHop(const std::shared_ptr<Connection>& connection, const ResponseHead& head,
                                        const CancellationToken& token);

    struct Waiter {
        bool resumed = false;
    };
    struct Claim {
        std::shared_ptr<Connection> connection;
        std::vector<std::shared_ptr<Waiter>> waiters;
    };

    std::shared_ptr<EngineClock> _clock;
    const std::string _logTag = "AE#732";
    mutable std::mutex _lock;
    std::condition_variable _wake;
    std::map<Origin, std::shared_ptr<Connection>> _idle;
    std::map<Origin, Claim> _claims;
    bool _closed = false;
    int _nextConnectionID = 0;
};

// One response body of the transport. It owns the checked-out connection until the body is
// read to its end, abandoned or dropped, and then hands it back to the pool exactly once.
class PersistentHTTP1Transport::Body : public std::enable_shared_from_this<PersistentHTTP1Transport::Body> {
public:
    using Framing = PersistentHTTP1Connection::Framing;

    static constexpr int64_t drainByteBudget = 2097152;
    static constexpr std::chrono::seconds drainTimeBudget{3};
    static constexpr double rateTrustedAfterSeconds = 0.25;
    static constexpr double drainIfRestWithinSeconds = 3.0;

    struct Parts {
        UrlResponse response;
        std::optional<int64_t> expectedLength;
        std::shared_ptr<PersistentHTTP1Transport> transport;
        std::shared_ptr<PersistentHTTP1Connection> connection;
        std::optional<ResponseHead> head;
        int64_t limit = 0;
        bool reused = false;
        std::shared_ptr<SourceNetworkDiagnostics::Trace> trace;
        std::optional<std::string> originalURL;
        Framing framing;
        std::shared_ptr<EngineClock> clock;
    };

    explicit Body(Parts parts);
    // A body without a connection: only the response; reading it gives the end at once.
    explicit Body(UrlResponse response);
    ~Body();

    const UrlResponse response;
    const std::optional<int64_t> expectedLength;
    const int64_t limit;
    const bool reused;

    // The next piece (at most 1 MiB) or none at the end. Throws CancellationError after an
    // abandon or when `token` is cancelled (which abandons the body), BoundedFetch::Exceeded
    // past the limit, and the connection's read errors.
    std::optional<Bytes> read(const CancellationToken& token = TaskContext::current().token);
    // The caller will read no more: drain the rest in the background when it is small and
    // quick enough to keep the connection, else close it. Safe any time, any number of times.
    void abandon();
    std::string progressText() const;

    int64_t received() const;
    bool isReleased() const;

private:
    enum class ReadOutcome { deliver, end, overLimit, abandoned };
    void finish(const std::optional<std::string>& reason, bool drained, const std::string& phase,
                const std::exception_ptr& error);
    void drain();
    void startDrain();
    void startDrainWatchdog();
    double secondsSinceStart() const;
    std::string progressTextLocked() const;

    std::shared_ptr<PersistentHTTP1Transport> _transport;
    std::shared_ptr<PersistentHTTP1Connection> _connection;
    std::optional<ResponseHead> _head;
    std::shared_ptr<SourceNetworkDiagnostics::Trace> _trace;
    std::optional<std::string> _originalURL;
    std::shared_ptr<EngineClock> _clock;
    EngineClock::TimePoint _started;
    TimerHandle _watchdog;

    mutable std::mutex _lock;
    Framing _framing;
    int64_t _received = 0;
    bool _reading = false;
    bool _abandoned = false;
    bool _released = false;
    bool _drainPending = false; // an abandon chose to drain while a read was in flight
};

// Hands a transport trace event to the process-wide diagnostics event handler.
void recordTransportTraceEvent(const SourceNetworkDiagnostics::Event& event);

} // namespace nimbra
