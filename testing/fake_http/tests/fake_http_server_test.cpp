#include "curl_client.h"

#include <fake_http/fake_http_server.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using namespace orvane::testing;

namespace {

// Sends raw bytes and reads until the server closes (or the limit passes).
std::string rawExchange(std::uint16_t port, const std::string& request, std::chrono::milliseconds limit = 5s)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    timeval timeout{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

} // namespace

TEST(FakeHttpServer, RecordsRequestsInOrderWithQueryHeadersBodyAndConnection)
{
    FakeHttpServer server;
    server.on("POST", "/api/items").respond(Response::json(R"({"ok":true})", 201));
    server.on("GET", "/api/items").respond(Response::text("list"));

    CURL* handle = curl_easy_init();
    curl::HeaderSlist headers{"X-Emby-Token: abc", "X-Repeat: one", "X-Repeat: two", "Content-Type: application/json"};
    auto posted = curl::perform(handle, server.url("/api/items?z=9&a=1&a=2&name=A%20B+C&flag&enc=%2F%26"), [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, R"({"Name":"x"})");
    });
    ASSERT_TRUE(posted.ok()) << posted.error();
    EXPECT_EQ(posted.status, 201);
    EXPECT_EQ(posted.body, R"({"ok":true})");
    auto listed = curl::perform(handle, server.url("/api/items"), [](CURL* h) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    });
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed.body, "list");
    curl_easy_cleanup(handle);
    auto missing = curl::fetch(server.url("/nowhere"));
    EXPECT_EQ(missing.status, 404);

    ASSERT_TRUE(server.waitForRequests(3, 5s));
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    const auto& post = log[0];
    EXPECT_EQ(post.index, 0u);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/api/items");
    EXPECT_EQ(post.rawQuery, "z=9&a=1&a=2&name=A%20B+C&flag&enc=%2F%26");
    EXPECT_EQ(post.queryKeys(), (std::vector<std::string>{"z", "a", "a", "name", "flag", "enc"}));
    EXPECT_EQ(post.queryValues("a"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(post.queryValue("name"), "A B C");
    EXPECT_EQ(post.query[3].rawValue, "A%20B+C");
    EXPECT_FALSE(post.query[4].hasValue);
    EXPECT_EQ(post.queryValue("enc"), "/&");
    EXPECT_EQ(post.header("x-emby-token"), "abc");
    EXPECT_EQ(post.headers.getAll("X-REPEAT"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(post.body, R"({"Name":"x"})");
    EXPECT_FALSE(post.tls);

    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].connectionId, post.connectionId) << "the reused handle keeps the connection alive";
    EXPECT_NE(log[2].connectionId, post.connectionId);
    EXPECT_EQ(log[2].path, "/nowhere");
    EXPECT_EQ(server.requestsTo("/api/items").size(), 2u);
}

TEST(FakeHttpServer, DecodesChunkedUploadsAndAnswersExpectContinue)
{
    FakeHttpServer server;
    server.on("PUT", "/upload").respond(Response::status(204));
    const std::string payload(200 * 1024, 'q');
    std::size_t offset = 0;
    struct Source {
        const std::string* data;
        std::size_t* offset;
    } source{&payload, &offset};
    curl::HeaderSlist headers{"Transfer-Encoding: chunked"};
    auto result = curl::fetch(server.url("/upload"), [&](CURL* h) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_READDATA, &source);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, +[](char* buffer, std::size_t size, std::size_t count, void* user) {
            auto* s = static_cast<Source*>(user);
            const std::size_t n = std::min(size * count, std::min<std::size_t>(7000, s->data->size() - *s->offset));
            std::memcpy(buffer, s->data->data() + *s->offset, n);
            *s->offset += n;
            return n;
        });
    });
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.status, 204);
    auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(request->body, payload);
}

