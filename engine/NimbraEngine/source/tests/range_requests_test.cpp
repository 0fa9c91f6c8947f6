#include "platform/url_error.h"
#include "source/avio_reader_error.h"
#include "source/origin_key.h"
#include "source/range_requests.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using namespace RangeRequests;

UrlResponse response(int status, std::initializer_list<HttpHeaders::Field> headers)
{
    UrlResponse r;
    r.statusCode = status;
    r.headers = HttpHeaders(headers);
    return r;
}

TEST(RangeRequestsTest, RangeLengths)
{
    EXPECT_EQ(rangeLength("bytes=100-199"), 100);
    EXPECT_EQ(rangeLength(" BYTES=0-9\t"), 10);
    for (const char* none : {"bytes=100-", "bytes=-500", "bytes=0-1,5-9", "bytes=200-100", "items=0-1", "bytes=a-1"})
        EXPECT_EQ(rangeLength(none), std::nullopt) << none;
    UrlRequest head("http://h/x");
    head.method = "head";
    head.headers.set("Range", "bytes=0-99");
    EXPECT_EQ(expectedBodyLength(head), 0);
    UrlRequest get("http://h/x");
    get.headers.set("Range", "bytes=0-99");
    EXPECT_EQ(expectedBodyLength(get), 100);

    EXPECT_EQ(connectionSpan(false, 0, false, false, 0), kMaximumClosedSpan);
    EXPECT_EQ(connectionSpan(false, 900, false, false, 1000), 100);
    EXPECT_EQ(connectionSpan(false, 0, false, true, 1000), std::nullopt);
    EXPECT_EQ(connectionSpan(false, 1000, false, false, 1000), std::nullopt);
}

TEST(RangeRequestsTest, RetryAfter)
{
    EXPECT_EQ(retryAfterSeconds(response(503, {{"Retry-After", "120"}})), 15);
    EXPECT_EQ(retryAfterSeconds(response(503, {{"Retry-After", "2.5"}})), 2.5);
    EXPECT_EQ(retryAfterSeconds(response(503, {{"Retry-After", "-3"}})), 0);
    EXPECT_EQ(retryAfterSeconds(response(503, {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}})), 0);
    EXPECT_EQ(retryAfterSeconds(response(503, {})), 0);
}

TEST(RangeRequestsTest, Judgements)
{
    struct Case {
        UrlResponse answer;
        int64_t offset;
        std::optional<int64_t> end;
        RangeAnswer expected;
    };
    const Case cases[] = {
        {response(206, {{"Content-Range", "bytes 500-999/1000"}, {"Content-Length", "500"}}), 500, 999,
         RangeAnswer::of(RangeAnswer::Kind::honoured)},
        {response(206, {{"Content-Range", "bytes 500-999/1000"}, {"Content-Length", "500"}}), 400, 999,
         RangeAnswer::misplaced(500)},
        {response(206, {{"Content-Range", "bytes 500-1999/5000"}, {"Content-Length", "1500"}}), 500, 999,
         RangeAnswer::of(RangeAnswer::Kind::overWide)},
        {response(206, {{"Content-Length", "500"}}), 500, 999, RangeAnswer::of(RangeAnswer::Kind::honoured)},
        {response(206, {{"Content-Length", "4000"}}), 500, 999, RangeAnswer::of(RangeAnswer::Kind::overWide)},
        {response(200, {{"Content-Length", "1000"}}), 0, 999, RangeAnswer::of(RangeAnswer::Kind::wholeFile)},
        {response(200, {{"Content-Length", "1000"}}), 0, 499, RangeAnswer::of(RangeAnswer::Kind::ignored)},
        {response(200, {{"Content-Length", "1000"}}), 10, std::nullopt, RangeAnswer::of(RangeAnswer::Kind::ignored)},
        {response(416, {}), 0, 9, RangeAnswer::of(RangeAnswer::Kind::unjudged)},
        {response(503, {}), 0, 9, RangeAnswer::of(RangeAnswer::Kind::unjudged)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(judgeRange(cases[i].answer, cases[i].offset, cases[i].end), cases[i].expected) << "case " << i;

    EXPECT_EQ(responseTotalSize(response(206, {{"Content-Range", "bytes 0-1/4242"}}), 0), 4242);
    EXPECT_EQ(responseTotalSize(response(206, {{"Content-Range", "bytes 0-1/*"}}), 0), std::nullopt);
    EXPECT_EQ(responseTotalSize(response(200, {{"Content-Length", "77"}}), 0), 77);
    EXPECT_EQ(responseTotalSize(response(200, {{"Content-Length", "77"}}), 5), std::nullopt);
}

TEST(RangeRequestsTest, PlaylistSniffingErrorTextsAndOriginKeys)
{
    const std::string bomPlaylist = "\xEF\xBB\xBF\n\n#EXTM3U\n";
    EXPECT_TRUE(looksLikeHLSPlaylist(std::vector<uint8_t>(bomPlaylist.begin(), bomPlaylist.end())));
    const std::string lower = "#extm3u";
    EXPECT_FALSE(looksLikeHLSPlaylist(std::vector<uint8_t>(lower.begin(), lower.end())));
    const std::string six = "#EXTM3";
    EXPECT_FALSE(looksLikeHLSPlaylist(std::vector<uint8_t>(six.begin(), six.end())));

    EXPECT_STREQ(AVIOReaderError::transportSecurityFailed(static_cast<int>(UrlErrorCode::secureConnectionFailed)).what(),
                 "The secure connection to the origin could not be established");
    EXPECT_STREQ(AVIOReaderError::httpStatus(404).what(), "Origin answered HTTP 404 for the source");
    EXPECT_EQ(AVIOReaderError::httpStatus(404), AVIOReaderError::httpStatus(404));
    EXPECT_FALSE(AVIOReaderError::httpStatus(404) == AVIOReaderError::httpStatus(403));

    EXPECT_EQ(originKey("https://Media.Example:8920/a?b"), "https://Media.Example:8920");
    EXPECT_EQ(originKey("http://media.example/a"), "http://media.example:-");
    EXPECT_EQ(originKey("http://[::1]:80/x"), "http://[::1]:80");
    EXPECT_EQ(originKey("file:///tmp/x"), std::nullopt);
    EXPECT_EQ(originKey("no host"), std::nullopt);
}

} // namespace
} // namespace nimbra
