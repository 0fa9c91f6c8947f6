// FakeHttpServer: the listener, the accept loop, routing and the request log.
#include "fake_http_internal.h"

#include <openssl/err.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace orvane::testing {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Route

Route& Route::respond(Response response)
{
    std::lock_guard lock(*guard_);
    handler_ = nullptr;
    queue_.push_back(std::move(response));
    return *this;
}

Route& Route::handle(Handler handler)
{
    std::lock_guard lock(*guard_);
    queue_.clear();
    handler_ = std::move(handler);
    return *this;
}

bool Route::matches(const RecordedRequest& request) const
{
    if (predicate_)
        return predicate_(request);
    const bool methodOk = method_.empty() || method_ == "*" || method_ == request.method
        || (request.method == "HEAD" && method_ == "GET");
    if (!methodOk)
        return false;
    if (prefix_)
        return request.path.starts_with(path_) || request.decodedPath.starts_with(path_);
    return request.path == path_ || request.decodedPath == path_;
}

Response Route::next(const RecordedRequest&)
{
    if (queue_.empty())
        return Response::status(500, "Route Without Response");
    Response r = queue_.front();
    if (queue_.size() > 1)
        queue_.erase(queue_.begin());
    return r;
}

// ---------------------------------------------------------------------------------------------
// ServerCore

void ServerCore::record(RecordedRequest& request)
{
    {
        std::lock_guard lock(logMutex);
        request.index = nextIndex++;
        log.push_back(request);
    }
    logChanged.notify_all();
}

Response ServerCore::respondTo(const RecordedRequest& request)
{
    Handler handler;
    {
        std::lock_guard lock(routeMutex);
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            Route& route = **it;
            if (!route.matches(request))
                continue;
            ++route.hits_;
            if (!route.handler_)
                return route.next(request);
            handler = route.handler_;
            break;
        }
        if (!handler)
            return defaultResponse;
    }
    // Handlers run without the lock: they may read the log or script further routes. A handler
    // that throws answers 500 instead of ending the test process.
    try {
        return handler(request);
    } catch (const std::exception& e) {
        return Response::text(std::string("handler threw: ") + e.what() + "\n").setStatus(500);
    } catch (...) {
        return Response::text("handler threw\n").setStatus(500);
    }
}

bool ServerCore::pause(std::chrono::nanoseconds duration)
{
    std::unique_lock lock(waitMutex);
    return !waitChanged.wait_for(lock, duration, [this] { return stopping.load(); });
}

bool ServerCore::holdStall()
{
    std::unique_lock lock(waitMutex);
    const auto generation = releaseGeneration;
    ++stalled;
    waitChanged.notify_all();
    waitChanged.wait(lock, [&] { return stopping.load() || releaseGeneration != generation; });
    --stalled;
    return !stopping.load();
}


// ---------------------------------------------------------------------------------------------
// FakeHttpServer

struct FakeHttpServer::Impl {
    ServerCore core;
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::uint16_t port = 0;
    std::thread acceptThread;
    std::atomic<std::uint64_t> nextConnectionId{1};
    std::once_flag stopOnce;

    void acceptLoop();
    void reapFinished();
};

namespace {

void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

std::string sslErrors()
{
    std::string out;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        out += buf;
        out += "; ";
    }
    return out;
}

SSL_CTX* makeServerContext(const TlsOptions& tls)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        throw std::runtime_error("FakeHttpServer: SSL_CTX_new failed");
    auto fail = [&](const std::string& what) {
        const std::string why = sslErrors();
        SSL_CTX_free(ctx);
        throw std::runtime_error("FakeHttpServer: " + what + ": " + why);
    };
    if (SSL_CTX_use_certificate_chain_file(ctx, tls.certificateFile.c_str()) != 1)
        fail("cannot load certificate " + tls.certificateFile.string());
    if (SSL_CTX_use_PrivateKey_file(ctx, tls.privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        fail("cannot load key " + tls.privateKeyFile.string());
    if (SSL_CTX_check_private_key(ctx) != 1)
        fail("key does not match certificate");
    if (!tls.clientCaFile.empty()) {
        if (SSL_CTX_load_verify_locations(ctx, tls.clientCaFile.c_str(), nullptr) != 1)
            fail("cannot load client CA " + tls.clientCaFile.string());
        if (STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(tls.clientCaFile.c_str()))
            SSL_CTX_set_client_CA_list(ctx, names);
        int mode = SSL_VERIFY_PEER;
        if (tls.requireClientCertificate)
            mode |= SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
        SSL_CTX_set_verify(ctx, mode, nullptr);
    }
    // Tests open many short connections; session tickets would only add noise to handshakes.
    SSL_CTX_set_num_tickets(ctx, 0);
    return ctx;
}

} // namespace

