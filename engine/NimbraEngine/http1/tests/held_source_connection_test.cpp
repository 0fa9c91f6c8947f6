#include "http1/held_source_connection.h"
#include "http1/persistent_http1_connection.h"
#include "source/origin_key.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

using namespace nimbra;
using Framing = PersistentHTTP1Connection::Framing;

TEST(HeldSourceConnection, RequestHeadLines)
{
    HttpHeaders headers{{"Accept", "application/x-mpegURL"}, {"range", "bytes=5-"}, {"CONNECTION", "close"},
                        {"Host", "evil"}, {"accept-encoding", "gzip"}, {"User-Agent", "Tester"}, {"X-Emby-Token", "t"}};
    const std::string head = HeldSourceConnection::requestHead("https://media.example:8443/a%20b/seg.ts?x=1&y=%20#frag",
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
    EXPECT_EQ(HeldSourceConnection::requestHead("http://[::1]/", "::1", 80, false, 10, {}, std::string("UA")),
              "GET / HTTP/1.1\r\nHost: [::1]\r\nRange: bytes=10-\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
              "Connection: keep-alive\r\nUser-Agent: UA\r\n\r\n");
}

TEST(HeldSourceConnection, HeaderInjectionIsRefused)
{
    for (const char* value : {"a\r\nX-Injected: 1", "a\nb", "a\xE2\x80\xA8" "b", "a\xC2\x85"}) {
        try {
            HeldSourceConnection::requestHead("http://h/", "h", 80, false, std::nullopt, HttpHeaders{{"X-Value", value}},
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

TEST(HeldSourceConnection, BodyFramingTable)
{
    using Kind = HeldSourceConnection::BodyFraming::Kind;
    struct Case {
        std::map<std::string, std::string> headers;
        Kind kind;
        int64_t remaining;
    };
    const Case cases[] = {
        {{{"transfer-encoding", "gzip, Chunked"}, {"content-length", "10"}}, Kind::chunked, 0},
        {{{"content-length", "0"}}, Kind::contentLength, 0},
        {{{"content-length", "+42"}}, Kind::contentLength, 42},
        {{{"content-length", "abc"}}, Kind::untilClose, 0},
        {{{"content-length", ""}}, Kind::untilClose, 0},
        {{}, Kind::untilClose, 0},
    };
    for (const Case& c : cases) {
        const auto framing = HeldSourceConnection::bodyFraming(c.headers);
        EXPECT_EQ(framing.kind, c.kind) << c.headers.size();
        EXPECT_EQ(framing.remaining, c.remaining);
    }
}

// The running connection against the loopback origin.
namespace nimbra {
namespace {

using orvane::testing::FakeHttpServer;
using orvane::testing::Response;

// Collects what a held connection reports.
class Collector : public HeldSourceConnectionDelegate {
public:
    int64_t room = 1 << 20;
    bool accept = true;

    bool acceptHeldResponse(const UrlResponse& response, const std::string& url, int64_t) override
    {
        std::lock_guard lock(mutex);
        status = response.statusCode;
        answeredBy = url;
        headers = response.headers;
        return accept;
    }
    int64_t heldRoom(HeldSourceConnection&) override { return room; }
    void deliverHeldBytes(std::vector<uint8_t> bytes, int64_t) override
    {
        std::lock_guard lock(mutex);
        body.append(bytes.begin(), bytes.end());
        ++deliveries;
    }
    void heldConnectionFinished(HeldSourceConnection&, std::exception_ptr e) override
    {
        std::lock_guard lock(mutex);
        finished = true;
        error = e;
        if (e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                errorText = x.what();
            }
        }
        changed.notify_all();
    }
    bool waitFinished()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    int status = 0;
    std::string answeredBy;
    HttpHeaders headers;
    std::string body;
    int deliveries = 0;
    bool finished = false;
    std::exception_ptr error;
    std::string errorText;
};

std::shared_ptr<Collector> run(const std::string& url, std::map<std::string, std::string> headers = {}, int64_t offset = 0,
                               OriginRequestBudget* budget = nullptr, std::function<void(Collector&)> setup = {})
{
    auto collector = std::make_shared<Collector>();
    if (setup)
        setup(*collector);
    HeldSourceConnection::Options options;
    options.url = url;
    options.extraHeaders = std::move(headers);
    options.offset = offset;
    options.budget = budget;
    auto transfer = HeldSourceConnection::create(collector, options);
    transfer->resume();
    EXPECT_TRUE(collector->waitFinished()) << url;
    return collector;
}

const std::map<std::string, std::string> kCredentials = {
    {"Authorization", "MediaBrowser Token=\"abc\""}, {"Cookie", "session=1"}, {"X-Emby-Token", "abc"},
    {"X-Emby-Authorization", "x"}, {"X-MediaBrowser-Token", "abc"}, {"X-Plex-Token", "plex"},
    {"Proxy-Authorization", "Basic y"}, {"X-Client", "orvane"}};

TEST(HeldSourceConnection, CrossOriginRedirectKeepsRangeAndDropsEveryCredential)
{
    FakeHttpServer source;
    FakeHttpServer cdn; // another port: another origin
    cdn.serveBytes("/media", std::string(1000, 'm'));
    source.on("GET", "/media").respond(Response::redirect(302, cdn.url("/media")));
    OriginRequestBudget budget;

    auto collector = run(source.url("/media"), kCredentials, 100, &budget);
    EXPECT_EQ(collector->error, nullptr) << collector->errorText;
    EXPECT_EQ(collector->status, 206);
    EXPECT_EQ(collector->answeredBy, cdn.url("/media"));
    EXPECT_EQ(collector->body, std::string(900, 'm'));

    const auto first = source.lastRequest();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->header("Authorization"), "MediaBrowser Token=\"abc\"");
    EXPECT_EQ(first->header("X-Plex-Token"), "plex");
    const auto redirected = cdn.lastRequest();
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->header("Range"), "bytes=100-");
    for (const char* name : {"Authorization", "Cookie", "X-Emby-Token", "X-Emby-Authorization", "X-MediaBrowser-Token",
                             "X-Plex-Token", "Proxy-Authorization"})
        EXPECT_FALSE(redirected->header(name).has_value()) << name << " crossed to another origin";
    EXPECT_EQ(redirected->header("X-Client"), "orvane");
    EXPECT_EQ(budget.lookupOrigin(*originKey(cdn.url("/media"))), *originKey(source.url("/media")))
        << "the target is folded into the source's budget";
}

TEST(HeldSourceConnection, SameOriginRedirectKeepsCredentialsAndRedirectsAreBounded)
{
    FakeHttpServer server;
    server.serveBytes("/final", "payload");
    server.on("GET", "/moved").respond(Response::redirect(307, "/final"));
    auto kept = run(server.url("/moved"), kCredentials);
    EXPECT_EQ(kept->body, "payload");
    EXPECT_EQ(server.requestsTo("/final").front().header("Cookie"), "session=1");

    server.on("GET", "/r1").respond(Response::redirect(301, "/r2"));
    server.on("GET", "/r2").respond(Response::redirect(301, "/r3"));
    server.on("GET", "/r3").respond(Response::redirect(301, "/final"));
    EXPECT_EQ(run(server.url("/r1"))->body, "payload") << "three redirects are followed";
    server.on("GET", "/r0").respond(Response::redirect(301, "/r1"));
    auto tooMany = run(server.url("/r0"));
    EXPECT_EQ(tooMany->errorText, "too many redirects");
    EXPECT_EQ(tooMany->status, 0);

    server.on("GET", "/bare").respond(Response::status(307));
    EXPECT_EQ(run(server.url("/bare"))->status, 307) << "a redirect without Location is the answer";
}

TEST(HeldSourceConnection, BodyFramings)
{
    FakeHttpServer server;
    server.on("GET", "/chunked")
        .respond(Response::text("hello chunked world, decoded").chunked({3, 5}).chunkExtension(";name=value").trailer("X-T", "1"));
    auto chunked = run(server.url("/chunked"));
    EXPECT_EQ(chunked->error, nullptr) << chunked->errorText;
    EXPECT_EQ(chunked->body, "hello chunked world, decoded");
    EXPECT_GT(chunked->deliveries, 1);

    server.on("GET", "/empty").respond(Response::text(""));
    EXPECT_EQ(run(server.url("/empty"))->body, "");
    server.on("GET", "/close").respond(Response::text("until the end").untilClose());
    EXPECT_EQ(run(server.url("/close"))->body, "until the end");
    server.on("GET", "/cut").respond(Response::text("0123456789").chunked({4}).resetAfter(3));
    EXPECT_FALSE(run(server.url("/cut"))->errorText.empty()) << "a chunked body that ends early is a failure";

    server.serveBytes("/paused", std::string(100, 'p'));
    auto paused = run(server.url("/paused"), {}, 0, nullptr, [](Collector& c) { c.room = 0; });
    EXPECT_EQ(paused->error, nullptr) << "no room ends the transfer without an error";
    EXPECT_EQ(paused->body, "");
}

TEST(HeldSourceConnection, RequestHeadRefusesLineBreaksBeforeSending)
{
    FakeHttpServer server;
    server.serveBytes("/media", "x");
    auto refused = run(server.url("/media"), {{"X-Evil", "a\r\nInjected: 1"}});
    EXPECT_EQ(refused->errorText, "a line break in the request field X-Evil");
    EXPECT_EQ(server.requestCount(), 0u);
    auto unsupported = run("ftp://127.0.0.1/x");
    EXPECT_EQ(unsupported->errorText, "unsupported URL for a held connection: ftp://127.0.0.1/x");
}

TEST(HeldSourceConnection, CancelEndsWithoutAnErrorAndReleasesTheTicketOnce)
{
    FakeHttpServer server;
    server.on("GET", "/stall").respond(Response::text(std::string(1000, 's')).stallAfter(10));
    OriginRequestBudget budget;
    auto collector = std::make_shared<Collector>();
    HeldSourceConnection::Options options;
    options.url = server.url("/stall");
    options.budget = &budget;
    options.ticket = budget.tryAcquire(options.url, "held");
    auto transfer = HeldSourceConnection::create(collector, options);
    transfer->resume();
    ASSERT_TRUE(server.waitForStalled(1, std::chrono::seconds(10)));
    transfer->cancel();
    transfer->cancel();
    ASSERT_TRUE(collector->waitFinished());
    EXPECT_EQ(collector->error, nullptr);
    EXPECT_EQ(budget.snapshot(options.url)->inflight, 1);
    transfer->releaseTicket();
    transfer->releaseTicket();
    EXPECT_EQ(budget.snapshot(options.url)->inflight, 0);
    server.releaseStalls();
}

} // namespace
} // namespace nimbra
