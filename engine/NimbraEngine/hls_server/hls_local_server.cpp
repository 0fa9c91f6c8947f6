#include "hls_server/hls_local_server.h"

#include "hls_server/hls_connection.h"
#include "hls_server/hls_origin_relay.h"

#include "diagnostics/engine_log.h"
#include "platform/blocking_pool.h"
#include "platform/engine_clock.h"
#include "platform/url_types.h"

#include <asio.hpp>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace nimbra {

namespace {

void logServer(const std::string& line, EngineLog::Level level = EngineLog::Level::info)
{
    EngineLog::log(line, EngineLog::Category::hlsServer, level);
}

std::string errorText(HLSLocalServerError::Kind kind, int value)
{
    const char* call = "socket()";
    switch (kind) {
    case HLSLocalServerError::Kind::socketCreate: call = "socket()"; break;
    case HLSLocalServerError::Kind::bind: call = "bind()"; break;
    case HLSLocalServerError::Kind::listen: call = "listen()"; break;
    case HLSLocalServerError::Kind::getsockname: call = "getsockname()"; break;
    }
    return std::string("HLSLocalServer: ") + call + " failed (errno=" + std::to_string(value) + ")";
}

std::string suppressedSuffix(int held, const char* what)
{
    return held > 0 ? " (" + std::to_string(held) + what : std::string();
}

} // namespace

HLSNetworkThread& HLSNetworkThread::shared()
{
    // Lives for the whole process: sockets of servers released late still have a context. Its
    // thread stops at exit before the static objects made earlier go (asio's error categories
    // among them): a handler still running then would read destroyed objects.
    static auto* network = new HLSNetworkThread();
    static const struct StopAtExit {
        ~StopAtExit()
        {
            network->context.stop();
            if (network->thread.joinable() && network->thread.get_id() != std::this_thread::get_id())
                network->thread.join();
        }
    } stopAtExit;
    return *network;
}

HLSNetworkThread::HLSNetworkThread() : guard(context.get_executor())
{
    thread = std::thread([this] {
        setCurrentThreadName("nimbra.hls.net");
        for (;;) {
            try {
                context.run();
                return;
            } catch (...) {
                // A handler must never end the thread that every server reads on.
            }
        }
    });
}

struct HLSLocalServer::Listener {
    explicit Listener(asio::io_context& context) : acceptor(context) {}
    asio::ip::tcp::acceptor acceptor;
};

HLSLocalServerError::HLSLocalServerError(Kind kind, int errnoValue)
    : std::runtime_error(errorText(kind, errnoValue)), _kind(kind), _errno(errnoValue)
{
}

std::shared_ptr<HLSLocalServer> HLSLocalServer::create(Configuration configuration)
{
    return std::shared_ptr<HLSLocalServer>(new HLSLocalServer(std::move(configuration)));
}

HLSLocalServer::HLSLocalServer(Configuration configuration)
    : _pathToken(makePathToken()), _configuration(std::move(configuration))
{
    _clock = _configuration.clock ? _configuration.clock : EngineClock::shared();
    _answers = _configuration.answerExecutor ? _configuration.answerExecutor
                                             : std::static_pointer_cast<Executor>(BlockingPool::shared());
}

HLSLocalServer::~HLSLocalServer()
{
    // Nothing to close here: stop() does that; threads find the server gone and end.
    std::lock_guard lock(_stateLock);
    if (_listener) {
        auto listener = std::move(_listener);
        asio::post(HLSNetworkThread::shared().context, [listener] {
            asio::error_code ignored;
            listener->acceptor.close(ignored);
        });
    }
}

std::string HLSLocalServer::makePathToken()
{
    std::string token;
    for (int i = 0; i < 16; ++i) {
        unsigned char byte = 0;
        if (RAND_priv_bytes(&byte, 1) != 1)
            throw std::runtime_error("HLSLocalServer: no secure random bytes");
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        token += hex;
    }
    return token;
}

double HLSLocalServer::nowSeconds() const
{
    return _clock->nowSeconds();
}

