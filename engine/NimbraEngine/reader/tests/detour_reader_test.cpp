// The detour reader alone, over a scripted block fetch on a virtual clock.
#include "reader/detour_reader.h"

#include "platform/virtual_engine_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra {
namespace {

using Kind = DetourReader::Kind;
constexpr int64_t kBlock = DetourBlockCache::kBlockSize;

struct ScriptedFetch {
    std::vector<std::pair<int64_t, int64_t>> asked; // (offset, length)
    Kind answer = Kind::fetched;
    int64_t shortBy = 0;
    double retryAfter = 0;

    DetourReader::BlockFetch function()
    {
        return [this](int64_t offset, int64_t length, std::vector<uint8_t>& data) -> DetourReader::Outcome {
            asked.emplace_back(offset, length);
            if (answer != Kind::fetched)
                return {answer, 0, retryAfter};
            data.resize(static_cast<size_t>(length - shortBy));
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>((offset + static_cast<int64_t>(i)) % 251);
            return {Kind::fetched, static_cast<int64_t>(data.size()), 0};
        };
    }
};

TEST(DetourReaderTest, AMissFetchesTheWholeBlockOnceAndLaterReadsHitTheCache)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    ScriptedFetch fetch;
    DetourReader detours(clock, fetch.function(), nullptr);
    const int64_t size = 3 * kBlock + 100;
    std::vector<uint8_t> out(64);

    auto first = detours.read(out.data(), 64, kBlock + 10, size, false, true);
    EXPECT_EQ(first.kind, Kind::fetched);
    EXPECT_EQ(first.count, 64);
    EXPECT_EQ(out[0], static_cast<uint8_t>((kBlock + 10) % 251));
    ASSERT_EQ(fetch.asked.size(), 1u);
    EXPECT_EQ(fetch.asked[0], std::make_pair(kBlock, kBlock)) << "block-aligned, whole block";

    auto again = detours.read(out.data(), 64, kBlock + 1000, size, false, true);
    EXPECT_EQ(again.kind, Kind::hit);
    EXPECT_EQ(fetch.asked.size(), 1u);

    detours.read(out.data(), 64, 3 * kBlock + 50, size, false, true);
    ASSERT_EQ(fetch.asked.size(), 2u);
    EXPECT_EQ(fetch.asked[1], std::make_pair(3 * kBlock, int64_t(100))) << "the last block ends at the size";
    auto tail = detours.read(out.data(), 64, 3 * kBlock + 90, size, false, true);
    EXPECT_EQ(tail.kind, Kind::hit);
    EXPECT_EQ(tail.count, 10) << "never past the block's end";
}

TEST(DetourReaderTest, NothingIsFetchedOrKeptWhenItMustNotBe)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    ScriptedFetch fetch;
    DetourReader detours(clock, fetch.function(), nullptr);
    const int64_t size = 2 * kBlock;
    std::vector<uint8_t> out(16);

    EXPECT_EQ(detours.read(out.data(), 16, 10, size, true, true).kind, Kind::failed) << "a read deadline is armed";
    EXPECT_EQ(detours.read(out.data(), 16, size, size, false, true).kind, Kind::failed) << "past the end";
    EXPECT_EQ(detours.read(out.data(), 16, 10, 0, false, true).kind, Kind::failed) << "size unknown";
    EXPECT_TRUE(fetch.asked.empty());

    EXPECT_EQ(detours.read(out.data(), 16, 10, size, false, false).kind, Kind::fetched);
    EXPECT_EQ(detours.cache().residentBlocks(), 0) << "a closing reader keeps nothing";
    fetch.shortBy = 1;
    EXPECT_EQ(detours.read(out.data(), 16, kBlock + 10, size, false, true).kind, Kind::fetched);
    EXPECT_EQ(detours.cache().residentBlocks(), 0) << "a short block is served, not cached";

    fetch.answer = Kind::rateLimited;
    fetch.retryAfter = 7;
    const auto refused = detours.read(out.data(), 16, 10, size, false, true);
    EXPECT_EQ(refused.kind, Kind::rateLimited);
    EXPECT_EQ(refused.retryAfter, 7);
}

TEST(DetourReaderTest, RunsAndIdleReleaseFollowTheClock)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    ScriptedFetch fetch;
    std::vector<std::string> lines;
    DetourReader detours(clock, fetch.function(), [&](const std::string& line) { lines.push_back(line); });

    detours.noteRun(100, 50);
    detours.noteRun(150, 50);
    EXPECT_TRUE(detours.continuesRunOf(200, 100));
    EXPECT_FALSE(detours.continuesRunOf(200, 101));
    EXPECT_FALSE(detours.continuesRunOf(300, 1)) << "not contiguous";
    detours.noteRun(1000, 10);
    EXPECT_FALSE(detours.continuesRunOf(1010, 11)) << "a gap starts a new run";
    detours.endRun();
    EXPECT_FALSE(detours.continuesRunOf(1010, 0));

    std::vector<uint8_t> out(8);
    detours.read(out.data(), 8, 0, kBlock, false, true);
    ASSERT_EQ(detours.cache().residentBlocks(), 1);
    clock->advance(std::chrono::seconds(31));
    detours.releaseIdle(false);
    EXPECT_EQ(detours.cache().residentBlocks(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "released 1 idle detour block(s) (0 resident)");

    detours.read(out.data(), 8, 0, kBlock, false, true);
    clock->advance(std::chrono::milliseconds(29900));
    detours.releaseIdle(false);
    EXPECT_EQ(detours.cache().residentBlocks(), 1) << "idle 29.9 s: kept";
    clock->advance(std::chrono::milliseconds(500));
    detours.releaseIdle(false);
    EXPECT_EQ(detours.cache().residentBlocks(), 1) << "a sweep at most once a second";
    detours.releaseIdle(true);
    EXPECT_EQ(detours.cache().residentBlocks(), 0);
}

} // namespace
} // namespace nimbra
