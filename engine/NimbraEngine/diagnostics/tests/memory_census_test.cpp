#include "diagnostics/engine_log.h"
#include "diagnostics/memory_census.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/virtual_engine_clock.h"

namespace {

using namespace nimbra;
using namespace std::chrono_literals;

TEST(MemoryCensusTest, ParsesMappingsIntoTags)
{
    const auto regions = VMRegionCensus::parseMaps(
        "55d0a0000000-55d0a0021000 rw-p 00000000 00:00 0                          [heap]\n"
        "7f0000000000-7f0000400000 rw-p 00000000 00:00 0 \n"
        "7f1000000000-7f1000200000 r-xp 00000000 08:01 1234                       /usr/lib/libavcodec.so.59.37.100\n"
        "garbage line\n");
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].tag, "[heap]");
    EXPECT_EQ(regions[0].bytes, 0x21000u);
    EXPECT_EQ(regions[1].tag, "anon");
    EXPECT_EQ(regions[1].bytes, 0x400000u);
    EXPECT_EQ(regions[2].tag, "libavcodec.so.59.37.100");

    const std::string vm = VMRegionCensus::describe(3);
    EXPECT_EQ(vm.rfind("vmGrewMB=", 0), 0u) << vm;
    EXPECT_NE(vm.find(" vmRegions="), std::string::npos);
    EXPECT_NE(vm.find(" vmTagTop="), std::string::npos);
    EXPECT_EQ(vm.back(), ' ');
}

TEST(MemoryCensusTest, TriggerPollsOnTheInjectedClockAndLogsGrowth)
{
    {
        const int64_t before = MallocBlockCensus::bytesInUse();
        char* volatile probe = static_cast<char*>(std::malloc(8 << 20)); // volatile: keep the allocation
        const bool counted = MallocBlockCensus::bytesInUse() > before;
        std::free(probe);
        if (!counted)
            GTEST_SKIP() << "the allocator in use keeps no glibc statistics (sanitizer build)";
    }
    std::mutex m;
    std::vector<std::string> lines;
    EngineLog::setHandler([&](const std::string& l) {
        std::lock_guard g(m);
        lines.push_back(l);
    });
    auto clock = std::make_shared<VirtualEngineClock>();

    MallocBlockCensus::enabled() = false;
    MallocBlockCensus::armTrigger(1, 2, 10, clock);
    EXPECT_EQ(clock->pendingTimerCount(), 0u); // not enabled: nothing armed

    MallocBlockCensus::enabled() = true;
    MallocBlockCensus::armTrigger(1, 2, 10, clock);
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    // 32 MB in one block: glibc maps it on its own, so it counts at once.
    char* volatile block = static_cast<char*>(std::malloc(32 << 20));
    std::memset(block, 1, 32 << 20);
    clock->advance(100ms);
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    const std::string census = MallocBlockCensus::describe(4);
    std::free(block);
    MallocBlockCensus::disarm();
    MallocBlockCensus::enabled() = false;
    EngineLog::setHandler(nullptr);

    EXPECT_GE(MallocBlockCensus::peakBytes().load(), 32 << 20);
    std::lock_guard g(m);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("[NimbraEngine] census trigger armed: threshold=1.0MB", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("[NimbraEngine] census trigger: grewMB=", 0), 0u) << lines[1];
    EXPECT_EQ(census.rfind("bigBlocks=", 0), 0u) << census;
    EXPECT_NE(census.find(" bigMB="), std::string::npos);
    EXPECT_NE(census.find(" bigExact="), std::string::npos);
}

} // namespace