void HLSLocalServer::start()
{
    auto& network = HLSNetworkThread::shared();
    auto listener = std::make_shared<Listener>(network.context);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw HLSLocalServerError(HLSLocalServerError::Kind::socketCreate, errno);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only: the platform player runs on this machine and nothing here casts to the LAN.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    auto fail = [fd](HLSLocalServerError::Kind kind) {
        const int saved = errno;
        ::close(fd);
        throw HLSLocalServerError(kind, saved);
    };
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail(HLSLocalServerError::Kind::bind);
    if (::listen(fd, 16) != 0)
        fail(HLSLocalServerError::Kind::listen);
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail(HLSLocalServerError::Kind::getsockname);
    const std::uint16_t port = ntohs(address.sin_port);
    asio::error_code error;
    listener->acceptor.assign(asio::ip::tcp::v4(), fd, error);
    if (error) {
        ::close(fd);
        throw HLSLocalServerError(HLSLocalServerError::Kind::listen, error.value());
    }

    std::uint64_t generation = 0;
    {
        std::lock_guard lock(_stateLock);
        _listener = listener;
        _port = port;
        _shouldStop = false;
        generation = ++_listenGeneration;
        if (!_tokenRegistered)
            _tokenRegistered = EngineLog::registerSecret(_pathToken);
    }
    logServer("[HLSLocalServer] Listening on port " + std::to_string(port));
    std::weak_ptr<HLSLocalServer> weak = weak_from_this();
    asio::post(network.context, [weak, generation] {
        if (auto self = weak.lock())
            self->acceptNext(generation);
    });
}

void HLSLocalServer::stop()
{
    std::shared_ptr<Listener> listener;
    std::uint16_t port = 0;
    std::size_t shutDown = 0;
    bool tokenWasRegistered = false;
    {
        std::lock_guard lock(_stateLock);
        _shouldStop = true;
        listener = std::move(_listener);
        ++_listenGeneration;
        port = _port;
        _port = 0;
        _loggedMasterPlaylist = false;
        _loggedReducedMasterPlaylist = false;
        _loggedMediaPlaylist = false;
        _mediaPlaylistBuildCount = 0;
        for (const auto& connection : _connections)
            ::shutdown(connection->fd, SHUT_RDWR);
        shutDown = _connections.size();
        _connections.clear();
        tokenWasRegistered = _tokenRegistered;
        _tokenRegistered = false;
    }
    if (listener) {
        asio::post(HLSNetworkThread::shared().context, [listener] {
            asio::error_code ignored;
            listener->acceptor.close(ignored);
        });
    }
    logServer("[HLSLocalServer] stop: port " + std::to_string(port) + " released, " + std::to_string(shutDown) +
              " connection(s) shut down");
    if (tokenWasRegistered)
        EngineLog::unregisterSecret(_pathToken);
}

void HLSLocalServer::acceptNext(std::uint64_t generation)
{
    std::shared_ptr<Listener> listener;
    {
        std::lock_guard lock(_stateLock);
        if (_shouldStop || generation != _listenGeneration || !_listener)
            return;
        listener = _listener;
    }
    auto socket = std::make_shared<asio::ip::tcp::socket>(HLSNetworkThread::shared().context);
    std::weak_ptr<HLSLocalServer> weak = weak_from_this();
    listener->acceptor.async_accept(*socket, [weak, listener, socket, generation](const asio::error_code& error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (error) {
            if (error == asio::error::operation_aborted || error == asio::error::bad_descriptor ||
                error == asio::error::invalid_argument)
                return;
            if (error != asio::error::try_again && error != asio::error::connection_aborted &&
                error != asio::error::interrupted) {
                std::optional<int> held;
                {
                    std::lock_guard lock(self->_stateLock);
                    held = self->_acceptFailureLog.pass(self->nowSeconds());
                }
                if (held)
                    logServer("[HLSLocalServer] accept failed errno=" + std::to_string(error.value()) +
                              suppressedSuffix(*held, " more since the last line)") + ", backing off");
                // Back off, so a lasting failure (no descriptors left) does not spin.
                self->_clock->scheduleAfter(std::chrono::milliseconds(100), [weak, generation] {
                    asio::post(HLSNetworkThread::shared().context, [weak, generation] {
                        if (auto server = weak.lock())
                            server->acceptNext(generation);
                    });
                });
                return;
            }
            self->acceptNext(generation);
            return;
        }
        auto connection = std::make_shared<Connection>(std::move(*socket));
        connection->selfForTimer = connection;
        connection->acceptedAt = self->nowSeconds();
        self->admit(std::move(connection));
        self->acceptNext(generation);
    });
}