FakeHttpServer::FakeHttpServer() : FakeHttpServer(Options{}) {}

FakeHttpServer::FakeHttpServer(TlsOptions tls) : FakeHttpServer(Options{"127.0.0.1", 0, std::move(tls)}) {}

FakeHttpServer::FakeHttpServer(Options options) : impl_(std::make_unique<Impl>())
{
    ignoreSigpipeOnce();
    auto& core = impl_->core;
    core.options = std::move(options);
    if (core.options.tls)
        core.sslContext = makeServerContext(*core.options.tls);

    const bool v6 = core.options.bindAddress.find(':') != std::string::npos;
    impl_->listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl_->listenFd < 0)
        throw std::runtime_error("FakeHttpServer: socket() failed");
    const int one = 1;
    ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(core.options.port);
        if (::inet_pton(AF_INET6, core.options.bindAddress.c_str(), &a->sin6_addr) != 1)
            throw std::runtime_error("FakeHttpServer: bad bind address " + core.options.bindAddress);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_port = htons(core.options.port);
        if (::inet_pton(AF_INET, core.options.bindAddress.c_str(), &a->sin_addr) != 1)
            throw std::runtime_error("FakeHttpServer: bad bind address " + core.options.bindAddress);
        length = sizeof *a;
    }
    auto closeAndThrow = [&](const std::string& what) {
        const std::string why = std::strerror(errno);
        ::close(impl_->listenFd);
        if (core.sslContext)
            SSL_CTX_free(core.sslContext);
        throw std::runtime_error("FakeHttpServer: " + what + ": " + why);
    };
    if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0)
        closeAndThrow("cannot bind " + core.options.bindAddress + ":" + std::to_string(core.options.port));
    if (::listen(impl_->listenFd, 128) != 0)
        closeAndThrow("listen() failed");
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    impl_->port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (::pipe2(impl_->wake, O_CLOEXEC) != 0)
        closeAndThrow("pipe2() failed");
    impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
    if (impl_->core.sslContext)
        SSL_CTX_free(impl_->core.sslContext);
}

