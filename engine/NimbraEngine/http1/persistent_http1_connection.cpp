#include "http1/persistent_http1_connection.h"

#include "diagnostics/engine_log.h"
#include "platform/url_types.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace nimbra {

namespace {
std::string formatG(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::chrono::nanoseconds secondsToDuration(double seconds)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

// Throws a failed stream read or write: a cancellation as the platform's cancellation error,
// anything else as the URL error it is.
[[noreturn]] void throwStreamError(const UrlError& error)
{
    if (error.isCancellation())
        throw CancellationError();
    throw error;
}

} // namespace

std::string PersistentHTTP1Origin::description() const
{
    return std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port);
}

std::optional<PersistentHTTP1Origin> PersistentHTTP1Origin::fromURL(const std::string& url)
{
    auto parts = UrlParts::parse(url);
    if (!parts || parts->host.empty())
        return std::nullopt;
    const std::string scheme = toLower(parts->scheme);
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    PersistentHTTP1Origin origin;
    origin.secure = scheme == "https";
    origin.host = toLower(parts->host);
    origin.port = parts->port >= 0 ? parts->port : (origin.secure ? 443 : 80);
    return origin;
}

PersistentHTTP1Connection::ConnectionError::ConnectionError(Case errorCase, std::string detail, double seconds,
                                                            std::string progress)
    : _case(errorCase), _detail(std::move(detail))
{
    switch (errorCase) {
    case Case::malformed:
        _description = "malformed HTTP response: " + _detail;
        break;
    case Case::unsupportedURL:
        _description = "unsupported URL for a persistent connection: " + _detail;
        break;
    case Case::stalled:
        _detail = progress;
        _description = "body stalled, no bytes for " + formatG(seconds) + " s after " + progress;
        break;
    case Case::tooManyRedirects:
        _description = "too many redirects";
        break;
    case Case::staleKeepAlive:
        _description = "keep-alive connection closed by the origin";
        break;
    case Case::headDeadlineExceeded:
        _description = "no response head within 45 s";
        break;
    }
}

PersistentHTTP1Connection::ConnectionError PersistentHTTP1Connection::ConnectionError::malformed(std::string text)
{
    return ConnectionError(Case::malformed, std::move(text));
}

PersistentHTTP1Connection::ConnectionError PersistentHTTP1Connection::ConnectionError::unsupportedURL(std::string url)
{
    return ConnectionError(Case::unsupportedURL, std::move(url));
}

PersistentHTTP1Connection::ConnectionError PersistentHTTP1Connection::ConnectionError::stalled(double seconds,
                                                                                               std::string progress)
{
    return ConnectionError(Case::stalled, {}, seconds, std::move(progress));
}

PersistentHTTP1Connection::PersistentHTTP1Connection(Origin origin_, std::string label_, double readTimeout_,
                                                     std::shared_ptr<EngineClock> clock, std::string logTag)
    : origin(std::move(origin_)), label(std::move(label_)), readTimeout(readTimeout_),
      _clock(clock ? std::move(clock) : EngineClock::shared()), _logTag(std::move(logTag))
{
}

PersistentHTTP1Connection::~PersistentHTTP1Connection()
{
    std::shared_ptr<StreamConnection> task;
    {
        std::lock_guard lock(_stateLock);
        task = std::move(_task);
    }
    if (task)
        task->cancel();
}

int PersistentHTTP1Connection::requestCount() const
{
    std::lock_guard lock(_stateLock);
    return _requestCount;
}

EngineClock::TimePoint PersistentHTTP1Connection::lastUsed() const
{
    std::lock_guard lock(_stateLock);
    return _lastUsed;
}

bool PersistentHTTP1Connection::isRetired() const
{
    std::lock_guard lock(_stateLock);
    return _retired;
}

void PersistentHTTP1Connection::noteRequestStart()
{
    std::lock_guard lock(_stateLock);
    ++_requestCount;
    _lastUsed = _clock->now();
}

