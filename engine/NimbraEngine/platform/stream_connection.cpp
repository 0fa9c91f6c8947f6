#include "platform/stream_connection.h"

#include "platform/tls_client_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

namespace nimbra {

namespace {
// OpenSSL writes to the socket with write(), which raises SIGPIPE when the peer has gone.
// The engine must not change the process's signal handling, so the signal is blocked on
// this thread around TLS calls and a pending one is consumed before unblocking.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        _wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &_previous);
    }
    ~SigpipeGuard()
    {
        if (!_wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t _previous;
    bool _wasPending = false;
};

std::string addressText(const sockaddr* address)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, buffer, sizeof buffer);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, buffer, sizeof buffer);
    return buffer;
}

int portOf(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return 0;
}

bool isIpLiteral(const std::string& host)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}
} // namespace

StreamConnection::Wake::Wake() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

StreamConnection::Wake::~Wake()
{
    if (fd >= 0)
        ::close(fd);
}

void StreamConnection::Wake::signal()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

void StreamConnection::Wake::drain()
{
    std::uint64_t drained = 0;
    [[maybe_unused]] auto got = ::read(fd, &drained, sizeof drained);
}

StreamConnection::StreamConnection(std::string host, int port, Options options)
    : _host(std::move(host)), _port(port), _options(std::move(options))
{
    if (!_options.clock)
        _options.clock = EngineClock::shared();
    if (!_options.challengeHandler)
        _options.challengeHandler = &EngineTLS::answerChallenge;
    _wake = std::make_shared<Wake>();
}

StreamConnection::~StreamConnection()
{
    if (_ssl)
        SSL_free(_ssl);
    if (_context)
        SSL_CTX_free(_context);
    if (_fd >= 0)
        ::close(_fd);
}

UrlError StreamConnection::failure(UrlErrorCode code, const std::string& detail) const
{
    UrlError error;
    error.code = code;
    error.failingUrl = std::string(_options.secure ? "https://" : "http://") + _host + ":" + std::to_string(_port);
    error.message = describeUrlErrorCode(code);
    if (!detail.empty())
        error.message += " (" + detail + ")";
    return error;
}

void StreamConnection::cancel()
{
    _cancelled.store(true);
    _wake->signal();
}

StreamConnection::WaitResult StreamConnection::waitFor(short events, std::chrono::nanoseconds timeout,
                                                       const CancellationToken& token)
{
    if (_cancelled.load() || token.isCancelled())
        return WaitResult::cancelled;
    const std::uint64_t generation = ++_waitGeneration;
    TimerHandle timer;
    if (timeout > std::chrono::nanoseconds::zero()) {
        timer = _options.clock->scheduleAfter(timeout, [wake = _wake, generation] {
            wake->timedOutGeneration.store(generation);
            wake->signal();
        });
    }
    auto registration = token.onCancel([wake = _wake] { wake->signal(); });
    WaitResult result = WaitResult::ready;
    for (;;) {
        pollfd fds[2] = {{_fd, events, 0}, {_wake->fd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (fds[1].revents & POLLIN)
            _wake->drain();
        if (_cancelled.load() || token.isCancelled()) {
            result = WaitResult::cancelled;
            break;
        }
        if (_wake->timedOutGeneration.load() == generation) {
            result = WaitResult::timedOut;
            break;
        }
        if (fds[0].revents)
            break;
    }
    registration.reset();
    timer.cancel();
    return result;
}

std::unique_ptr<StreamConnection> StreamConnection::open(const std::string& host, int port, const Options& options,
                                                         const CancellationToken& token, UrlError* error)
{
    std::unique_ptr<StreamConnection> connection(new StreamConnection(host, port, options));
    UrlError local;
    UrlError* out = error ? error : &local;
    if (!connection->connectSocket(out, token))
        return nullptr;
    if (options.secure && !connection->handshake(out, token))
        return nullptr;
    return connection;
}

bool StreamConnection::connectSocket(UrlError* error, const CancellationToken& token)
{
    std::string host = _host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(_port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &results) != 0 || !results) {
        *error = failure(UrlErrorCode::cannotFindHost, host);
        return false;
    }
    const auto deadline = _options.clock->now() + _options.connectTimeout;
    UrlErrorCode lastCode = UrlErrorCode::cannotConnectToHost;
    std::string lastDetail;
    for (addrinfo* candidate = results; candidate; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate->ai_protocol);
        if (fd < 0)
            continue;
        if (_fd >= 0)
            ::close(_fd);
        _fd = fd;
        int rc = ::connect(fd, candidate->ai_addr, candidate->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            const auto remaining = deadline - _options.clock->now();
            const WaitResult waited = waitFor(POLLOUT, remaining > std::chrono::nanoseconds::zero() ? remaining : std::chrono::nanoseconds(1), token);
            if (waited == WaitResult::cancelled) {
                freeaddrinfo(results);
                *error = failure(UrlErrorCode::cancelled, {});
                return false;
            }
            if (waited == WaitResult::timedOut) {
                lastCode = UrlErrorCode::timedOut;
                lastDetail = "connect";
                continue;
            }
            int socketError = 0;
            socklen_t length = sizeof socketError;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
            rc = socketError == 0 ? 0 : -1;
            errno = socketError;
        }
        if (rc == 0) {
            _remoteAddress = addressText(candidate->ai_addr);
            _remotePort = portOf(candidate->ai_addr);
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            freeaddrinfo(results);
            return true;
        }
        lastCode = UrlErrorCode::cannotConnectToHost;
        lastDetail = std::strerror(errno);
    }
    freeaddrinfo(results);
    *error = failure(lastCode, lastDetail);
    return false;
}

