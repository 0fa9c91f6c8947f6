#pragma once
// Test helpers for the local HLS server: the curl command, and a raw loopback client for what
// curl cannot show (pipelining, closes, stalled heads).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace nimbra::testing {

struct CurlResult {
    int exitCode = -1;
    std::string output; // what curl wrote to standard output
};

// Runs a shell command; standard error is dropped.
CurlResult runCommand(const std::string& command);
// Runs `curl -sS <arguments>` (arguments are passed to the shell as given).
CurlResult runCurl(const std::string& arguments);

struct RawResponse {
    int status = 0;
    std::string head;
    std::string body;
};

class RawClient {
public:
    explicit RawClient(std::uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return _fd >= 0; }
    bool send(const std::string& bytes);
    // Reads one response; `headOnly` for the answer to a HEAD. None on close or time-out.
    std::optional<RawResponse> read(bool headOnly = false,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True when the server closes the connection within `limit` (nothing else arrives first).
    bool closedByPeer(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    bool fill(std::chrono::steady_clock::time_point until);
    int _fd = -1;
    std::string _buffer;
};

} // namespace nimbra::testing