std::shared_ptr<StreamConnection> PersistentHTTP1Connection::openStream(const CancellationToken& token)
{
    {
        std::lock_guard lock(_stateLock);
        if (_retired)
            throw CancellationError();
        if (_task)
            return _task;
    }
    StreamConnection::Options options;
    options.secure = origin.secure;
    options.connectTimeout = secondsToDuration(readTimeout);
    options.clock = _clock;
    UrlError error;
    std::unique_ptr<StreamConnection> opened = StreamConnection::open(origin.host, origin.port, options, token, &error);
    if (!opened)
        throwStreamError(error);
    std::shared_ptr<StreamConnection> stream(std::move(opened));
    {
        std::lock_guard lock(_stateLock);
        if (_retired) {
            stream->cancel();
            throw CancellationError();
        }
        _task = stream;
        _opened = true;
    }
    EngineLog::log("[HLSVODIngest] " + _logTag + " connection " + label + " open " + origin.description()
                   + " protocol=http/1.1");
    return stream;
}

PersistentHTTP1Connection::Receive PersistentHTTP1Connection::receive(std::size_t maxLength,
                                                                      std::chrono::nanoseconds timeout,
                                                                      const CancellationToken& token)
{
    std::shared_ptr<StreamConnection> stream;
    {
        std::lock_guard lock(_stateLock);
        if (_retired || !_task)
            throw CancellationError();
        stream = _task;
    }
    auto result = stream->read(std::max<std::size_t>(1, maxLength), timeout, token);
    if (result.error)
        throwStreamError(*result.error);
    return Receive{std::move(result.data), result.atEnd};
}

HeldSourceConnection::ResponseHead PersistentHTTP1Connection::sendRequest(
    const std::string& url, const HttpHeaders& headers, const std::shared_ptr<StreamConnection>& stream, bool reused,
    EngineClock::TimePoint deadline, const CancellationToken& token)
{
    const std::string head = HeldSourceConnection::requestHead(url, origin.host, origin.port, origin.secure,
                                                                std::nullopt, headers, std::nullopt);
    if (auto error = stream->write(reinterpret_cast<const uint8_t*>(head.data()), head.size(), writeTimeout, token)) {
        if (reused && !token.isCancelled())
            throw ConnectionError::staleKeepAlive();
        throwStreamError(*error);
    }
    try {
        Bytes buffer;
        {
            std::lock_guard lock(_stateLock);
            buffer.swap(_pending);
        }
        static constexpr uint8_t terminator[4] = {'\r', '\n', '\r', '\n'};
        for (;;) {
            auto found = std::search(buffer.begin(), buffer.end(), std::begin(terminator), std::end(terminator));
            if (found != buffer.end()) {
                {
                    std::lock_guard lock(_stateLock);
                    _pending.assign(found + 4, buffer.end());
                }
                const std::string_view headBytes(reinterpret_cast<const char*>(buffer.data()),
                                                 static_cast<std::size_t>(found - buffer.begin()));
                return HeldSourceConnection::parseResponseHead(headBytes);
            }
            token.throwIfCancelled();
            const auto left = deadline - _clock->now();
            if (left <= std::chrono::nanoseconds::zero())
                throw ConnectionError::headDeadlineExceeded();
            const auto readLimit = secondsToDuration(readTimeout);
            const auto timeout = std::min<std::chrono::nanoseconds>(left, readLimit);
            Receive received;
            try {
                received = receive(headReadBytes, timeout, token);
            } catch (const UrlError& error) {
                if (error.code == UrlErrorCode::timedOut && readLimit > left)
                    throw ConnectionError::headDeadlineExceeded();
                throw;
            }
            if (received.bytes.empty() && received.ended) {
                if (reused && buffer.empty())
                    throw ConnectionError::staleKeepAlive();
                throw ConnectionError::malformed("connection closed before a response head");
            }
            buffer.insert(buffer.end(), received.bytes.begin(), received.bytes.end());
            if (buffer.size() > headLimitBytes)
                throw ConnectionError::malformed("no head terminator in 131072 bytes");
        }
    } catch (const ConnectionError&) {
        throw;
    } catch (...) {
        if (reused && !token.isCancelled())
            throw ConnectionError::staleKeepAlive();
        throw;
    }
}

