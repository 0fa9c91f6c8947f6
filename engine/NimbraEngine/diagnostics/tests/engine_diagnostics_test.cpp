#include "diagnostics/engine_diagnostics.h"
#include "diagnostics/packet_census.h"
#include "diagnostics/process_samplers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/virtual_engine_clock.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace {

using namespace nimbra;
using namespace std::chrono_literals;

TEST(EngineDiagnosticsTest, QosLabelsAndFourCC)
{
    const std::pair<QoSClass, const char*> labels[] = {
        {QoSClass::background, "background"},
        {QoSClass::utility, "utility"},
        {QoSClass::standard, "default"},
        {QoSClass::userInitiated, "userInitiated"},
        {QoSClass::userInteractive, "userInteractive"},
        {QoSClass::unspecified, "unspecified"},
        {static_cast<QoSClass>(42), "unspecified"},
    };
    for (const auto& [qos, text] : labels)
        EXPECT_EQ(EngineDiagnostics::qosLabel(qos), text);

    EXPECT_EQ(EngineDiagnostics::fourCC(0x61766331), "avc1");
    EXPECT_EQ(EngineDiagnostics::fourCC(0x68766331), "hvc1");
    EXPECT_EQ(EngineDiagnostics::fourCC(0x00ff2041), ".. A");
    EXPECT_EQ(EngineDiagnostics::fourCC(0x7f7e1f20), ".~. ");
}

TEST(EngineDiagnosticsTest, ResetEmptiesTelemetryAndCacheStatus)
{
    EngineDiagnostics d;
    d.liveTelemetry.set(LiveTelemetry{});
    d.sessionCacheStatus.set(SessionCacheStatus::nativeRemoteHLS(5));
    d.reset();
    EXPECT_FALSE(d.liveTelemetry.value());
    EXPECT_EQ(d.sessionCacheStatus.value(), SessionCacheStatus::empty());
}

TEST(LiveTelemetrySamplerTest, TicksOnTheQueueClockAndPublishes)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto queue = SerialQueue::create("telemetry.test", clock);
    auto diagnostics = std::make_shared<EngineDiagnostics>();
    std::atomic<int64_t> fetched{0};
    std::atomic<int> refreshes{0};
    LiveTelemetrySampler::Readers readers;
    readers.residentMegabytes = [] { return std::optional<double>(123.5); };
    readers.demuxerBytesFetched = [&] { return std::optional<int64_t>(fetched.load()); };
    readers.sourceReaderWindow = [] { return std::vector<int64_t>{10, 20, 30}; };
    readers.refreshSessionCacheStatus = [&] { ++refreshes; };
    std::atomic<double> forward{3.0};
    readers.forwardBufferSeconds = [&] { return std::optional<double>(forward.load()); };
    std::vector<bool> healthy;
    readers.forwardBufferTick = [&](bool h) { healthy.push_back(h); };
    auto sampler = LiveTelemetrySampler::create(diagnostics, readers, queue, 1s);

    std::atomic<int> published{0};
    auto sub = diagnostics->liveTelemetry.subscribe([&](const std::optional<LiveTelemetry>& t) {
        if (t)
            ++published;
    });
    sampler->start();
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    EXPECT_EQ(published, 0); // nothing before the clock moves
    clock->advance(1s);
    queue->sync([] {});
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    EXPECT_EQ(published, 1);
    fetched = 250000;
    forward = 2.9;
    clock->advance(1s);
    queue->sync([] {});
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    EXPECT_EQ(published, 2);

    const auto t = *diagnostics->liveTelemetry.value();
    EXPECT_EQ(t.rssMb, 123.5);
    EXPECT_EQ(t.readerWindowAheadBytes, 20);
    EXPECT_EQ(t.demuxerBytesFetched, 250000);
    EXPECT_DOUBLE_EQ(*t.demuxerBitsPerSecond, 2000000);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(healthy, (std::vector<bool>{true, false}));

    sampler->stop();
    clock->advance(5s);
    queue->sync([] {});
    EXPECT_EQ(published, 2);
}

