#include "diagnostics/engine_log.h"
#include "platform/url_session.h"
#include "source/reader_transport_log.h"

#include <gtest/gtest.h>

#include <mutex>

namespace nimbra {
namespace {

struct Lines {
    Lines()
    {
        EngineLog::setSystemLogWriter([this](EngineLog::Category, EngineLog::Level, const std::string& line) {
            std::lock_guard lock(mutex);
            if (line.find("[AVIOReader]") != std::string::npos)
                lines.push_back(line);
        });
    }
    ~Lines() { EngineLog::setSystemLogWriter({}); }
    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ReaderTransportLogTest, ProtocolOnceAndReuseAtTheFourthConnection)
{
    ReaderTransportLog::resetForTesting();
    Lines lines;
    ReaderTransportLog::note("h2", false, "https://a:-");
    ReaderTransportLog::note("http/1.1", false, "https://b:-");
    auto first = lines.take();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(endsWith(first[0], "(multiplexed, so a per-session connection cap bounds nothing)"));
    EXPECT_TRUE(endsWith(first[1], "(one request per connection, so a per-session connection cap bounds requests)"));

    for (int i = 0; i < 3; ++i)
        ReaderTransportLog::note("http/1.1", false, "https://b:-");
    auto reuse = lines.take();
    ASSERT_EQ(reuse.size(), 1u);
    EXPECT_EQ(reuse[0], "[AVIOReader] origin connections: 0 of 4 reader connections reused at https://b:-, every one "
                        "paid a fresh handshake");
    ReaderTransportLog::note("http/1.1", true, "https://b:-");
    EXPECT_TRUE(lines.take().empty()) << "the reuse line is logged once";

    for (int i = 0; i < 4; ++i)
        ReaderTransportLog::note("http/1.1", i == 2, "https://c:-");
    auto one = lines.take();
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1], "[AVIOReader] origin connections: 1 of 4 reader connections reused at https://c:-");

    UrlSessionTaskMetrics metrics;
    metrics.transactionMetrics.emplace_back();
    ReaderTransportLog::record(metrics, "https://d.example/x");
    EXPECT_TRUE(lines.take().empty()) << "no protocol name: no tally";
}

TEST(ReaderTransportLogTest, SlowReadLine)
{
    ReaderReadStats stats;
    stats.stallWaits = 2;
    stats.stallWaitMs = 1500.7;
    stats.connectMs = 900;
    EXPECT_EQ(ReaderTransportLog::logSlowRead(0, 1, 1, std::nullopt, 1999, stats), std::nullopt);
    const auto line = ReaderTransportLog::logSlowRead(4096, 1, 2, std::nullopt, 2000, stats);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "[AVIOReader] slow read: 2000ms at offset=4096 detour=0(0ms,0fetch) stallWaits=2(1500ms,0signaled) "
                     "tailWaits=0(0ms) reconnects=0 backoff=0ms lockWait=0ms connect=900ms staleGenDropped=0b iters=0 "
                     "unaccounted=0ms gen=1->2");
    OriginRequestBudget::Snapshot snapshot;
    snapshot.inflight = 1;
    snapshot.peakInflight = 2;
    EXPECT_TRUE(endsWith(*ReaderTransportLog::logSlowRead(0, 1, 1, snapshot, 3000, stats),
                         "gen=1->1 origin=1inflight/2peak limit=none"));
}

} // namespace
} // namespace nimbra