HeldSourceConnection::ResponseHead PersistentHTTP1Connection::roundTrip(const std::string& url,
                                                                        const HttpHeaders& headers,
                                                                        const CancellationToken& token)
{
    auto stream = openStream(token);
    noteRequestStart();
    const auto deadline = _clock->now() + std::chrono::duration_cast<std::chrono::nanoseconds>(headDeadline);
    std::weak_ptr<PersistentHTTP1Connection> weak = weak_from_this();
    auto registration = token.onCancel([weak] {
        if (auto self = weak.lock())
            self->close("cancelled");
    });
    return sendRequest(url, headers, stream, requestCount() >= 2, deadline, token);
}

std::optional<PersistentHTTP1Connection::Bytes> PersistentHTTP1Connection::read(std::size_t maxLength,
                                                                               const Progress& progress,
                                                                               const CancellationToken& token)
{
    {
        std::lock_guard lock(_stateLock);
        if (!_pending.empty()) {
            const std::size_t n = std::min(maxLength, _pending.size());
            Bytes piece(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(n));
            _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(n));
            if (!piece.empty())
                return piece;
        }
    }
    Receive received;
    try {
        received = receive(std::max<std::size_t>(1, maxLength), secondsToDuration(readTimeout), token);
    } catch (const UrlError& error) {
        if (error.code == UrlErrorCode::timedOut)
            throw ConnectionError::stalled(readTimeout, progress ? progress() : std::string());
        throw;
    }
    if (received.bytes.empty() && received.ended)
        return std::nullopt;
    return std::move(received.bytes);
}

std::pair<std::optional<PersistentHTTP1Connection::Bytes>, PersistentHTTP1Connection::Framing>
PersistentHTTP1Connection::readBody(Framing framing, const Progress& progress, const CancellationToken& token)
{
    {
        std::lock_guard lock(_stateLock);
        if (_retired || !_task)
            throw CancellationError();
    }
    switch (framing.kind) {
    case Framing::Kind::identity: {
        if (framing.remaining <= 0)
            return {std::nullopt, framing};
        const auto want = static_cast<std::size_t>(std::min<int64_t>(framing.remaining, bodyPieceBytes));
        auto piece = read(want, progress, token);
        if (!piece)
            throw ConnectionError::malformed("connection closed " + std::to_string(framing.remaining)
                                             + " bytes before the end of the body");
        framing.remaining -= static_cast<int64_t>(piece->size());
        return {std::move(piece), framing};
    }
    case Framing::Kind::chunked: {
        for (;;) {
            if (auto decoded = framing.decoder->next(bodyPieceBytes))
                return {std::move(decoded), framing};
            if (framing.decoder->isDone())
                return {std::nullopt, framing};
            auto bytes = read(bodyPieceBytes, progress, token);
            if (!bytes)
                throw ConnectionError::malformed("connection closed inside a chunked body");
            framing.decoder->buffer.insert(framing.decoder->buffer.end(), bytes->begin(), bytes->end());
        }
    }
    case Framing::Kind::untilClose:
        return {read(bodyPieceBytes, progress, token), framing};
    case Framing::Kind::empty:
        break;
    }
    return {std::nullopt, framing};
}

bool PersistentHTTP1Connection::isTimeout(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const UrlError& e) {
        return e.code == UrlErrorCode::timedOut;
    } catch (const std::system_error& e) {
        return e.code() == std::errc::timed_out;
    } catch (...) {
    }
    return false;
}

std::string PersistentHTTP1Connection::discardedProgress(int64_t count)
{
    return std::to_string(count) + " discarded bytes";
}

void PersistentHTTP1Connection::close(const std::string& reason)
{
    std::shared_ptr<StreamConnection> task;
    int count = 0;
    bool opened = false;
    {
        std::lock_guard lock(_stateLock);
        if (_retired)
            return;
        _retired = true;
        task = std::move(_task);
        count = _requestCount;
        opened = _opened;
        _pending.clear();
    }
    if (task)
        task->cancel(); // wakes a blocked read or write; the socket closes with the last holder
    if (opened)
        EngineLog::log("[HLSVODIngest] " + _logTag + " connection " + label + " " + origin.description()
                       + " closed after " + std::to_string(count) + " request(s) reason=" + reason);
}

} // namespace nimbra