TEST(FakeHttpServer, RoutesQueuesHandlersPrefixesPredicatesAndOverrides)
{
    FakeHttpServer server;
    auto& limited = server.on("GET", "/stream")
                        .respond(Response::status(429).retryAfter("2"))
                        .respond(Response::status(429).retryAfter("2"))
                        .respond(Response::text("partial").setStatus(206));
    server.onPrefix("", "/Items/").handle([](const RecordedRequest& r) {
        return Response::text(r.method + " " + r.decodedPath);
    });
    server.onMatch([](const RecordedRequest& r) { return r.header("X-Special").has_value(); })
        .respond(Response::text("special"));
    server.on("GET", "/over").respond(Response::text("first"));
    server.on("GET", "/over").respond(Response::text("second"));
    server.setDefaultResponse(Response::status(418));
    server.on("GET", "/throws").handle([](const RecordedRequest&) -> Response { throw std::runtime_error("boom"); });
    auto thrown = curl::fetch(server.url("/throws"));
    EXPECT_EQ(thrown.status, 500);
    EXPECT_EQ(thrown.body, "handler threw: boom\n");

    std::vector<long> statuses;
    for (int i = 0; i < 4; ++i)
        statuses.push_back(curl::fetch(server.url("/stream")).status);
    EXPECT_EQ(statuses, (std::vector<long>{429, 429, 206, 206}));
    EXPECT_EQ(limited.hits(), 4u);
    auto retry = curl::fetch(server.url("/stream"));
    EXPECT_EQ(retry.body, "partial");

    EXPECT_EQ(curl::fetch(server.url("/Items/a%20b")).body, "GET /Items/a b");
    curl::HeaderSlist special{"X-Special: 1"};
    EXPECT_EQ(curl::fetch(server.url("/Items/x"), [&](CURL* h) { curl_easy_setopt(h, CURLOPT_HTTPHEADER, special.get()); }).body,
              "special")
        << "the most recently added matching route answers";
    EXPECT_EQ(curl::fetch(server.url("/over")).body, "second");
    EXPECT_EQ(curl::fetch(server.url("/none")).status, 418);

    // HEAD is answered by the GET route: the head with its Content-Length, no body.
    auto head = curl::fetch(server.url("/over"), [](CURL* h) { curl_easy_setopt(h, CURLOPT_NOBODY, 1L); });
    ASSERT_TRUE(head.ok()) << head.error();
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_NE(std::find(head.headerLines.begin(), head.headerLines.end(), "Content-Length: 6"), head.headerLines.end());

    server.clearRoutes();
    EXPECT_EQ(curl::fetch(server.url("/over")).status, 418);
}

TEST(FakeHttpServer, DelaysTheHeadAndThrottlesTheBody)
{
    FakeHttpServer server;
    server.on("GET", "/slow").respond(Response::text("late").delayHead(300ms));
    server.on("GET", "/throttled").respond(Response::bytes(std::string(20000, 'x')).throttle(50000));
    auto slow = curl::fetch(server.url("/slow"));
    ASSERT_TRUE(slow.ok());
    EXPECT_GE(slow.elapsed, 280ms);
    auto timedOut = curl::fetch(server.url("/slow"), [](CURL* h) { curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 50L); });
    EXPECT_EQ(timedOut.code, CURLE_OPERATION_TIMEDOUT);
    auto throttled = curl::fetch(server.url("/throttled"));
    ASSERT_TRUE(throttled.ok());
    EXPECT_EQ(throttled.body.size(), 20000u);
    EXPECT_GE(throttled.elapsed, 300ms) << "20000 bytes at 50000 B/s take about 400 ms";
}

TEST(FakeHttpServer, BrokenBodiesAreErrorsForTheClient)
{
    FakeHttpServer server;
    const std::string body(256 * 1024, 'b');
    server.on("GET", "/reset").respond(Response::bytes(body).resetAfter(1000));
    server.on("GET", "/close").respond(Response::bytes(body).closeAfter(1000));
    server.on("GET", "/chunked-reset").respond(Response::bytes(body).chunked({4096}).resetAfter(10000));
    server.on("GET", "/until-close").respond(Response::bytes(body).untilClose());

    auto reset = curl::fetch(server.url("/reset"));
    EXPECT_FALSE(reset.ok());
    EXPECT_LE(reset.body.size(), 1000u);
    auto closed = curl::fetch(server.url("/close"));
    EXPECT_EQ(closed.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(closed.body.size(), 1000u);
    auto chunkedReset = curl::fetch(server.url("/chunked-reset"));
    EXPECT_FALSE(chunkedReset.ok());
    EXPECT_LE(chunkedReset.body.size(), 10000u);
    auto untilClose = curl::fetch(server.url("/until-close"));
    ASSERT_TRUE(untilClose.ok()) << untilClose.error();
    EXPECT_EQ(untilClose.body, body);
    EXPECT_EQ(std::count_if(untilClose.headerLines.begin(), untilClose.headerLines.end(),
                            [](const std::string& l) { return l.starts_with("Content-Length"); }),
              0);
}

TEST(FakeHttpServer, RedirectsAreFollowedAndLogged)
{
    FakeHttpServer server;
    FakeHttpServer other(FakeHttpServer::Options{"127.0.0.2", 0, std::nullopt});
    ASSERT_NE(server.origin(), other.origin());
    server.on("GET", "/old").respond(Response::redirect(301, "/new"));
    server.on("GET", "/new").respond(Response::text("moved here"));
    server.on("POST", "/form").respond(Response::redirect(303, "/result"));
    server.on("GET", "/result").respond(Response::text("see other"));
    server.on("POST", "/keep").respond(Response::redirect(307, other.url("/landing")));
    other.on("POST", "/landing").handle([](const RecordedRequest& r) { return Response::text("got " + r.body); });

    auto followed = curl::fetch(server.url("/old"), [](CURL* h) { curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L); });
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed.body, "moved here");
    auto notFollowed = curl::fetch(server.url("/old"));
    EXPECT_EQ(notFollowed.status, 301);
    EXPECT_NE(std::find(notFollowed.headerLines.begin(), notFollowed.headerLines.end(), "Location: /new"),
              notFollowed.headerLines.end());

    auto seeOther = curl::fetch(server.url("/form"), [](CURL* h) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "a=1");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    });
    EXPECT_EQ(seeOther.body, "see other");
    auto kept = curl::fetch(server.url("/keep"), [](CURL* h) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "payload");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    });
    EXPECT_EQ(kept.body, "got payload") << "307 keeps the method and body across origins";

    std::vector<std::string> seen;
    for (const auto& r : server.requests())
        seen.push_back(r.method + " " + r.path);
    EXPECT_EQ(seen, (std::vector<std::string>{"GET /old", "GET /new", "GET /old", "POST /form", "GET /result", "POST /keep"}));
    EXPECT_EQ(other.requestCount(), 1u);
}