bool StreamConnection::handshake(UrlError* error, const CancellationToken& token)
{
    _context = SSL_CTX_new(TLS_client_method());
    if (!_context) {
        *error = failure(UrlErrorCode::secureConnectionFailed, "no TLS context");
        return false;
    }
    SSL_CTX_set_default_verify_paths(_context);
    _tls = std::make_shared<TlsConnectionState>();
    std::string host = _host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    _tls->host = host;
    _tls->port = _port;
    _tls->challengeHandler = _options.challengeHandler;
    if (!configureTlsClientContext(_context, _tls)) {
        *error = failure(UrlErrorCode::secureConnectionFailed, "TLS set-up");
        return false;
    }
    _ssl = SSL_new(_context);
    SSL_set_fd(_ssl, _fd);
    if (!isIpLiteral(host))
        SSL_set_tlsext_host_name(_ssl, host.c_str());
    const auto deadline = _options.clock->now() + _options.connectTimeout;
    for (;;) {
        ERR_clear_error();
        int rc;
        {
            SigpipeGuard guard;
            rc = SSL_connect(_ssl);
        }
        if (rc == 1)
            return true;
        const int reason = SSL_get_error(_ssl, rc);
        short events = 0;
        if (reason == SSL_ERROR_WANT_READ)
            events = POLLIN;
        else if (reason == SSL_ERROR_WANT_WRITE)
            events = POLLOUT;
        if (!events) {
            *error = failure(classifyTlsFailure(*_tls).value_or(UrlErrorCode::secureConnectionFailed), "handshake");
            return false;
        }
        const auto remaining = deadline - _options.clock->now();
        const WaitResult waited = waitFor(events, remaining > std::chrono::nanoseconds::zero() ? remaining : std::chrono::nanoseconds(1), token);
        if (waited == WaitResult::cancelled) {
            *error = failure(UrlErrorCode::cancelled, {});
            return false;
        }
        if (waited == WaitResult::timedOut) {
            *error = failure(UrlErrorCode::timedOut, "TLS handshake");
            return false;
        }
    }
}

