#include "http1/persistent_http1_transport.h"

#include "diagnostics/engine_log.h"
#include "platform/redirect_credential_policy.h"

#include <algorithm>

namespace nimbra {

namespace {
using SourceNetworkDiagnostics::Event;
using SourceNetworkDiagnostics::Phase;
using SourceNetworkDiagnostics::Trace;

int64_t elapsedMilliseconds(const Trace& trace)
{
    const double ms = (SourceNetworkDiagnostics::uptimeSeconds() - trace.start) * 1000.0;
    return ms > 0 ? static_cast<int64_t>(ms) : 0;
}

Event traceEvent(const Trace& trace, const std::string& phase, const std::string& originalURL, const std::string& url,
                 std::optional<int> status)
{
    Event event;
    event.requestID = trace.id;
    event.role = trace.role;
    event.phase = Phase{phase};
    event.originalURL = originalURL;
    event.url = url;
    event.status = status;
    event.elapsedMilliseconds = elapsedMilliseconds(trace);
    event.context = trace.context;
    return event;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 306 || status == 307 || status == 308;
}

std::string describe(const std::exception_ptr& error)
{
    return SourceNetworkDiagnostics::describeError(error);
}
} // namespace

std::shared_ptr<PersistentHTTP1Transport> PersistentHTTP1Transport::create(std::string label, double readTimeout,
                                                                           std::shared_ptr<EngineClock> clock)
{
    return std::shared_ptr<PersistentHTTP1Transport>(
        new PersistentHTTP1Transport(std::move(label), readTimeout, std::move(clock)));
}

PersistentHTTP1Transport::PersistentHTTP1Transport(std::string label_, double readTimeout_,
                                                   std::shared_ptr<EngineClock> clock)
    : label(std::move(label_)), readTimeout(readTimeout_), _clock(clock ? std::move(clock) : EngineClock::shared())
{
}

PersistentHTTP1Transport::~PersistentHTTP1Transport()
{
    close();
}

std::size_t PersistentHTTP1Transport::idleCount() const
{
    std::lock_guard lock(_lock);
    return _idle.size();
}

std::size_t PersistentHTTP1Transport::waitingCount() const
{
    std::lock_guard lock(_lock);
    std::size_t count = 0;
    for (const auto& [origin, claim] : _claims)
        count += claim.waiters.size();
    return count;
}

std::shared_ptr<PersistentHTTP1Connection> PersistentHTTP1Transport::makeConnectionLocked(const Origin& origin)
{
    ++_nextConnectionID;
    return std::make_shared<Connection>(origin, label + "#" + std::to_string(_nextConnectionID), readTimeout, _clock,
                                        _logTag);
}

std::shared_ptr<PersistentHTTP1Connection> PersistentHTTP1Transport::checkOut(const Origin& origin,
                                                                              const CancellationToken& token)
{
    std::weak_ptr<PersistentHTTP1Transport> weak = weak_from_this();
    // A cancelled waiter is woken at once rather than when the origin is next released.
    auto registration = token.onCancel([weak] {
        if (auto self = weak.lock()) {
            { std::lock_guard lock(self->_lock); }
            self->_wake.notify_all();
        }
    });
    for (;;) {
        if (token.isCancelled())
            throw CancellationError();
        std::unique_lock lock(_lock);
        if (_closed)
            throw CancellationError();
        auto claim = _claims.find(origin);
        if (claim != _claims.end()) {
            auto waiter = std::make_shared<Waiter>();
            claim->second.waiters.push_back(waiter);
            _wake.wait(lock, [&] { return waiter->resumed || token.isCancelled(); });
            if (!waiter->resumed) {
                auto still = _claims.find(origin);
                if (still != _claims.end()) {
                    auto& waiters = still->second.waiters;
                    waiters.erase(std::remove(waiters.begin(), waiters.end(), waiter), waiters.end());
                }
                throw CancellationError();
            }
            continue;
        }
        std::shared_ptr<Connection> connection;
        auto idle = _idle.find(origin);
        if (idle != _idle.end()) {
            connection = idle->second;
            _idle.erase(idle);
        } else {
            connection = makeConnectionLocked(origin);
        }
        _claims[origin] = Claim{connection, {}};
        return connection;
    }
}

void PersistentHTTP1Transport::checkIn(const std::shared_ptr<Connection>& connection,
                                       const std::optional<std::string>& reason)
{
    if (!connection)
        return;
    std::vector<std::shared_ptr<Connection>> evicted;
    bool pooled = false;
    {
        std::lock_guard lock(_lock);
        auto claim = _claims.find(connection->origin);
        if (claim != _claims.end() && claim->second.connection == connection) {
            for (auto& waiter : claim->second.waiters)
                waiter->resumed = true;
            _claims.erase(claim);
        }
        if (!reason && !_closed && !connection->isRetired()) {
            pooled = true;
            auto same = _idle.find(connection->origin);
            if (same != _idle.end() && same->second != connection)
                evicted.push_back(same->second);
            _idle[connection->origin] = connection;
            if (_idle.size() > maximumIdleConnections) {
                auto oldest = _idle.end();
                for (auto it = _idle.begin(); it != _idle.end(); ++it) {
                    if (it->first == connection->origin)
                        continue;
                    if (oldest == _idle.end() || it->second->lastUsed() < oldest->second->lastUsed())
                        oldest = it;
                }
                if (oldest != _idle.end()) {
                    evicted.push_back(oldest->second);
                    _idle.erase(oldest);
                }
            }
        }
    }
    for (auto& old : evicted)
        old->close("origin change");
    if (!pooled)
        connection->close(reason.value_or("transport closed"));
    _wake.notify_all();
}

void PersistentHTTP1Transport::close()
{
    std::vector<std::shared_ptr<Connection>> idle;
    {
        std::lock_guard lock(_lock);
        _closed = true;
        for (auto& [origin, connection] : _idle)
            idle.push_back(connection);
        _idle.clear();
        for (auto& [origin, claim] : _claims) {
            for (auto& waiter : claim.waiters)
                waiter->resumed = true;
        }
        _claims.clear();
    }
    for (auto& connection : idle)
        connection->close("transport closed");
    _wake.notify_all();
}

PersistentHTTP1Transport::Exchange PersistentHTTP1Transport::exchange(const std::string& url,
                                                                      const HttpHeaders& headers,
                                                                      const CancellationToken& token)
{
    const auto origin = Origin::fromURL(url);
    if (!origin)
        throw Connection::ConnectionError::unsupportedURL(url);
    std::shared_ptr<Connection> active = checkOut(*origin, token);
    try {
        try {
            auto head = active->roundTrip(url, headers, token);
            return Exchange{active, std::move(head), active->requestCount() >= 2};
        } catch (const Connection::ConnectionError& error) {
            if (error.errorCase() != Connection::ConnectionError::Case::staleKeepAlive || active->requestCount() < 2)
                throw;
        }
        active->close("stale keep-alive");
        token.throwIfCancelled();
        {
            std::lock_guard lock(_lock);
            if (_closed)
                throw CancellationError();
            auto fresh = makeConnectionLocked(*origin);
            auto claim = _claims.find(*origin);
            if (claim != _claims.end() && claim->second.connection == active)
                claim->second.connection = fresh;
            active = fresh;
        }
        auto head = active->roundTrip(url, headers, token);
        return Exchange{active, std::move(head), false};
    } catch (...) {
        // The claim must be released on every failure, or the origin would stay blocked.
        checkIn(active, token.isCancelled() ? std::string("cancelled") : describe(std::current_exception()));
        throw;
    }
}

std::optional<std::string> PersistentHTTP1Transport::drainHop(const std::shared_ptr<Connection>& connection,
                                                              const ResponseHead& head, const CancellationToken& token)
{
    auto framing = Connection::framing(head.status, head);
    const std::string notDrained = "status " + std::to_string(head.status) + " body not drained";
    if (framing.kind == Connection::Framing::Kind::identity && framing.remaining > drainLimitBytes)
        return notDrained;
    int64_t count = 0;
    const auto start = _clock->now();
    for (;;) {
        auto [piece, next] = connection->readBody(framing, [&count] { return Connection::discardedProgress(count); },
                                                  token);
        framing = next;
        if (!piece)
            return Connection::reuseVerdict(head, framing);
        count += static_cast<int64_t>(piece->size());
        if (count > drainLimitBytes)
            return notDrained;
        if (_clock->now() - start > drainTimeLimit)
            return "status " + std::to_string(head.status) + " body too slow to drain";
    }
}

std::shared_ptr<PersistentHTTP1Transport::Body> PersistentHTTP1Transport::request(
    const std::string& url, const HttpHeaders& headers, int64_t limit, const std::string& role,
    const std::optional<SourceNetworkDiagnostics::Context>& context, const CancellationToken& token)
{
    auto trace = std::make_shared<Trace>(SourceNetworkDiagnostics::Role{role}, context);
    std::string hopURL = url;
    std::optional<int> hopStatus;
    const auto requestedOrigin = Origin::fromURL(url);
    int followed = 0;
    try {
        for (;;) {
            HttpHeaders hopHeaders = headers;
            const auto hopOrigin = Origin::fromURL(hopURL);
            if (!requestedOrigin || !hopOrigin || !(*requestedOrigin == *hopOrigin)) {
                for (const auto& name : RedirectCredentialPolicy::credentialHeaderNames())
                    hopHeaders.remove(name);
            }
            Exchange hop = exchange(hopURL, hopHeaders, token);
            const int status = hop.head.status;
            hopStatus = status;
            recordTransportTraceEvent(traceEvent(*trace, "response", url, hopURL, status));
            const auto location = hop.head.header("location");
            const bool redirect = isRedirectStatus(status) && location.has_value();

            UrlResponse response;
            response.url = hopURL;
            response.statusCode = status;
            response.httpVersion = "HTTP/1.1";
            for (const auto& [name, value] : hop.head.headers)
                response.headers.add(name, value);

            if (status >= 200 && status <= 299 && !redirect) {
                auto framing = Connection::framing(status, hop.head);
                if (framing.kind == Connection::Framing::Kind::identity && framing.remaining > limit) {
                    checkIn(hop.connection, "body of " + std::to_string(framing.remaining) + " bytes over the "
                                                + std::to_string(limit) + " byte limit");
                    throw BoundedFetch::Exceeded(limit);
                }
                Body::Parts parts;
                parts.response = std::move(response);
                if (framing.kind == Connection::Framing::Kind::identity)
                    parts.expectedLength = framing.remaining;
                parts.transport = shared_from_this();
                parts.connection = hop.connection;
                parts.head = hop.head;
                parts.limit = limit;
                parts.reused = hop.reused;
                parts.trace = trace;
                parts.originalURL = url;
                parts.framing = framing;
                parts.clock = _clock;
                return std::make_shared<Body>(std::move(parts));
            }

            std::optional<std::string> verdict;
            try {
                verdict = drainHop(hop.connection, hop.head, token);
            } catch (...) {
                checkIn(hop.connection, token.isCancelled() ? std::string("cancelled") : describe(std::current_exception()));
                throw;
            }
            checkIn(hop.connection, verdict);

            if (redirect) {
                if (followed >= maximumRedirects)
                    throw Connection::ConnectionError::tooManyRedirects();
                const auto resolved = resolveUrl(hopURL, *location);
                if (!resolved)
                    throw Connection::ConnectionError::malformed("unresolvable Location: " + *location);
                hopURL = *resolved;
                recordTransportTraceEvent(traceEvent(*trace, "redirect", url, hopURL, status));
                ++followed;
                hopStatus.reset();
                continue;
            }
            recordTransportTraceEvent(traceEvent(*trace, "completed", url, hopURL, status));
            return std::make_shared<Body>(std::move(response));
        }
    } catch (...) {
        const auto error = std::current_exception();
        bool exceeded = false;
        try {
            std::rethrow_exception(error);
        } catch (const BoundedFetch::Exceeded&) {
            exceeded = true;
        } catch (...) {
        }
        Event event = traceEvent(*trace, exceeded ? "body_limit_exceeded" : "completed", url, hopURL, hopStatus);
        event.urlErrorCode = SourceNetworkDiagnostics::urlErrorCode(error);
        recordTransportTraceEvent(event);
        throw;
    }
}

} // namespace nimbra
