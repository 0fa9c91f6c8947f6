#include "http1/persistent_http1_connection.h"

#include "platform/url_types.h"

// Body framing and the reuse verdict: pure functions of a response head, kept apart from the
// socket code so the head fuzzer can build them on their own.
namespace nimbra {

namespace {
std::optional<int64_t> parseContentLength(const std::string& text)
{
    std::string_view view(text);
    bool negative = false;
    if (!view.empty() && (view.front() == '+' || view.front() == '-')) {
        negative = view.front() == '-';
        view.remove_prefix(1);
    }
    if (view.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : view) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (value > (INT64_MAX - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string trim(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}
} // namespace

PersistentHTTP1Connection::Framing PersistentHTTP1Connection::framing(int status,
                                                                      const HeldSourceConnection::ResponseHead& head)
{
    if ((status >= 100 && status <= 199) || status == 204 || status == 304)
        return Framing::empty();
    if (auto encoding = head.header("transfer-encoding")) {
        if (toLower(*encoding).find("chunked") != std::string::npos)
            return Framing::chunked();
    }
    if (auto length = head.header("content-length"); length && !length->empty()) {
        const auto value = parseContentLength(*length);
        if (!value || *value < 0)
            return Framing::untilClose();
        return Framing::identity(*value);
    }
    return Framing::untilClose();
}

std::optional<std::string> PersistentHTTP1Connection::reuseVerdict(
    const std::optional<HeldSourceConnection::ResponseHead>& head, const Framing& framing)
{
    if (framing.kind == Framing::Kind::untilClose)
        return std::string("body framed by close");
    if (!head)
        return std::nullopt;
    if (auto connection = head->header("connection")) {
        const std::string lowered = toLower(*connection);
        std::size_t start = 0;
        while (start <= lowered.size()) {
            std::size_t comma = lowered.find(',', start);
            if (comma == std::string::npos)
                comma = lowered.size();
            if (trim(std::string_view(lowered).substr(start, comma - start)) == "close")
                return std::string("server close");
            start = comma + 1;
        }
    }
    if (head->statusLine.rfind("HTTP/1.1", 0) == 0)
        return std::nullopt;
    return "not HTTP/1.1 (" + head->statusLine.substr(0, 8) + ")";
}

} // namespace nimbra
