// The bounded in-memory fetch against the loopback origin: its limit (declared and arriving,
// the exact boundary), refused answers, redirects that keep the first request's Range, the
// trace it leaves, and cancellation.
#include "diagnostics/source_network_diagnostics.h"
#include "http1/bounded_fetch.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace nimbra {
namespace {

using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
namespace snd = SourceNetworkDiagnostics;

class TraceCapture {
public:
    TraceCapture()
    {
        snd::setEventHandler([this](const snd::Event& event) {
            std::lock_guard lock(_lock);
            _events.push_back(event);
        });
    }
    ~TraceCapture() { snd::setEventHandler(nullptr); }
    std::vector<snd::Event> events()
    {
        std::lock_guard lock(_lock);
        return _events;
    }
    std::vector<std::string> phases()
    {
        std::vector<std::string> out;
        for (const auto& event : events())
            out.push_back(event.phase.rawValue);
        return out;
    }

private:
    std::mutex _lock;
    std::vector<snd::Event> _events;
};

BoundedFetch::Result fetch(const std::string& url, int64_t limit, const CancellationToken& token = {})
{
    static auto session = UrlSession::create();
    UrlRequest request(url);
    return BoundedFetch::data(request, session, limit, "Probe", std::nullopt, token);
}

TEST(BoundedFetchTest, ByteLimitFollowsTheDurationWithinItsBounds)
{
    const struct {
        double seconds;
        int64_t bytes;
    } cases[] = {
        {0, 33554432},
        {-1, 33554432},
        {std::numeric_limits<double>::infinity(), 33554432},
        {std::nan(""), 33554432},
        {1, 33554432},
        {6, 120000000},
        {20, 268435456},
        {1e9, 268435456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoundedFetch::byteLimit(c.seconds), c.bytes) << c.seconds << " s";
}

TEST(BoundedFetchTest, TheLimitIsInclusiveAndNothingOfABodyPastItIsKept)
{
    FakeHttpServer server;
    const std::string body(4096, 'x');
    server.on("GET", "/sized").respond(Response::bytes(body));
    server.on("GET", "/unsized").respond(Response::bytes(body).chunked({1000}));
    TraceCapture trace;

    EXPECT_EQ(fetch(server.url("/sized"), 4096).body.size(), 4096u) << "exactly the limit passes";
    EXPECT_EQ(fetch(server.url("/unsized"), 4096).body.size(), 4096u);
    for (const std::string path : {"/sized", "/unsized"}) {
        try {
            fetch(server.url(path), 4095);
            ADD_FAILURE() << path << ": one byte over the limit passed";
        } catch (const BoundedFetch::Exceeded& exceeded) {
            EXPECT_EQ(exceeded.limit, 4095);
        }
    }
    const auto phases = trace.phases();
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "complete"), 2);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "body_limit_exceeded"), 2);
    for (const auto& event : trace.events()) {
        if (event.phase.rawValue == "body_limit_exceeded") {
            EXPECT_FALSE(event.urlErrorCode) << "our own cancellation is not recorded as the fetch's error";
        }
    }
}

TEST(BoundedFetchTest, ADeclaredLengthOverTheLimitFailsBeforeTheBodyIsRead)
{
    FakeHttpServer server;
    // The body is held back: a fetch that waited for it would never end.
    server.on("GET", "/big").respond(Response::bytes(std::string(10000000, 'y')).stallAfter(0));
    EXPECT_THROW(fetch(server.url("/big"), 1048576), BoundedFetch::Exceeded);
    server.releaseStalls();
}

TEST(BoundedFetchTest, ARefusedAnswerComesBackWithAnEmptyBody)
{
    FakeHttpServer server;
    server.on("GET", "/gone").respond(Response::text("not here").setStatus(404));
    TraceCapture trace;
    const auto result = fetch(server.url("/gone"), 1 << 20);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->statusCode, 404);
    EXPECT_TRUE(result.body.empty());
    const auto events = trace.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().phase.rawValue, "complete");
    EXPECT_FALSE(events.back().urlErrorCode);
}

TEST(BoundedFetchTest, ARedirectKeepsTheRangeAndIsTraced)
{
    FakeHttpServer server;
    server.on("GET", "/moved").respond(Response::redirect(302, "/target"));
    server.on("GET", "/target").respond(Response::bytes("abcd").setStatus(206).header("Content-Range", "bytes 0-3/10"));
    TraceCapture trace;
    UrlRequest request(server.url("/moved"));
    request.headers.set("Range", "bytes=0-3");
    const auto result = BoundedFetch::data(request, UrlSession::create(), 1024, "Probe", std::nullopt, {});
    EXPECT_EQ(std::string(result.body.begin(), result.body.end()), "abcd");
    const auto target = server.requestsTo("/target");
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0].header("Range"), "bytes=0-3");
    const auto phases = trace.phases();
    EXPECT_NE(std::find(phases.begin(), phases.end(), "redirect"), phases.end());
    EXPECT_NE(std::find(phases.begin(), phases.end(), "metrics"), phases.end());
    EXPECT_EQ(phases.back(), "complete");
    for (const auto& event : trace.events())
        EXPECT_EQ(event.role.rawValue, "Probe");
}

TEST(BoundedFetchTest, CancellingTheCallerCancelsTheTransfer)
{
    FakeHttpServer server;
    server.on("GET", "/slow").respond(Response::stall());
    CancellationSource source;
    std::thread canceller([&] {
        server.waitForStalled(1, std::chrono::seconds(10));
        source.cancel();
    });
    EXPECT_THROW(fetch(server.url("/slow"), 1024, source.token()), CancellationError);
    canceller.join();
}

} // namespace
} // namespace nimbra
