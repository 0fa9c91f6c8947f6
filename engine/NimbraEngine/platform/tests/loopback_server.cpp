#include "loopback_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace nimbra::testing {

namespace {
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    default: return "Status";
    }
}
} // namespace

LoopbackServer::LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), TlsOptions{}) {}

LoopbackServer::LoopbackServer(Handler handler, TlsOptions tls) : _handler(std::move(handler))
{
    // A client that hangs up must not kill the test process through a TLS write.
    std::signal(SIGPIPE, SIG_IGN);
    if (!tls.certificateFile.empty()) {
        _secure = true;
        _context = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(_context, tls.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(_context, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("loopback server: cannot load the TLS certificate");
        if (!tls.clientCaFile.empty()) {
            SSL_CTX_load_verify_locations(_context, tls.clientCaFile.c_str(), nullptr);
            SSL_CTX_set_client_CA_list(_context, SSL_load_client_CA_file(tls.clientCaFile.c_str()));
            SSL_CTX_set_verify(_context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        }
    }
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_listenFd, 64) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    socklen_t length = sizeof address;
    getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _acceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    _stopping = true;
    ::shutdown(_listenFd, SHUT_RDWR);
    ::close(_listenFd);
    _acceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(_mutex);
        for (int fd : _openFds)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(_workers);
    }
    _changed.notify_all();
    for (auto& worker : workers)
        worker.join();
    if (_context)
        SSL_CTX_free(_context);
}

std::string LoopbackServer::url(const std::string& path) const
{
    return std::string(_secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard lock(_mutex);
    return _requests;
}

std::size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(_mutex);
    return _requests.size();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, limit, [&] { return _requests.size() >= count; });
}

int LoopbackServer::unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void LoopbackServer::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (_stopping)
                return;
            continue;
        }
        const int index = ++_connections;
        std::lock_guard lock(_mutex);
        if (_stopping) {
            ::close(fd);
            return;
        }
        _openFds.push_back(fd);
        _workers.emplace_back([this, fd, index] { serve(fd, index); });
    }
}

void LoopbackServer::serve(int fd, int index)
{
    SSL* ssl = nullptr;
    std::string clientSubject;
    auto finish = [&] {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        {
            std::lock_guard lock(_mutex);
            _openFds.erase(std::remove(_openFds.begin(), _openFds.end(), fd), _openFds.end());
        }
        ::close(fd);
    };
    if (_secure) {
        ssl = SSL_new(_context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            ERR_clear_error();
            finish();
            return;
        }
        if (X509* peer = SSL_get1_peer_certificate(ssl)) {
            char buffer[256] = {};
            X509_NAME_oneline(X509_get_subject_name(peer), buffer, sizeof buffer);
            clientSubject = buffer;
            X509_free(peer);
        }
    }
    auto receive = [&](char* buffer, int size) -> int {
        if (ssl) {
            const int got = SSL_read(ssl, buffer, size);
            return got > 0 ? got : 0;
        }
        const ssize_t got = ::recv(fd, buffer, static_cast<size_t>(size), 0);
        return got > 0 ? static_cast<int>(got) : 0;
    };
    auto sendAll = [&](const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const int wrote = ssl ? SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent))
                                  : static_cast<int>(::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL));
            if (wrote <= 0)
                return false;
            sent += static_cast<std::size_t>(wrote);
        }
        return true;
    };

    std::string pending;
    for (;;) {
        std::size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            char buffer[4096];
            const int got = receive(buffer, sizeof buffer);
            if (got <= 0) {
                finish();
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        Request request;
        request.connectionIndex = index;
        request.clientCertificateSubject = clientSubject;
        const std::string head = pending.substr(0, headEnd);
        pending.erase(0, headEnd + 4);
        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart <= head.size()) {
            std::size_t lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = head.size();
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            if (first) {
                const auto a = line.find(' ');
                const auto b = line.find(' ', a + 1);
                request.method = line.substr(0, a);
                request.target = line.substr(a + 1, b - a - 1);
                first = false;
            } else if (const auto colon = line.find(':'); colon != std::string::npos) {
                request.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
            }
            lineStart = lineEnd + 2;
        }
        if (auto length = request.headers.value("Content-Length")) {
            const std::size_t wanted = std::stoul(*length);
            while (pending.size() < wanted) {
                char buffer[4096];
                const int got = receive(buffer, sizeof buffer);
                if (got <= 0)
                    break;
                pending.append(buffer, static_cast<std::size_t>(got));
            }
            request.body = pending.substr(0, std::min(wanted, pending.size()));
            pending.erase(0, request.body.size());
        }
        Reply reply = _handler(request);
        {
            std::lock_guard lock(_mutex);
            _requests.push_back(request);
        }
        _changed.notify_all();
        if (reply.stall) {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [&] { return _stopping.load(); });
            lock.unlock();
            finish();
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
        if (!reply.headers.contains("Content-Length") && !reply.stallAfterHead)
            reply.headers.set("Content-Length", std::to_string(reply.body.size()));
        if (reply.close)
            reply.headers.set("Connection", "close");
        for (const auto& [name, value] : reply.headers.fields())
            out += name + ": " + value + "\r\n";
        out += "\r\n";
        if (!reply.stallAfterHead)
            out += reply.body;
        if (!sendAll(out) || reply.close) {
            finish();
            return;
        }
        if (reply.stallAfterHead) {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [&] { return _stopping.load(); });
            lock.unlock();
            finish();
            return;
        }
    }
}

} // namespace nimbra::testing