TEST(PacketCensusTest, CountsAllocationsAndCountedReleases)
{
    const auto before = PacketCensus::counts();
    AVPacket* a = PacketCensus::allocatePacket();
    AVPacket* b = PacketCensus::allocatePacket();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(av_new_packet(a, 100), 0);
    PacketCensus::releasePacket(a);
    EXPECT_EQ(a, nullptr);
    PacketCensus::releasePacket(a); // null: nothing
    const auto mid = PacketCensus::counts();
    EXPECT_EQ(mid.allocated - before.allocated, 2);
    EXPECT_EQ(mid.freed - before.freed, 1);
    EXPECT_EQ(mid.alive() - before.alive(), 1);
    PacketCensus::releasePacket(b);
    EXPECT_EQ(PacketCensus::counts().alive(), before.alive());
}

TEST(ProcessSamplersTest, ParsesThreadStatLinesAndComparesSamples)
{
    const auto t = ThreadCPUSampler::parseStat(
        "4242 (nimbra (pool) 1) S 1 1 1 0 -1 4194368 100 0 0 0 250 50 0 0 20 0 12 0 1234 0 0");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "nimbra (pool) 1");
    EXPECT_EQ(t->ticks, 300u);
    EXPECT_FALSE(ThreadCPUSampler::parseStat("garbage"));
    EXPECT_FALSE(ThreadCPUSampler::parseStat("1 (short) S 1 2"));

    std::map<pid_t, ThreadCPUSampler::ThreadTimes> before{
        {1, {"main", 100}}, {2, {"nimbra.pool", 0}}, {3, {"nimbra.pool", 0}}};
    std::map<pid_t, ThreadCPUSampler::ThreadTimes> after{
        {1, {"main", 150}}, {2, {"nimbra.pool", 100}}, {3, {"nimbra.pool", 50}}, {4, {"curl", 10}}};
    const auto r = ThreadCPUSampler::compare(before, after, 2.0, 1, 100);
    EXPECT_EQ(r.threadCount, 4);
    EXPECT_DOUBLE_EQ(r.mainPercent, 25);
    EXPECT_DOUBLE_EQ(r.totalPercent, 105);
    ASSERT_EQ(r.groups.size(), 3u);
    EXPECT_EQ(r.groups[0].name, "nimbra.pool");
    EXPECT_DOUBLE_EQ(r.groups[0].percent, 75);
    EXPECT_EQ(r.groups[0].threads, 2);
    EXPECT_EQ(ThreadCPUSampler::describe(r, 2), "cpu=105.0% main=25.0% threads=4 top=nimbra.pool:75.0%,main:25.0%");

    ThreadCPUSampler live;
    EXPECT_FALSE(live.sample());
    const auto second = live.sample();
    ASSERT_TRUE(second);
    EXPECT_GE(second->threadCount, 1);
}

TEST(ProcessSamplersTest, ReadsProcessMemory)
{
    const auto parsed = ProcessMemorySample::parse(
        "Name:\tx\nVmSize:\t  204800 kB\nVmHWM:\t 2048 kB\nVmRSS:\t 1024 kB\nThreads:\t7\n");
    EXPECT_EQ(parsed.residentBytes, 1024 * 1024);
    EXPECT_EQ(parsed.peakResidentBytes, 2048 * 1024);
    EXPECT_EQ(parsed.virtualBytes, 204800LL * 1024);
    EXPECT_EQ(parsed.threads, 7);
    EXPECT_DOUBLE_EQ(parsed.residentMegabytes(), 1.0);
    const auto live = ProcessMemorySample::read();
    ASSERT_TRUE(live);
    EXPECT_GT(live->residentBytes, 0);
    EXPECT_GE(live->peakResidentBytes, live->residentBytes);
}

TEST(EngineDiagnosticsTest, RuntimeSummaryAndPlayedMediaLedger)
{
    EXPECT_EQ(FFmpegRuntimeCheck::libavcodecSummary().rfind("libavcodec 59.", 0), 0u);
    PlayedMediaLedger ledger;
    ledger.record(false, 100, 2.0);
    ledger.record(false, 50, 1.0);
    ledger.record(true, 10, 0.5);
    ledger.record(false, 70, 1.5);
    const auto video = ledger.track(false);
    ASSERT_EQ(video.size(), 3u);
    EXPECT_EQ(video[0].seconds, 1.0);
    EXPECT_EQ(video[1].seconds, 1.5);
    EXPECT_EQ(video[2].seconds, 2.0);
    EXPECT_EQ(ledger.track(true).size(), 1u);
    EXPECT_EQ(ledger.count(), 4);
}

} // namespace
