#include "http1/persistent_http1_transport.h"

#include "diagnostics/engine_log.h"
#include "platform/blocking_pool.h"

#include <cstdio>

namespace nimbra {

void recordTransportTraceEvent(const SourceNetworkDiagnostics::Event& event)
{
    SourceNetworkDiagnostics::record(event);
}

PersistentHTTP1Transport::Body::Body(Parts parts)
    : response(std::move(parts.response)), expectedLength(parts.expectedLength), limit(parts.limit),
      reused(parts.reused), _transport(std::move(parts.transport)), _connection(std::move(parts.connection)),
      _head(std::move(parts.head)), _trace(std::move(parts.trace)), _originalURL(std::move(parts.originalURL)),
      _clock(parts.clock ? std::move(parts.clock) : EngineClock::shared()), _started(_clock->now()),
      _framing(std::move(parts.framing))
{
}

PersistentHTTP1Transport::Body::Body(UrlResponse response_)
    : response(std::move(response_)), expectedLength(0), limit(0), reused(false), _clock(EngineClock::shared()),
      _started(_clock->now()), _framing(Framing::empty()), _released(true)
{
}

PersistentHTTP1Transport::Body::~Body()
{
    finish(std::string("body dropped mid-read"), false, "abandoned", nullptr);
}

double PersistentHTTP1Transport::Body::secondsSinceStart() const
{
    return std::chrono::duration<double>(_clock->now() - _started).count();
}

std::string PersistentHTTP1Transport::Body::progressTextLocked() const
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", secondsSinceStart());
    return std::to_string(_received) + "/" + (expectedLength ? std::to_string(*expectedLength) : std::string("?"))
           + " bytes in " + seconds + " s";
}

std::string PersistentHTTP1Transport::Body::progressText() const
{
    std::lock_guard lock(_lock);
    return progressTextLocked();
}

int64_t PersistentHTTP1Transport::Body::received() const
{
    std::lock_guard lock(_lock);
    return _received;
}

bool PersistentHTTP1Transport::Body::isReleased() const
{
    std::lock_guard lock(_lock);
    return _released;
}

std::optional<PersistentHTTP1Transport::Bytes> PersistentHTTP1Transport::Body::read(const CancellationToken& token)
{
    if (!_connection)
        return std::nullopt;
    if (token.isCancelled()) {
        abandon();
        throw CancellationError();
    }
    Framing framing;
    {
        std::lock_guard lock(_lock);
        if (_released || _abandoned) {
            if (_abandoned)
                throw CancellationError();
            return std::nullopt;
        }
        _reading = true;
        framing = _framing;
    }
    std::pair<std::optional<Bytes>, Framing> result;
    try {
        std::weak_ptr<Body> weak = weak_from_this();
        auto registration = token.onCancel([weak] {
            if (auto self = weak.lock())
                self->abandon();
        });
        result = _connection->readBody(framing, [this] { return progressText(); }, token);
    } catch (...) {
        const auto error = std::current_exception();
        bool abandoned;
        bool drainAfterCancel = false;
        {
            std::lock_guard lock(_lock);
            _reading = false;
            abandoned = _abandoned;
            // A read ended by the caller's cancellation leaves the stream intact, so an abandon
            // that chose to drain can still drain it.
            drainAfterCancel = abandoned && _drainPending && token.isCancelled() && !_connection->isRetired();
            _drainPending = false;
        }
        if (drainAfterCancel) {
            startDrain();
            throw CancellationError();
        }
        const std::string description = SourceNetworkDiagnostics::describeError(error);
        finish(abandoned ? "drain failed: " + description : description, false, "completed", error);
        if (abandoned)
            throw CancellationError();
        throw;
    }

    ReadOutcome outcome;
    {
        std::lock_guard lock(_lock);
        _reading = false;
        _drainPending = false;
        _framing = result.second;
        if (result.first) {
            _received += static_cast<int64_t>(result.first->size());
            outcome = _abandoned ? ReadOutcome::abandoned : _received > limit ? ReadOutcome::overLimit : ReadOutcome::deliver;
        } else {
            outcome = _abandoned ? ReadOutcome::abandoned : ReadOutcome::end;
        }
    }
    switch (outcome) {
    case ReadOutcome::deliver:
        return std::move(result.first);
    case ReadOutcome::end: {
        const auto verdict = PersistentHTTP1Connection::reuseVerdict(_head, result.second);
        std::string line = "[HLSVODIngest] " + _connection->logTag() + " connection " + _connection->label + " request "
                           + std::to_string(_connection->requestCount()) + " status=" + std::to_string(response.statusCode)
                           + " " + progressText() + " " + (reused ? "reused" : "fresh");
        if (verdict)
            line += ", not reusable: " + *verdict;
        EngineLog::log(line, EngineLog::Category::engine, EngineLog::Level::verbose);
        finish(verdict, false, "completed", nullptr);
        return std::nullopt;
    }
    case ReadOutcome::overLimit:
        finish("body over the " + std::to_string(limit) + " byte limit", false, "body_limit_exceeded", nullptr);
        throw BoundedFetch::Exceeded(limit);
    case ReadOutcome::abandoned:
        if (result.first)
            startDrain();
        else
            finish(PersistentHTTP1Connection::reuseVerdict(_head, result.second), true, "completed", nullptr);
        throw CancellationError();
    }
    return std::nullopt;
}

