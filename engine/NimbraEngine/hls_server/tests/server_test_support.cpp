#include "server_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace nimbra::testing {

CurlResult runCurl(const std::string& arguments)
{
    return runCommand("curl -sS --max-time 20 " + arguments);
}

CurlResult runCommand(const std::string& command)
{
    CurlResult result;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

RawClient::RawClient(std::uint16_t port)
{
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (_fd >= 0 && ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(_fd);
        _fd = -1;
    }
}

RawClient::~RawClient()
{
    if (_fd >= 0)
        ::close(_fd);
}

bool RawClient::send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawClient::fill(std::chrono::steady_clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd entry{_fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    _buffer.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<RawResponse> RawClient::read(bool headOnly, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    std::size_t end = 0;
    while ((end = _buffer.find("\r\n\r\n")) == std::string::npos)
        if (!fill(until))
            return std::nullopt;
    RawResponse response;
    response.head = _buffer.substr(0, end + 4);
    _buffer.erase(0, end + 4);
    response.status = std::atoi(response.head.c_str() + 9);
    if (headOnly)
        return response;
    const auto lengthAt = response.head.find("Content-Length: ");
    if (lengthAt != std::string::npos) {
        const std::size_t length = std::strtoull(response.head.c_str() + lengthAt + 16, nullptr, 10);
        while (_buffer.size() < length)
            if (!fill(until))
                return std::nullopt;
        response.body = _buffer.substr(0, length);
        _buffer.erase(0, length);
        return response;
    }
    // Chunked.
    for (;;) {
        std::size_t line = 0;
        while ((line = _buffer.find("\r\n")) == std::string::npos)
            if (!fill(until))
                return std::nullopt;
        const std::size_t size = std::strtoull(_buffer.c_str(), nullptr, 16);
        while (_buffer.size() < line + 2 + size + 2)
            if (!fill(until))
                return std::nullopt;
        response.body += _buffer.substr(line + 2, size);
        _buffer.erase(0, line + 2 + size + 2);
        if (size == 0)
            return response;
    }
}

bool RawClient::closedByPeer(std::chrono::milliseconds limit)
{
    pollfd entry{_fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char byte = 0;
    return ::recv(_fd, &byte, 1, MSG_PEEK) == 0;
}

} // namespace nimbra::testing