TEST(FakeHttpServer, ChunkedBodiesCarryExtensionsAndTrailers)
{
    FakeHttpServer server;
    server.on("GET", "/chunks").respond(Response::text("hello, chunked world")
                                            .chunked({5, 3})
                                            .chunkExtension("sig=abc")
                                            .trailer("X-Checksum", "1234")
                                            .delayBetweenChunks(5ms));
    auto result = curl::fetch(server.url("/chunks"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.body, "hello, chunked world");
    EXPECT_NE(std::find(result.headerLines.begin(), result.headerLines.end(), "X-Checksum: 1234"), result.headerLines.end())
        << "libcurl hands trailers to the header callback";

    const std::string wire = rawExchange(server.port(), "GET /chunks HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(wire.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    const auto bodyStart = wire.find("\r\n\r\n") + 4;
    EXPECT_EQ(wire.substr(bodyStart),
              "5;sig=abc\r\nhello\r\n3;sig=abc\r\n, c\r\n3;sig=abc\r\nhun\r\n3;sig=abc\r\nked\r\n3;sig=abc\r\n wo\r\n"
              "3;sig=abc\r\nrld\r\n0;sig=abc\r\nX-Checksum: 1234\r\n\r\n");
}

TEST(FakeHttpServer, ServesConnectionsConcurrentlyAndStopsWithClientsStalled)
{
    auto server = std::make_unique<FakeHttpServer>();
    server->on("GET", "/stall").respond(Response::stall());
    server->on("GET", "/mid").respond(Response::bytes(std::string(5000, 'm')).stallAfter(100));
    server->on("GET", "/released").respond(Response::text("released").stallAfter(3));
    const std::string url = server->url("/stall");
    const std::string midUrl = server->url("/mid");

    server->on("GET", "/released-chunked").respond(Response::text("chunked release").chunked({4}).stallAfter(0));
    for (const char* path : {"/released", "/released-chunked"}) {
        auto released = std::async(std::launch::async, [&] { return curl::fetch(server->url(path)); });
        ASSERT_TRUE(server->waitForStalled(1, 5s)) << path;
        server->releaseStalls();
        auto releasedResult = released.get();
        ASSERT_TRUE(releasedResult.ok()) << path << ": " << releasedResult.error();
        EXPECT_EQ(releasedResult.body, path == std::string("/released") ? "released" : "chunked release");
    }

    std::vector<std::future<curl::Result>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(std::async(std::launch::async, [url] { return curl::fetch(url); }));
    clients.push_back(std::async(std::launch::async, [midUrl] { return curl::fetch(midUrl); }));
    ASSERT_TRUE(server->waitForStalled(4, 5s)) << "each connection is served on its own thread";
    EXPECT_GE(server->openConnections(), 4u);

    const auto start = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    for (auto& client : clients) {
        auto result = client.get();
        EXPECT_FALSE(result.ok()) << "a stalled request ends with an error when the server stops";
    }
}

TEST(FakeHttpServer, FixedPortInstanceAndMalformedRequests)
{
    std::uint16_t port = 0;
    {
        FakeHttpServer probe;
        port = probe.port();
    }
    FakeHttpServer fixed(FakeHttpServer::Options{"127.0.0.1", port, std::nullopt});
    EXPECT_EQ(fixed.port(), port);
    EXPECT_EQ(fixed.origin(), "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(fixed.url("/a?b=c", "localhost"), "http://localhost:" + std::to_string(port) + "/a?b=c");

    const std::string answer = rawExchange(fixed.port(), "NONSENSE\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
    EXPECT_EQ(fixed.requestCount(), 0u);
    const std::string oversize = rawExchange(fixed.port(), "GET / HTTP/1.1\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n");
    EXPECT_TRUE(oversize.starts_with("HTTP/1.1 431 ")) << oversize.substr(0, 40);
}
