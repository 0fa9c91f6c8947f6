#include "http1/held_source_connection.h"
#include "http1/persistent_http1_connection.h"

#include <gtest/gtest.h>

using namespace nimbra;
using Framing = PersistentHTTP1Connection::Framing;

TEST(HeldSourceConnection, RequestHeadLines)
{
    HttpHeaders headers{{"Accept", "application/x-mpegURL"}, {"range", "bytes=5-"}, {"CONNECTION", "close"},
                        {"Host", "evil"}, {"accept-encoding", "gzip"}, {"User-Agent", "Tester"}, {"X-Emby-Token", "t"}};
    const std::string head = HeldSourceConnection::buildRequestHead("https://media.example:8443/a%20b/seg.ts?x=1&y=%20#frag",
                                                                    "media.example", 8443, true, std::nullopt, headers,
                                                                    std::nullopt);
    EXPECT_EQ(head,
              "GET /a%20b/seg.ts?x=1&y=%20 HTTP/1.1\r\n"
              "Host: media.example:8443\r\n"
              "Accept-Encoding: identity\r\n"
              "Connection: keep-alive\r\n"
              "Accept: application/x-mpegURL\r\n"
              "User-Agent: Tester\r\n"
              "X-Emby-Token: t\r\n\r\n");
    EXPECT_EQ(HeldSourceConnection::buildRequestHead("http://[::1]/", "::1", 80, false, 10, {}, std::string("UA")),
              "GET / HTTP/1.1\r\nHost: [::1]\r\nRange: bytes=10-\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
              "Connection: keep-alive\r\nUser-Agent: UA\r\n\r\n");
}

TEST(HeldSourceConnection, HeaderInjectionIsRefused)
{
    for (const char* value : {"a\r\nX-Injected: 1", "a\nb", "a\xE2\x80\xA8" "b", "a\xC2\x85"}) {
        try {
            HeldSourceConnection::buildRequestHead("http://h/", "h", 80, false, std::nullopt, HttpHeaders{{"X-Value", value}},
                                                   std::nullopt);
            ADD_FAILURE() << "accepted " << value;
        } catch (const HeldSourceConnection::ConnectionError& error) {
            EXPECT_EQ(error.errorCase(), HeldSourceConnection::ConnectionError::Case::invalidHeaderField);
            EXPECT_EQ(error.detail(), "X-Value");
        }
    }
}

TEST(HeldSourceConnection, ResponseHeadParsing)
{
    auto head = HeldSourceConnection::parseResponseHead(
        "HTTP/1.1 206 Partial Content\r\nContent-Length:  42 \r\nSet-Cookie: a\r\nset-cookie: b\r\nno colon\r\nX-Bad: \xFF");
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(head.statusLine, "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(head.header("content-length"), "42");
    EXPECT_EQ(head.header("set-cookie"), "a, b");
    EXPECT_EQ(head.header("x-bad"), "\xEF\xBF\xBD");
    EXPECT_EQ(head.headers.size(), 3u);
    EXPECT_THROW(HeldSourceConnection::parseResponseHead("HTTP/1.1 OK"), HeldSourceConnection::ConnectionError);
    EXPECT_THROW(HeldSourceConnection::parseResponseHead("garbage"), HeldSourceConnection::ConnectionError);
}

TEST(PersistentHTTP1Connection, FramingTable)
{
    struct Case {
        int status;
        std::string head;
        Framing::Kind kind;
        int64_t remaining;
    };
    const Case cases[] = {
        {204, "HTTP/1.1 204 No Content\r\nContent-Length: 10", Framing::Kind::empty, 0},
        {304, "HTTP/1.1 304 Not Modified\r\nContent-Length: 10", Framing::Kind::empty, 0},
        {101, "HTTP/1.1 101 Switching", Framing::Kind::empty, 0},
        {200, "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 10", Framing::Kind::chunked, 0},
        {200, "HTTP/1.1 200 OK\r\nContent-Length: -5", Framing::Kind::untilClose, 0},
        {200, "HTTP/1.1 200 OK\r\nContent-Length: 12x", Framing::Kind::untilClose, 0},
        {200, "HTTP/1.1 200 OK\r\nContent-Length:", Framing::Kind::untilClose, 0},
        {200, "HTTP/1.1 200 OK\r\nContent-Length: +42", Framing::Kind::identity, 42},
        {200, "HTTP/1.1 200 OK", Framing::Kind::untilClose, 0},
    };
    for (const Case& c : cases) {
        const auto framing = PersistentHTTP1Connection::framing(c.status, HeldSourceConnection::parseResponseHead(c.head));
        EXPECT_EQ(framing.kind, c.kind) << c.head;
        EXPECT_EQ(framing.remaining, c.remaining) << c.head;
    }
}

TEST(PersistentHTTP1Connection, ReuseVerdictTable)
{
    auto verdict = [](const std::string& head, Framing framing) {
        return PersistentHTTP1Connection::reuseVerdict(HeldSourceConnection::parseResponseHead(head), framing);
    };
    EXPECT_EQ(verdict("HTTP/1.1 200 OK", Framing::untilClose()), "body framed by close");
    EXPECT_EQ(verdict("HTTP/1.1 200 OK\r\nConnection: Keep-Alive, Close", Framing::identity(0)), "server close");
    EXPECT_EQ(verdict("HTTP/1.0 200 OK", Framing::identity(0)), "not HTTP/1.1 (HTTP/1.0)");
    EXPECT_EQ(verdict("HTTP/1.1 200 OK\r\nConnection: keep-alive,,", Framing::identity(0)), std::nullopt);
    EXPECT_EQ(PersistentHTTP1Connection::reuseVerdict(std::nullopt, Framing::empty()), std::nullopt);
}

TEST(PersistentHTTP1Connection, ErrorDescriptions)
{
    using E = PersistentHTTP1Connection::ConnectionError;
    EXPECT_EQ(E::stalled(30, "1/? bytes in 0.3 s").description(), "body stalled, no bytes for 30 s after 1/? bytes in 0.3 s");
    EXPECT_EQ(E::staleKeepAlive().description(), "keep-alive connection closed by the origin");
    EXPECT_EQ(E::headDeadlineExceeded().description(), "no response head within 45 s");
    EXPECT_EQ(E::malformed("x").description(), "malformed HTTP response: x");
    EXPECT_EQ(E::unsupportedURL("ftp://h/").description(), "unsupported URL for a persistent connection: ftp://h/");
    EXPECT_EQ(E::tooManyRedirects().description(), "too many redirects");
    EXPECT_EQ(PersistentHTTP1Connection::discardedProgress(12), "12 discarded bytes");
}
