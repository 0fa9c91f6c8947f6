#pragma once

#include "platform/url_types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// The request-head writer and response-head reader of the engine's own HTTP/1.1 clients.
class HeldSourceConnection {
public:
    class ConnectionError : public std::runtime_error {
    public:
        enum class Case { malformedResponse, invalidHeaderField };
        ConnectionError(Case errorCase, std::string detail);
        Case errorCase() const { return _case; }
        const std::string& detail() const { return _detail; }

    private:
        Case _case;
        std::string _detail;
    };

    struct ResponseHead {
        int status = 0;
        std::map<std::string, std::string> headers; // lower-case names; repeats joined with ", "
        std::string statusLine;
        std::optional<std::string> header(const std::string& lowerName) const;
        bool operator==(const ResponseHead&) const = default;
    };

    // The bytes of a GET request head. Throws ConnectionError::invalidHeaderField (with the
    // offending line's name) when a line would carry a line break.
    static std::string buildRequestHead(const std::string& url, const std::string& host, int port, bool secure,
                                        std::optional<int64_t> rangeStart, const HttpHeaders& headers,
                                        const std::optional<std::string>& userAgent);

    // Parses a response head without its blank-line terminator. Throws
    // ConnectionError::malformedResponse "status line: <line>" when the status is not a number.
    static ResponseHead parseResponseHead(std::string_view bytes);
};

} // namespace nimbra