void HLSLocalServer::admit(std::shared_ptr<Connection> connection)
{
    asio::error_code error;
    const auto remote = connection->socket.remote_endpoint(error);
    if (!error) {
        connection->peer = remote.address().to_string();
        connection->loopback = remote.address().is_v4() && (remote.address().to_v4().to_uint() >> 24) == 127;
    }
    connection->socket.set_option(asio::ip::tcp::no_delay(true), error);
    connection->fd = connection->socket.native_handle();
    bool admitted = false;
    std::optional<int> held;
    {
        std::lock_guard lock(_stateLock);
        if (_liveConnections < kConnectionSlots &&
            (connection->loopback || _liveNonLoopbackConnections < kNonLoopbackConnectionSlots)) {
            admitted = true;
            ++_liveConnections;
            if (!connection->loopback)
                ++_liveNonLoopbackConnections;
            _connections.insert(connection);
        } else {
            held = _refusalLog.pass(nowSeconds());
        }
    }
    if (!admitted) {
        if (held)
            logServer("[HLSLocalServer] refusing fd=" + std::to_string(connection->fd) + " (" +
                      (connection->loopback ? "loopback" : "LAN") + " peer): connection slots full" +
                      suppressedSuffix(*held, " more refused since the last line)"));
        connection->socket.close(error);
        return;
    }
    logServer("[HLSLocalServer] conn opened fd=" + std::to_string(connection->fd), EngineLog::Level::verbose);
    readHead(connection, connection->acceptedAt + _configuration.unauthenticatedHeadDeadline);
}

void HLSLocalServer::report(const std::string& line, bool authenticated)
{
    if (authenticated) {
        logServer(line);
        return;
    }
    std::optional<int> held;
    {
        std::lock_guard lock(_stateLock);
        held = _strangerLog.pass(nowSeconds());
    }
    if (held)
        logServer(line + suppressedSuffix(*held, " more from unauthenticated connections since the last line)"));
}

// Runs on the network thread.
void HLSLocalServer::readHead(const std::shared_ptr<Connection>& connection, double deadline)
{
    bool stopping = false;
    {
        std::lock_guard lock(_stateLock);
        stopping = _shouldStop;
    }
    if (stopping) {
        closeConnection(connection);
        return;
    }
    connection->deadline = deadline;
    // A pipelined request may already be waiting in full.
    const auto end = connection->pending.find("\r\n\r\n");
    if (end != std::string::npos) {
        std::string head = connection->pending.substr(0, end + 4);
        connection->pending.erase(0, end + 4);
        dispatch(connection, std::move(head));
        return;
    }
    if (connection->pending.size() > kMaximumHeadBytes) {
        failHead(connection,
                 "[HLSLocalServer] request too large fd=" + std::to_string(connection->fd) +
                     " bytes=" + std::to_string(connection->pending.size()),
                 false);
        return;
    }
    connection->headStartedEmpty = connection->pending.empty();
    connection->armDeadline(*_clock);
    continueReading(connection);
}

