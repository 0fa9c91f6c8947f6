#pragma once

#include "platform/url_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

// The verdict on an answer to a ranged request.
struct RangeAnswer {
    enum class Kind { misplaced, honoured, overWide, ignored, wholeFile, unjudged };
    Kind kind = Kind::unjudged;
    int64_t start = 0; // for misplaced: where the answered range starts

    static RangeAnswer misplaced(int64_t start) { return {Kind::misplaced, start}; }
    static RangeAnswer of(Kind kind) { return {kind, 0}; }
    bool operator==(const RangeAnswer&) const = default;
};

// The pure rules every request path of the network byte readers shares: Range header forms,
// the parsing of Range, Content-Range and Retry-After values, and the classification of a
// ranged answer. No state; callable from any thread.
namespace RangeRequests {

inline constexpr int64_t kMaximumClosedSpan = 33554432; // 32 MiB

// "bytes=<first>-<last>", "bytes=<first>-" and "bytes=-<count>".
std::string closedRange(int64_t first, int64_t last);
std::string openRange(int64_t first);
std::string suffixRange(int64_t count);

// The length a closed range asks for; none for any other form.
std::optional<int64_t> rangeLength(const std::string& value);
// 0 for HEAD, the closed range's length, or none.
std::optional<int64_t> expectedBodyLength(const UrlRequest& request);
// The span the persistent connection asks for; none means open-ended.
std::optional<int64_t> connectionSpan(bool unbounded, int64_t offset, bool heldConnectionEnabled, bool isLive,
                                      int64_t fileSize);
// 429, 503 and 509: the origin refuses service for now (rate limit, overload, bandwidth).
bool isServiceRefusal(int status);
// 401, 402, 403, 404, 407, 410 and 451: the origin refuses this source or its credentials.
bool isSourceRefusal(int status);
// Retry-After in seconds, clamped to 0...15; an HTTP-date or a missing header gives 0.
double retryAfterSeconds(const UrlResponse& response);
double retryAfterSeconds(const std::optional<std::string>& value);
// Start and optional end of a 206 answer's Content-Range.
std::optional<std::pair<int64_t, std::optional<int64_t>>> contentRangeStart(const UrlResponse& response);
// The total after the last "/" of a Content-Range value ("*" and non-numbers give none).
std::optional<int64_t> parseContentRangeTotal(const std::string& value);
// The total size the response announces.
std::optional<int64_t> responseTotalSize(const UrlResponse& response, int64_t requestedOffset);
RangeAnswer judgeRange(const UrlResponse& response, int64_t offset, std::optional<int64_t> end);
// Whether the first bytes of a body begin an HLS playlist.
bool looksLikeHLSPlaylist(const std::vector<uint8_t>& bytes);
// Whether a Content-Type names a disc image ("application/x-iso9660-image", "application/x-cd-image",
// "application/vnd.efi.iso", "application/x-udf-image", "application/x-raw-disk-image"), compared
// after cutting parameters at ";", trimming blanks and lower-casing.
bool isDiscImageContentType(const std::optional<std::string>& contentType);

// A strict decimal integer: optional sign, digits only, within 64 bits.
std::optional<int64_t> parseDecimal(const std::string& text);

} // namespace RangeRequests

} // namespace nimbra
