#pragma once
// A loopback TCP server whose connections each run a script: for the wire-level cases the
// HTTP fake cannot produce (closing before any head byte, a head of an exact size).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nimbra::testing {

class ScriptedSocketServer {
public:
    using Script = std::function<void(int fd, int connectionIndex)>;

    explicit ScriptedSocketServer(Script script) : _script(std::move(script))
    {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { run(); });
    }
    ~ScriptedSocketServer()
    {
        _stopping = true;
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        _thread.join();
        for (auto& worker : _workers)
            worker.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    // Reads until the end of a request head; false when the peer closed first.
    static bool readRequestHead(int fd)
    {
        std::string buffer;
        char chunk[4096];
        while (buffer.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }
    static void sendAll(int fd, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

private:
    void run()
    {
        int index = 0;
        while (!_stopping) {
            const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const int connection = index++;
            _workers.emplace_back([this, fd, connection] {
                _script(fd, connection);
                ::close(fd);
            });
        }
    }

    Script _script;
    int _listener = -1;
    uint16_t _port = 0;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
    std::vector<std::thread> _workers;
};

} // namespace nimbra::testing