void HLSLocalServer::continueReading(const std::shared_ptr<Connection>& connection)
{
    std::weak_ptr<HLSLocalServer> weak = weak_from_this();
    connection->socket.async_read_some(
        asio::buffer(connection->receiveBuffer), [weak, connection](const asio::error_code& error, std::size_t count) {
            auto self = weak.lock();
            if (!self) {
                asio::error_code ignored;
                connection->socket.close(ignored);
                return;
            }
            const std::string fd = std::to_string(connection->fd);
            if (connection->timedOut) {
                connection->timedOut = false;
                if (connection->pending.empty() && connection->headStartedEmpty)
                    self->failHead(connection, "[HLSLocalServer] recv timeout fd=" + fd, true);
                else
                    self->failHead(connection,
                                   "[HLSLocalServer] request head deadline passed fd=" + fd +
                                       " bytes=" + std::to_string(connection->pending.size()) +
                                       (connection->authenticated ? "" : " (connection never authenticated)"),
                                   true);
                return;
            }
            if (error == asio::error::eof) {
                if (connection->pending.empty())
                    self->closeConnection(connection);
                else
                    self->failHead(connection, "[HLSLocalServer] peer EOF mid-request fd=" + fd, false);
                return;
            }
            if (error) {
                self->failHead(connection,
                               "[HLSLocalServer] recv error fd=" + fd + " errno=" + std::to_string(error.value()),
                               false);
                return;
            }
            if (connection->pending.empty()) {
                // Once a head starts, the whole head must follow within 10 s.
                const double firstByteLimit = self->nowSeconds() + 10;
                if (firstByteLimit < connection->deadline) {
                    connection->deadline = firstByteLimit;
                    connection->armDeadline(*self->_clock);
                }
            }
            connection->pending.append(connection->receiveBuffer.data(), count);
            const auto end = connection->pending.find("\r\n\r\n");
            if (end != std::string::npos) {
                connection->disarmDeadline();
                std::string head = connection->pending.substr(0, end + 4);
                connection->pending.erase(0, end + 4);
                self->dispatch(connection, std::move(head));
                return;
            }
            if (connection->pending.size() > kMaximumHeadBytes) {
                self->failHead(connection,
                               "[HLSLocalServer] request too large fd=" + fd +
                                   " bytes=" + std::to_string(connection->pending.size()),
                               false);
                return;
            }
            self->continueReading(connection);
        });
}

// A head that cannot be read ends the connection. Time-outs log at info only for a peer that
// knew the token; other failures are reported (throttled before authentication).
void HLSLocalServer::failHead(const std::shared_ptr<Connection>& connection, const std::string& line,
                              bool levelFollowsAuth)
{
    connection->disarmDeadline();
    if (levelFollowsAuth)
        logServer(line, connection->authenticated ? EngineLog::Level::info : EngineLog::Level::verbose);
    else
        report(line, connection->authenticated);
    closeConnection(connection);
}

void HLSLocalServer::dispatch(const std::shared_ptr<Connection>& connection, std::string head)
{
    std::weak_ptr<HLSLocalServer> weak = weak_from_this();
    _answers->post([weak, connection, head = std::move(head)] {
        auto self = weak.lock();
        if (!self) {
            ::shutdown(connection->fd, SHUT_RDWR);
            asio::post(HLSNetworkThread::shared().context, [connection] {
                asio::error_code ignored;
                connection->socket.close(ignored);
            });
            return;
        }
        const bool keep = self->handleRequest(*connection, head);
        asio::post(HLSNetworkThread::shared().context, [weak, connection, keep] {
            auto server = weak.lock();
            if (!server) {
                asio::error_code ignored;
                connection->socket.close(ignored);
                return;
            }
            if (!keep) {
                server->closeConnection(connection);
                return;
            }
            connection->authenticated = true;
            server->readHead(connection, server->nowSeconds() + 60);
        });
    });
}

// Runs on the network thread.
void HLSLocalServer::closeConnection(const std::shared_ptr<Connection>& connection)
{
    if (connection->closed)
        return;
    connection->closed = true;
    connection->disarmDeadline();
    {
        std::lock_guard lock(_stateLock);
        _connections.erase(connection);
    }
    asio::error_code ignored;
    connection->socket.close(ignored);
    logServer("[HLSLocalServer] conn closed fd=" + std::to_string(connection->fd), EngineLog::Level::verbose);
    std::lock_guard lock(_stateLock);
    --_liveConnections;
    if (!connection->loopback)
        --_liveNonLoopbackConnections;
}

std::uint16_t HLSLocalServer::port() const
{
    std::lock_guard lock(_stateLock);
    return _port;
}

namespace {
std::string loopbackURL(std::uint16_t port, const std::string& token, const std::string& prefix,
                        const std::string& file)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/" + token + "/" + prefix + file;
}

std::string prefixFor(const std::shared_ptr<HLSSegmentProvider>& provider)
{
    if (!provider)
        return {};
    const int epoch = provider->livePlaylistEpoch();
    return epoch == 0 ? std::string() : "live-" + std::to_string(epoch) + "/";
}
} // namespace

