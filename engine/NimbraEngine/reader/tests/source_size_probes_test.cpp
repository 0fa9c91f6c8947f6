// The size probes alone, over a stand-in reader, against the loopback origin.
#include "reader/source_size_probes.h"

#include "http1/bounded_fetch.h"
#include "platform/cancellation.h"
#include "platform/virtual_engine_clock.h"
#include "reader_test_support.h"
#include "source/source_size_memo.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <future>
#include <mutex>

namespace nimbra {
namespace {

using orvane::testing::FakeHttpServer;
using orvane::testing::Response;

// A stand-in for the reader the probes serve: plain requests, lines and pins recorded.
class StandInReader : public SourceSizeProbes::Host {
public:
    explicit StandInReader(std::string url) : url(std::move(url)) {}

    std::string effectiveURL() const override { return url; }
    void applyRequestHeaders(UrlRequest&) const override {}
    std::map<std::string, std::string> requestHeaders(const std::optional<std::string>&) const override { return {}; }
    bool isClosed() const override { return false; }
    void cacheResolvedURL(const std::optional<std::string>& resolved) override
    {
        std::lock_guard lock(mutex);
        pinned = resolved;
    }
    void recordOriginRefusal(int status, double, const std::optional<std::string>&) override
    {
        std::lock_guard lock(mutex);
        refusals.push_back(status);
    }
    void recordTransportSecurityFailure(const std::optional<UrlError>&) override {}
    void log(const std::string& message, bool) const override
    {
        std::lock_guard lock(mutex);
        lines.push_back(message);
    }
    std::optional<UrlResponse> fetchOnce(UrlRequest request, const std::string&, double, double) override
    {
        return BoundedFetch::run(request, session, 1 << 20, std::nullopt, CancellationToken()).response;
    }
    std::optional<OriginRequestBudget::Ticket> takeSlot(const std::string&, const std::string&, double) override
    {
        return std::nullopt;
    }
    void drainCancelledProbeRequest(const std::function<bool(std::chrono::milliseconds)>&) override {}

    bool logged(const std::string& fragment) const
    {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (line.find(fragment) != std::string::npos)
                return true;
        return false;
    }

    const std::string url;
    std::shared_ptr<UrlSession> session = UrlSession::create(UrlSessionConfiguration{});
    mutable std::mutex mutex;
    mutable std::vector<std::string> lines;
    std::optional<std::string> pinned;
    std::vector<int> refusals;
};

SourceSizeProbes::Settings settingsFor(const std::string& url, OriginRequestBudget& budget)
{
    SourceSizeProbes::Settings settings;
    settings.url = url;
    settings.label = "test";
    settings.openDiagnosticID = "probe01";
    settings.sizeProbeTimeout = 20;
    settings.budget = &budget;
    return settings;
}

class SourceSizeProbesTest : public readertest::ProcessBooksTest {};

TEST_F(SourceSizeProbesTest, FindsTheSizeStaggeredOrOneAtATimeAndRemembersIt)
{
    FakeHttpServer server;
    server.serveBytes("/media", readertest::payload(123457));
    for (const bool serial : {false, true}) {
        SourceSizeMemo::removeAllForTesting();
        OriginRequestBudget budget;
        const std::string url = server.url("/media");
        if (serial)
            budget.setHostLimit(1, url);
        auto reader = std::make_shared<StandInReader>(url);
        SourceSizeProbes probes(settingsFor(url, budget));
        EXPECT_EQ(probes.resolveKeepingSeekability(reader), 123457) << serial;
        EXPECT_EQ(SourceSizeMemo::lookup(url), 123457) << serial;
        EXPECT_TRUE(reader->logged(serial ? "mode=serial" : "mode=staggered")) << serial;
        EXPECT_TRUE(reader->logged("phase=size-probe method=GET range=bytes=0- ")) << serial;
        EXPECT_TRUE(reader->logged("size=123457 outcome=signaled")) << serial;
    }
}

TEST_F(SourceSizeProbesTest, ARememberedSizeKeepsTheSourceSeekableWhenEveryProbeComesBackEmpty)
{
    FakeHttpServer server;
    server.on("*", "/gone").respond(Response::status(404));
    const std::string url = server.url("/gone");
    OriginRequestBudget budget;
    auto reader = std::make_shared<StandInReader>(url);
    auto clock = std::make_shared<VirtualEngineClock>();
    auto settings = settingsFor(url, budget);
    settings.clock = clock;
    SourceSizeProbes probes(settings);
    auto resolved = std::async(std::launch::async, [&] { return probes.resolveKeepingSeekability(reader); });
    // The HEAD and the two-byte range wait 0.75 s on the engine's clock after the first probe.
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return server.requestCount() == 1 && clock->pendingTimerCount() >= 2; }));
    clock->advance(std::chrono::milliseconds(749));
    EXPECT_EQ(server.requestCount(), 1u);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(resolved.get(), -1);
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_TRUE(reader->logged("phase=size-probes result=unresolved"));

    SourceSizeMemo::remember(5000, url);
    resolved = std::async(std::launch::async, [&] { return probes.resolveKeepingSeekability(reader); });
    ASSERT_TRUE(orvane::testing::pollUntil([&] { return server.requestCount() == 4 && clock->pendingTimerCount() >= 2; }));
    clock->advance(std::chrono::milliseconds(750));
    EXPECT_EQ(resolved.get(), 5000);
    EXPECT_TRUE(reader->logged("size probe empty; reusing cached 5000 bytes"));
}

TEST_F(SourceSizeProbesTest, TheRangeAuditTellsARealRangeRefusalFromAnOpenThatOnlyLooked)
{
    FakeHttpServer server;
    server.serveBytes("/ranges", readertest::payload(4096));
    server.on("GET", "/whole").respond(Response::bytes(readertest::payload(4096)));
    OriginRequestBudget budget;
    for (const auto& [path, ignored] : {std::pair{"/ranges", false}, std::pair{"/whole", true}}) {
        const std::string url = server.url(path);
        auto reader = std::make_shared<StandInReader>(url);
        SourceSizeProbes probes(settingsFor(url, budget));
        EXPECT_EQ(probes.rangeIgnoredAfterAudit(reader, 4096), ignored) << path;
        EXPECT_EQ(server.lastRequest()->header("Range"), "bytes=1-1") << path;
    }
}

} // namespace
} // namespace nimbra
