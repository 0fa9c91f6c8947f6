#include "source/held_source_transfer.h"
#include "source/origin_key.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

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
    int64_t heldRoom(HeldSourceTransfer&) override { return room; }
    void deliverHeldBytes(std::vector<uint8_t> bytes, int64_t) override
    {
        std::lock_guard lock(mutex);
        body.append(bytes.begin(), bytes.end());
        ++deliveries;
    }
    void heldConnectionFinished(HeldSourceTransfer&, std::exception_ptr e) override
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
    HeldSourceTransfer::Options options;
    options.url = url;
    options.extraHeaders = std::move(headers);
    options.offset = offset;
    options.budget = budget;
    auto transfer = HeldSourceTransfer::create(collector, options);
    transfer->resume();
    EXPECT_TRUE(collector->waitFinished()) << url;
    return collector;
}

const std::map<std::string, std::string> kCredentials = {
    {"Authorization", "MediaBrowser Token=\"abc\""}, {"Cookie", "session=1"}, {"X-Emby-Token", "abc"},
    {"X-Emby-Authorization", "x"}, {"X-MediaBrowser-Token", "abc"}, {"X-Plex-Token", "plex"},
    {"Proxy-Authorization", "Basic y"}, {"X-Client", "orvane"}};

TEST(HeldSourceTransferTest, CrossOriginRedirectKeepsRangeAndDropsEveryCredential)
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

TEST(HeldSourceTransferTest, SameOriginRedirectKeepsCredentialsAndRedirectsAreBounded)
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

TEST(HeldSourceTransferTest, BodyFramings)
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

TEST(HeldSourceTransferTest, RequestHeadRefusesLineBreaksBeforeSending)
{
    FakeHttpServer server;
    server.serveBytes("/media", "x");
    auto refused = run(server.url("/media"), {{"X-Evil", "a\r\nInjected: 1"}});
    EXPECT_EQ(refused->errorText, "a line break in the request field X-Evil");
    EXPECT_EQ(server.requestCount(), 0u);
    auto unsupported = run("ftp://127.0.0.1/x");
    EXPECT_EQ(unsupported->errorText, "unsupported URL for a held connection: ftp://127.0.0.1/x");
}

TEST(HeldSourceTransferTest, CancelEndsWithoutAnErrorAndReleasesTheTicketOnce)
{
    FakeHttpServer server;
    server.on("GET", "/stall").respond(Response::text(std::string(1000, 's')).stallAfter(10));
    OriginRequestBudget budget;
    auto collector = std::make_shared<Collector>();
    HeldSourceTransfer::Options options;
    options.url = server.url("/stall");
    options.budget = &budget;
    options.ticket = budget.tryAcquire(options.url, "held");
    auto transfer = HeldSourceTransfer::create(collector, options);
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