void FakeHttpServer::Impl::reapFinished()
{
    std::list<std::shared_ptr<Connection>> finished;
    {
        std::lock_guard lock(core.connMutex);
        for (auto it = core.connections.begin(); it != core.connections.end();) {
            if ((*it)->done) {
                finished.push_back(*it);
                it = core.connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) {
        if (c->thread.joinable())
            c->thread.join();
    }
}

void FakeHttpServer::Impl::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, 200);
        if (core.stopping)
            return;
        if (ready < 0 && errno != EINTR)
            return;
        reapFinished();
        if (ready <= 0 || !(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_shared<Connection>();
        connection->id = nextConnectionId++;
        connection->fd = fd;
        ++core.accepted;
        ++core.open;
        std::lock_guard lock(core.connMutex);
        if (core.stopping) {
            ::close(fd);
            --core.open;
            return;
        }
        core.connections.push_back(connection);
        connection->thread = std::thread([this, connection] {
            core.serve(connection);
            connection->done = true;
        });
    }
}

void FakeHttpServer::stop()
{
    std::call_once(impl_->stopOnce, [this] {
        auto& core = impl_->core;
        {
            std::lock_guard lock(core.waitMutex);
            core.stopping = true;
        }
        core.waitChanged.notify_all();
        core.logChanged.notify_all();
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(impl_->wake[1], &byte, 1);
        if (impl_->acceptThread.joinable())
            impl_->acceptThread.join();
        std::list<std::shared_ptr<Connection>> all;
        {
            std::lock_guard lock(core.connMutex);
            // Unblocks every read and write in the connection threads.
            for (auto& c : core.connections) {
                if (c->fd >= 0)
                    ::shutdown(c->fd, SHUT_RDWR);
            }
            all.swap(core.connections);
        }
        for (auto& c : all) {
            if (c->thread.joinable())
                c->thread.join();
        }
        ::close(impl_->listenFd);
        ::close(impl_->wake[0]);
        ::close(impl_->wake[1]);
    });
}

std::uint16_t FakeHttpServer::port() const { return impl_->port; }

std::string FakeHttpServer::host() const
{
    const auto& address = impl_->core.options.bindAddress;
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

bool FakeHttpServer::isTls() const { return impl_->core.options.tls.has_value(); }

std::string FakeHttpServer::origin() const
{
    return std::string(isTls() ? "https://" : "http://") + host() + ":" + std::to_string(port());
}

std::string FakeHttpServer::url(std::string_view pathAndQuery) const
{
    return url(pathAndQuery, host());
}

std::string FakeHttpServer::url(std::string_view pathAndQuery, std::string_view hostName) const
{
    std::string out = std::string(isTls() ? "https://" : "http://") + std::string(hostName) + ":"
        + std::to_string(port());
    if (pathAndQuery.empty() || pathAndQuery.front() != '/')
        out += '/';
    out += pathAndQuery;
    return out;
}

namespace {

Route& addRoute(ServerCore& core, std::unique_ptr<Route> route)
{
    std::lock_guard lock(core.routeMutex);
    core.routes.push_back(std::move(route));
    return *core.routes.back();
}

} // namespace

Route& FakeHttpServer::on(std::string method, std::string path)
{
    auto route = std::make_unique<Route>();
    route->guard_ = &impl_->core.routeMutex;
    route->method_ = std::move(method);
    route->path_ = std::move(path);
    return addRoute(impl_->core, std::move(route));
}

Route& FakeHttpServer::onPrefix(std::string method, std::string pathPrefix)
{
    auto route = std::make_unique<Route>();
    route->guard_ = &impl_->core.routeMutex;
    route->method_ = std::move(method);
    route->path_ = std::move(pathPrefix);
    route->prefix_ = true;
    return addRoute(impl_->core, std::move(route));
}

Route& FakeHttpServer::onMatch(RequestPredicate predicate)
{
    auto route = std::make_unique<Route>();
    route->guard_ = &impl_->core.routeMutex;
    route->predicate_ = std::move(predicate);
    return addRoute(impl_->core, std::move(route));
}

void FakeHttpServer::setDefaultResponse(Response response)
{
    std::lock_guard lock(impl_->core.routeMutex);
    impl_->core.defaultResponse = std::move(response);
}

void FakeHttpServer::clearRoutes()
{
    // Routes stay allocated (a handler may be running); they simply stop matching.
    std::lock_guard lock(impl_->core.routeMutex);
    for (auto& route : impl_->core.routes)
        route->predicate_ = [](const RecordedRequest&) { return false; };
}

std::vector<RecordedRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(impl_->core.logMutex);
    return impl_->core.log;
}

std::vector<RecordedRequest> FakeHttpServer::requestsTo(std::string_view path) const
{
    std::vector<RecordedRequest> out;
    std::lock_guard lock(impl_->core.logMutex);
    for (const auto& r : impl_->core.log) {
        if (r.path == path || r.decodedPath == path)
            out.push_back(r);
    }
    return out;
}

std::optional<RecordedRequest> FakeHttpServer::lastRequest() const
{
    std::lock_guard lock(impl_->core.logMutex);
    if (impl_->core.log.empty())
        return std::nullopt;
    return impl_->core.log.back();
}

std::size_t FakeHttpServer::requestCount() const
{
    std::lock_guard lock(impl_->core.logMutex);
    return impl_->core.log.size();
}

void FakeHttpServer::clearRequests()
{
    std::lock_guard lock(impl_->core.logMutex);
    impl_->core.log.clear();
}

bool FakeHttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->core.logMutex);
    return impl_->core.logChanged.wait_for(lock, timeout, [&] { return impl_->core.log.size() >= n; });
}

std::size_t FakeHttpServer::connectionsAccepted() const { return impl_->core.accepted; }
std::size_t FakeHttpServer::openConnections() const { return impl_->core.open; }
std::size_t FakeHttpServer::failedHandshakes() const { return impl_->core.failedHandshakes; }

bool FakeHttpServer::waitForFailedHandshakes(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->core.waitMutex);
    return impl_->core.waitChanged.wait_for(lock, timeout, [&] { return impl_->core.failedHandshakes >= n; });
}

bool FakeHttpServer::waitForStalled(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->core.waitMutex);
    return impl_->core.waitChanged.wait_for(lock, timeout, [&] { return impl_->core.stalled >= n; });
}

std::size_t FakeHttpServer::stalledCount() const
{
    std::lock_guard lock(impl_->core.waitMutex);
    return impl_->core.stalled;
}

void FakeHttpServer::releaseStalls()
{
    {
        std::lock_guard lock(impl_->core.waitMutex);
        ++impl_->core.releaseGeneration;
    }
    impl_->core.waitChanged.notify_all();
}

StaticResource& FakeHttpServer::serveBytes(std::string path, std::string bytes)
{
    auto resource = std::make_unique<StaticResource>();
    StaticResource* raw = resource.get();
    raw->init(std::move(bytes));
    {
        std::lock_guard lock(impl_->core.routeMutex);
        impl_->core.resources.push_back(std::move(resource));
    }
    on("GET", std::move(path)).handle([raw](const RecordedRequest& request) { return raw->answer(request); });
    return *raw;
}

StaticResource& FakeHttpServer::serveFile(std::string path, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("FakeHttpServer: cannot read " + file.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return serveBytes(std::move(path), std::move(bytes));
}

} // namespace orvane::testing