std::string HLSLocalServer::livePathPrefix() const
{
    return prefixFor(_configuration.provider.lock());
}

std::optional<std::string> HLSLocalServer::playbackURL() const
{
    std::lock_guard lock(_stateLock);
    if (_port == 0)
        return std::nullopt;
    auto provider = _configuration.provider.lock();
    const bool master = provider && (provider->masterCodecs() || provider->masterPlaylistOverride());
    return loopbackURL(_port, _pathToken, prefixFor(provider), master ? "master.m3u8" : "media.m3u8");
}

std::optional<std::string> HLSLocalServer::mediaPlaylistURL() const
{
    std::lock_guard lock(_stateLock);
    if (_port == 0)
        return std::nullopt;
    return loopbackURL(_port, _pathToken, prefixFor(_configuration.provider.lock()), "media.m3u8");
}

std::optional<std::string> HLSLocalServer::hdrMasterPlaylistURL() const
{
    std::lock_guard lock(_stateLock);
    auto provider = _configuration.provider.lock();
    if (_port == 0 || !provider || !provider->masterCodecs())
        return std::nullopt;
    return loopbackURL(_port, _pathToken, prefixFor(provider), "master_hdr.m3u8");
}

std::optional<std::string> HLSLocalServer::relayURL(const std::string& originUrl) const
{
    const auto& relay = _configuration.relay;
    if (!relay || !relay->admit(originUrl))
        return std::nullopt;
    const std::uint16_t listening = port();
    if (listening == 0)
        return std::nullopt;
    auto reference = relay->sealReference(originUrl);
    if (!reference)
        return std::nullopt;
    return "http://127.0.0.1:" + std::to_string(listening) + "/" + _pathToken + std::string(kRelayPath) +
           "?ref=" + *reference;
}

std::optional<std::string> HLSLocalServer::currentLiveGenerationURL(const std::string& url) const
{
    std::lock_guard lock(_stateLock);
    auto provider = _configuration.provider.lock();
    if (_port == 0 || !provider || provider->vodListingComplete().has_value())
        return std::nullopt;
    auto parts = UrlParts::parse(url);
    if (!parts || parts->effectivePort() != _port)
        return std::nullopt;
    std::string path = parts->pathAndQuery.substr(0, parts->pathAndQuery.find_first_of("?#"));
    const std::string tokenPrefix = "/" + _pathToken + "/";
    if (path.rfind(tokenPrefix, 0) != 0)
        return std::nullopt;
    const std::string last = path.substr(path.rfind('/') + 1);
    const auto pathStart = url.find(parts->pathAndQuery, url.find("://") + 3);
    const std::string suffix = parts->pathAndQuery.substr(path.size());
    return url.substr(0, pathStart) + tokenPrefix + prefixFor(provider) + last + suffix;
}

std::int64_t HLSLocalServer::lifetimeBytesSent() const
{
    std::lock_guard lock(_byteCounterLock);
    return _lifetimeBytesSent;
}

std::int64_t HLSLocalServer::requestCount() const
{
    std::lock_guard lock(_byteCounterLock);
    return _requestCount;
}

std::int64_t HLSLocalServer::lifetimeSendfileBytes() const
{
    std::lock_guard lock(_byteCounterLock);
    return _lifetimeSendfileBytes;
}

bool HLSLocalServer::iFrameRenditionWithheld() const
{
    std::lock_guard lock(_stateLock);
    return _iFrameRenditionWithheld;
}

bool HLSLocalServer::servedMediaBytes() const
{
    std::lock_guard lock(_stateLock);
    return _servedMediaBytes;
}

std::size_t HLSLocalServer::connectionCount() const
{
    std::lock_guard lock(_stateLock);
    return _connections.size();
}

std::string HLSLocalServer::escapeForLog(std::string_view text, std::size_t limit)
{
    std::string out;
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (limit > 0 && scalars == limit) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (c >= 0xF0) length = 4;
        else if (c >= 0xE0) length = 3;
        else if (c >= 0xC0) length = 2;
        if (c < 32 || c == 127) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
        ++scalars;
    }
    return out;
}

} // namespace nimbra
