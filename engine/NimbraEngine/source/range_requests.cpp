#include "source/range_requests.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace nimbra::RangeRequests {

namespace {

std::string trimBlanks(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

std::string closedRange(int64_t first, int64_t last)
{
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

std::string openRange(int64_t first) { return "bytes=" + std::to_string(first) + "-"; }

std::string suffixRange(int64_t count) { return "bytes=-" + std::to_string(count); }

std::optional<int64_t> parseDecimal(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const uint64_t digit = uint64_t(c - '0');
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                                                : -int64_t(magnitude);
    return int64_t(magnitude);
}

std::optional<int64_t> rangeLength(const std::string& value)
{
    const std::string trimmed = trimBlanks(value);
    if (!startsWithIgnoringCase(trimmed, "bytes="))
        return std::nullopt;
    const std::string rest = trimmed.substr(6);
    if (rest.find(',') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const auto dash = rest.find('-', from);
        pieces.push_back(rest.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
        if (dash == std::string::npos)
            break;
        from = dash + 1;
    }
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty())
        return std::nullopt;
    auto start = parseDecimal(pieces[0]);
    auto last = parseDecimal(pieces[1]);
    if (!start || !last || *start < 0 || *last < *start)
        return std::nullopt;
    return *last - *start + 1;
}

std::optional<int64_t> expectedBodyLength(const UrlRequest& request)
{
    std::string method = request.method;
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
    if (method == "HEAD")
        return 0;
    if (auto range = request.headers.value("Range"))
        return rangeLength(*range);
    return std::nullopt;
}

std::optional<int64_t> connectionSpan(bool unbounded, int64_t offset, bool heldConnectionEnabled, bool isLive,
                                      int64_t fileSize)
{
    if (unbounded || heldConnectionEnabled || isLive)
        return std::nullopt;
    if (fileSize <= 0)
        return kMaximumClosedSpan;
    if (offset >= fileSize)
        return std::nullopt;
    return std::min(fileSize - offset, kMaximumClosedSpan);
}

double retryAfterSeconds(const std::optional<std::string>& value)
{
    if (!value)
        return 0;
    std::string text = trimBlanks(*value);
    if (text.empty())
        return 0;
    if (text.front() == '+')
        text.erase(0, 1);
    double seconds = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, seconds);
    if (error != std::errc() || end != last || text.empty())
        return 0;
    if (std::isnan(seconds))
        return 0;
    return std::clamp(seconds, 0.0, 15.0);
}

double retryAfterSeconds(const UrlResponse& response) { return retryAfterSeconds(response.headers.value("Retry-After")); }

std::optional<std::pair<int64_t, std::optional<int64_t>>> contentRangeStart(const UrlResponse& response)
{
    if (response.statusCode != 206)
        return std::nullopt;
    auto header = response.headers.value("Content-Range");
    if (!header)
        return std::nullopt;
    const std::string value = trimBlanks(*header);
    if (!startsWithIgnoringCase(value, "bytes "))
        return std::nullopt;
    const std::string rest = value.substr(6);
    std::string first;
    std::size_t from = 0;
    while (from <= rest.size()) {
        const auto slash = rest.find('/', from);
        std::string piece = rest.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!piece.empty()) {
            first = piece;
            break;
        }
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    const auto dash = first.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    auto start = parseDecimal(trimBlanks(first.substr(0, dash)));
    if (!start)
        return std::nullopt;
    return std::make_pair(*start, parseDecimal(trimBlanks(first.substr(dash + 1))));
}

std::optional<int64_t> parseContentRangeTotal(const std::string& value)
{
    const auto slash = value.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string total = trimBlanks(value.substr(slash + 1));
    if (total == "*")
        return std::nullopt;
    return parseDecimal(total);
}

std::optional<int64_t> responseTotalSize(const UrlResponse& response, int64_t requestedOffset)
{
    if (response.statusCode == 206) {
        auto header = response.headers.value("Content-Range");
        if (!header)
            return std::nullopt;
        auto total = parseContentRangeTotal(*header);
        if (total && *total > 0)
            return total;
        return std::nullopt;
    }
    if (response.statusCode >= 200 && response.statusCode <= 299 && requestedOffset == 0) {
        const int64_t length = response.expectedContentLength();
        if (length > 0)
            return length;
    }
    return std::nullopt;
}

RangeAnswer judgeRange(const UrlResponse& response, int64_t offset, std::optional<int64_t> end)
{
    const int64_t length = response.expectedContentLength();
    if (response.statusCode == 200) {
        if (offset == 0 && length > 0 && (!end || *end + 1 >= length))
            return RangeAnswer::of(RangeAnswer::Kind::wholeFile);
        return RangeAnswer::of(RangeAnswer::Kind::ignored);
    }
    if (response.statusCode != 206)
        return RangeAnswer::of(RangeAnswer::Kind::unjudged);
    auto range = contentRangeStart(response);
    if (range && range->first != offset)
        return RangeAnswer::misplaced(range->first);
    if (!end)
        return RangeAnswer::of(RangeAnswer::Kind::honoured);
    if (range && range->second && *end < *range->second)
        return RangeAnswer::of(RangeAnswer::Kind::overWide);
    if (*end - offset + 1 >= length)
        return RangeAnswer::of(RangeAnswer::Kind::honoured);
    return RangeAnswer::of(RangeAnswer::Kind::overWide);
}

bool isServiceRefusal(int status) { return status == 429 || status == 503 || status == 509; }

bool isSourceRefusal(int status)
{
    switch (status) {
    case 401: case 402: case 403: case 404: case 407: case 410: case 451:
        return true;
    default:
        return false;
    }
}

bool isDiscImageContentType(const std::optional<std::string>& contentType)
{
    if (!contentType)
        return false;
    const std::string type = toLower(trimBlanks(contentType->substr(0, contentType->find(';'))));
    return type == "application/x-iso9660-image" || type == "application/x-cd-image" || type == "application/vnd.efi.iso"
        || type == "application/x-udf-image" || type == "application/x-raw-disk-image";
}

bool looksLikeHLSPlaylist(const std::vector<uint8_t>& bytes)
{
    std::size_t i = 0;
    if (bytes.size() > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;
    while (i < bytes.size() && (bytes[i] == 9 || bytes[i] == 10 || bytes[i] == 13 || bytes[i] == 32))
        ++i;
    static const char marker[] = "#EXTM3U";
    if (bytes.size() - i < 7)
        return false;
    return std::equal(marker, marker + 7, bytes.begin() + static_cast<std::ptrdiff_t>(i));
}

} // namespace nimbra::RangeRequests