StreamConnection::ReadResult StreamConnection::read(std::size_t maximum, std::chrono::nanoseconds timeout,
                                                    const CancellationToken& token)
{
    ReadResult result;
    if (maximum == 0)
        return result;
    // The socket is read into the connection's own scratch storage (never cleared), and what
    // arrived is handed out in a buffer of exactly its size.
    if (_scratchSize < maximum) {
        _scratch.reset(new std::uint8_t[maximum]);
        _scratchSize = maximum;
    }
    std::uint8_t* const scratch = _scratch.get();
    auto take = [&](std::size_t count) { result.data.assign(scratch, scratch + count); };
    if (_deferredErrno != 0) {
        const int code = std::exchange(_deferredErrno, 0);
        result.error = failure(UrlErrorCode::networkConnectionLost, std::strerror(code));
        return result;
    }
    for (;;) {
        if (_cancelled.load() || token.isCancelled()) {
            result.error = failure(UrlErrorCode::cancelled, {});
            return result;
        }
        short events = POLLIN;
        if (_ssl) {
            ERR_clear_error();
            std::size_t got = 0;
            int rc;
            {
                SigpipeGuard guard;
                rc = SSL_read_ex(_ssl, scratch, maximum, &got);
                // Records already decrypted join this read.
                while (rc == 1 && got < maximum && SSL_pending(_ssl) > 0) {
                    std::size_t more = 0;
                    if (SSL_read_ex(_ssl, scratch + got, maximum - got, &more) != 1)
                        break;
                    got += more;
                }
            }
            if (rc == 1) {
                take(got);
                return result;
            }
            const int reason = SSL_get_error(_ssl, rc);
            if (reason == SSL_ERROR_ZERO_RETURN) {
                result.atEnd = true;
                return result;
            }
            if (reason == SSL_ERROR_WANT_WRITE) {
                events = POLLOUT;
            } else if (reason != SSL_ERROR_WANT_READ) {
                const auto code = classifyTlsFailure(*_tls);
                if (!code && reason == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
                    result.atEnd = true; // closed without close_notify
                    return result;
                }
                result.error = failure(code.value_or(UrlErrorCode::networkConnectionLost), "read");
                return result;
            }
        } else {
            const ssize_t got = ::recv(_fd, scratch, maximum, 0);
            if (got > 0) {
                // What else is already queued joins this read; a failure found on the way is
                // reported by the next read.
                std::size_t total = static_cast<std::size_t>(got);
                while (total < maximum) {
                    const ssize_t more = ::recv(_fd, scratch + total, maximum - total, MSG_DONTWAIT);
                    if (more > 0) {
                        total += static_cast<std::size_t>(more);
                        continue;
                    }
                    if (more < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        _deferredErrno = errno;
                    break;
                }
                take(total);
                return result;
            }
            if (got == 0) {
                result.atEnd = true;
                return result;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                result.error = failure(UrlErrorCode::networkConnectionLost, std::strerror(errno));
                return result;
            }
        }
        const WaitResult waited = waitFor(events, timeout, token);
        if (waited == WaitResult::cancelled) {
            result.error = failure(UrlErrorCode::cancelled, {});
            return result;
        }
        if (waited == WaitResult::timedOut) {
            result.error = failure(UrlErrorCode::timedOut, "read");
            return result;
        }
    }
}

std::optional<UrlError> StreamConnection::write(const std::uint8_t* data, std::size_t length,
                                                std::chrono::nanoseconds timeout, const CancellationToken& token)
{
    std::size_t sent = 0;
    while (sent < length) {
        if (_cancelled.load() || token.isCancelled())
            return failure(UrlErrorCode::cancelled, {});
        short events = POLLOUT;
        if (_ssl) {
            ERR_clear_error();
            std::size_t wrote = 0;
            int rc;
            {
                SigpipeGuard guard;
                rc = SSL_write_ex(_ssl, data + sent, length - sent, &wrote);
            }
            if (rc == 1) {
                sent += wrote;
                continue;
            }
            const int reason = SSL_get_error(_ssl, rc);
            if (reason == SSL_ERROR_WANT_READ)
                events = POLLIN;
            else if (reason != SSL_ERROR_WANT_WRITE)
                return failure(classifyTlsFailure(*_tls).value_or(UrlErrorCode::networkConnectionLost), "write");
        } else {
            const ssize_t wrote = ::send(_fd, data + sent, length - sent, MSG_NOSIGNAL);
            if (wrote > 0) {
                sent += static_cast<std::size_t>(wrote);
                continue;
            }
            if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return failure(UrlErrorCode::networkConnectionLost, std::strerror(errno));
        }
        const WaitResult waited = waitFor(events, timeout, token);
        if (waited == WaitResult::cancelled)
            return failure(UrlErrorCode::cancelled, {});
        if (waited == WaitResult::timedOut)
            return failure(UrlErrorCode::timedOut, "write");
    }
    return std::nullopt;
}

void StreamConnection::closeWrite()
{
    if (_ssl) {
        SigpipeGuard guard;
        SSL_shutdown(_ssl);
    }
    if (_fd >= 0)
        ::shutdown(_fd, SHUT_WR);
}

void StreamConnection::closeRead()
{
    if (_fd >= 0)
        ::shutdown(_fd, SHUT_RD);
}

} // namespace nimbra