void PersistentHTTP1Transport::Body::abandon()
{
    if (!_connection)
        return;
    bool drain = false;
    bool reading = false;
    {
        std::lock_guard lock(_lock);
        if (_released || _abandoned)
            return;
        _abandoned = true;
        switch (_framing.kind) {
        case Framing::Kind::chunked:
        case Framing::Kind::empty:
            drain = true;
            break;
        case Framing::Kind::untilClose:
            drain = false;
            break;
        case Framing::Kind::identity: {
            const int64_t remaining = _framing.remaining;
            const double elapsed = secondsSinceStart();
            if (remaining > drainByteBudget)
                drain = false;
            else if (remaining <= 0 || _received <= 0 || elapsed < rateTrustedAfterSeconds)
                drain = true;
            else
                drain = static_cast<double>(remaining) / (static_cast<double>(_received) / elapsed)
                        <= drainIfRestWithinSeconds;
            break;
        }
        }
        reading = _reading;
        if (drain && reading)
            _drainPending = true;
    }
    if (!drain) {
        finish("abandoned mid-body, " + progressText(), false, "completed", nullptr);
        return;
    }
    EngineLog::log("[HLSVODIngest] " + _connection->logTag() + " connection " + _connection->label
                   + " draining abandoned body, " + progressText());
    startDrainWatchdog();
    if (!reading)
        startDrain();
}

void PersistentHTTP1Transport::Body::startDrain()
{
    auto self = shared_from_this();
    BlockingPool::shared()->post([self] { self->drain(); });
}

void PersistentHTTP1Transport::Body::startDrainWatchdog()
{
    std::weak_ptr<Body> weak = weak_from_this();
    auto timer = _clock->after(drainTimeBudget, BlockingPool::shared(), [weak] {
        if (auto self = weak.lock())
            self->finish("drain not done within 3 s, " + self->progressText(), false, "completed", nullptr);
    });
    std::lock_guard lock(_lock);
    _watchdog = std::move(timer);
}

void PersistentHTTP1Transport::Body::drain()
{
    if (!_connection)
        return;
    int64_t drained = 0;
    for (;;) {
        Framing framing;
        {
            std::lock_guard lock(_lock);
            if (_released)
                return;
            framing = _framing;
        }
        std::pair<std::optional<Bytes>, Framing> result;
        try {
            result = _connection->readBody(framing, [this] { return progressText(); }, CancellationToken());
        } catch (...) {
            const auto error = std::current_exception();
            finish("drain failed: " + SourceNetworkDiagnostics::describeError(error), false, "completed", error);
            return;
        }
        {
            std::lock_guard lock(_lock);
            _framing = result.second;
        }
        if (result.first) {
            drained += static_cast<int64_t>(result.first->size());
            if (drained > drainByteBudget) {
                finish(std::string("drain over 2097152 bytes"), false, "completed", nullptr);
                return;
            }
            continue;
        }
        finish(PersistentHTTP1Connection::reuseVerdict(_head, result.second), true, "completed", nullptr);
        return;
    }
}

void PersistentHTTP1Transport::Body::finish(const std::optional<std::string>& reason, bool drained,
                                            const std::string& phase, const std::exception_ptr& error)
{
    if (!_connection)
        return;
    int64_t received;
    bool abandoned;
    TimerHandle watchdog;
    {
        std::lock_guard lock(_lock);
        if (_released)
            return;
        _released = true;
        received = _received;
        abandoned = _abandoned;
        watchdog = std::move(_watchdog);
    }
    watchdog.cancel();
    if (!reason && drained)
        EngineLog::log("[HLSVODIngest] " + _connection->logTag() + " connection " + _connection->label
                       + " drained, kept for the next request");
    if (_transport)
        _transport->checkIn(_connection, reason);
    else
        _connection->close(reason.value_or("transport gone"));
    if (_trace && _originalURL) {
        SourceNetworkDiagnostics::Event event;
        event.requestID = _trace->id;
        event.role = _trace->role;
        event.phase = SourceNetworkDiagnostics::Phase{abandoned ? std::string("abandoned") : phase};
        event.originalURL = _originalURL;
        event.url = response.url;
        event.status = response.statusCode;
        event.urlErrorCode = SourceNetworkDiagnostics::urlErrorCode(error);
        event.bytes = received;
        const double ms = (SourceNetworkDiagnostics::uptimeSeconds() - _trace->start) * 1000.0;
        event.elapsedMilliseconds = ms > 0 ? static_cast<int64_t>(ms) : 0;
        event.context = _trace->context;
        recordTransportTraceEvent(event);
    }
}

} // namespace nimbra
