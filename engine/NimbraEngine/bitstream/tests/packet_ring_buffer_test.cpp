// The software path's packet ring: chunk rotation, time and byte retention in both modes,
// reads by sequence and keyframe runs, disk-full recovery and closing.
#include "bitstream/packet_ring_buffer.h"
#include "platform/executor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace nimbra {
namespace {

namespace fs = std::filesystem;

struct Ring {
    fs::path dir;
    std::shared_ptr<ManualMainExecutor> closer = std::make_shared<ManualMainExecutor>();
    std::unique_ptr<PacketRingBuffer> ring;

    Ring(double window, int64_t grant, std::optional<SoftwareDVRRetentionOptions> options = std::nullopt,
         PacketRingBuffer::RetentionSnapshotSource snapshots = {})
    {
        static int counter = 0;
        dir = fs::path(ORVANE_BITSTREAM_TEST_WORK_DIR) /
              ("ring." + std::to_string(::getpid()) + "." + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ring = std::make_unique<PacketRingBuffer>(window, grant, options, dir, -1, std::move(snapshots), nullptr, closer);
    }
    void add(double pts, bool key, bool video, size_t size, uint8_t fill = 0)
    {
        std::vector<uint8_t> bytes(size, fill ? fill : uint8_t(pts * 10));
        ring->append(pts, key, video, bytes);
    }
    size_t chunkFiles() const
    {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            n += e.path().filename().string().rfind("chunk-", 0) == 0;
        return n;
    }
};

TEST(PacketRingBuffer, ChunkTargets)
{
    EXPECT_EQ(Ring(10, 10 << 20).ring->chunkTargetBytes(), 655360);
    EXPECT_EQ(Ring(10, 512 << 10).ring->chunkTargetBytes(), 65536);
    EXPECT_EQ(Ring(10, 10 << 20, SoftwareDVRRetentionOptions{0, 0, 0}).ring->chunkTargetBytes(), 1);
}

TEST(PacketRingBuffer, ReadsBackBySequenceAndLargePacketsTakeAFreshChunk)
{
    Ring r(60, 512 << 10);
    r.add(0, true, true, 100, 7);
    r.add(0.1, false, false, 70000, 8); // larger than the 64 KiB chunk target
    r.add(0.2, false, true, 10, 9);
    EXPECT_EQ(r.chunkFiles(), 3u);
    auto big = r.ring->entry(1);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->bytes, std::vector<uint8_t>(70000, 8));
    EXPECT_FALSE(big->isVideo);
    EXPECT_EQ(r.ring->entry(2)->bytes, std::vector<uint8_t>(10, 9));
    EXPECT_FALSE(r.ring->entry(3));
    EXPECT_FALSE(r.ring->entry(-1));
    EXPECT_EQ(r.ring->sequenceRange(), (std::pair<int64_t, int64_t>{0, 3}));
    EXPECT_EQ(r.ring->residentBytes(), 70110);
    EXPECT_EQ(r.ring->retainedDiskBytes(), 70110);
}

TEST(PacketRingBuffer, TimeHorizonKeepsTheNewestKeyframeBeforeTheCutoff)
{
    Ring r(5, 100 << 20);
    for (int t = 0; t <= 10; t += 2) {
        r.add(t, true, true, 100);
        r.add(t + 1, false, true, 100);
    }
    // After the packet at 11 s the cutoff is 6 s: history starts at the keyframe of 6 s.
    EXPECT_EQ(r.ring->oldestKeyframeTime(), 6);
    const auto range = r.ring->sequenceRange();
    EXPECT_EQ(range.first, 6);
    EXPECT_EQ(r.ring->oldestKeyframeSequence(), 6);
    EXPECT_EQ(r.ring->keyframeSequence(9.5), 8);
    EXPECT_EQ(r.ring->firstKeyframe(7), (std::pair<int64_t, double>{8, 8}));
    EXPECT_FALSE(r.ring->firstKeyframe(11));
    EXPECT_EQ(r.ring->isVideo(7), true);
    EXPECT_FALSE(r.ring->isVideo(2)) << "evicted";
}

TEST(PacketRingBuffer, BudgetModeToleratesTwiceTheBudgetInsideOneKeyframeGroup)
{
    Ring r(1000, 1 << 20); // chunk target 65536
    r.add(0, true, true, 60000);
    for (int i = 1; i <= 30; ++i)
        r.add(i * 0.04, false, true, 60000);
    EXPECT_LE(r.ring->retainedDiskBytes(), 2 << 20);
    EXPECT_GT(r.ring->retainedDiskBytes(), 1 << 20) << "no keyframe to cut at";
    EXPECT_EQ(r.ring->sequenceRange().first, 0) << "beyond twice the budget, whole chunks go";
    for (int i = 31; i <= 40; ++i)
        r.add(i * 0.04, false, true, 60000);
    EXPECT_GT(r.ring->sequenceRange().first, 0);
    r.add(2, true, true, 60000);
    r.add(2.04, false, true, 60000);
    EXPECT_EQ(r.ring->oldestKeyframeTime(), 2) << "a later keyframe lets the group go";
    EXPECT_LE(r.ring->retainedDiskBytes(), 1 << 20);
}

TEST(PacketRingBuffer, StrictModeEmptiesOnAnOversizedPacketAndWaitsForAVideoKeyframe)
{
    Ring r(60, 100 << 20, SoftwareDVRRetentionOptions{1000, 0, 0});
    r.add(0, true, true, 400);
    r.add(0.1, false, true, 400);
    EXPECT_EQ(r.ring->sequenceRange().second, 2);
    r.add(0.2, false, true, 1500);
    EXPECT_EQ(r.ring->residentBytes(), 0);
    EXPECT_EQ(r.chunkFiles(), 0u);
    r.add(0.3, false, false, 10);
    r.add(0.4, false, true, 10);
    EXPECT_EQ(r.ring->residentBytes(), 0) << "audio and non-key video wait for a keyframe";
    r.add(0.5, true, true, 10);
    EXPECT_EQ(r.ring->residentBytes(), 10);

    // With a snapshot the limit follows the retention (and the cushion).
    Ring s(60, 100 << 20, SoftwareDVRRetentionOptions{1000, 500, 3},
           [] { return PacketRingBuffer::RetentionSnapshot{std::nullopt, 5000}; });
    for (int i = 0; i < 10; ++i)
        s.add(i, i % 2 == 0, true, 1000);
    EXPECT_LE(s.ring->residentBytes(), 5000);
    EXPECT_LE(s.ring->retainedDiskBytes(), 5000);
    EXPECT_GE(s.ring->residentBytes(), 2000);

    Ring tiny(60, 100 << 20, SoftwareDVRRetentionOptions{0, 0, 0});
    tiny.add(0, true, true, 2);
    EXPECT_EQ(tiny.ring->residentBytes(), 0) << "a limit of 1 byte without a snapshot";
}

TEST(PacketRingBuffer, DiskFullFreesOldHistoryAndRetriesOnce)
{
    Ring r(1000, 1 << 20);
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 3; ++i)
            r.add(g + i * 0.1, i == 0, true, 40000);
    const int64_t before = r.ring->sequenceRange().first;
    int failures = 1;
    r.ring->setWriteAll([&](int fd, std::span<const uint8_t> bytes, int64_t offset) {
        if (failures-- > 0)
            throw std::system_error(ENOSPC, std::generic_category());
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
    });
    r.add(3, true, true, 40000);
    EXPECT_GT(r.ring->sequenceRange().first, before) << "the oldest group was freed";
    EXPECT_TRUE(r.ring->entry(r.ring->sequenceRange().second - 1));

    failures = 2;
    EXPECT_THROW(r.add(3.1, false, true, 40000), std::system_error) << "a second failure is thrown";
    r.ring->setWriteAll([](int, std::span<const uint8_t>, int64_t) {
        throw std::system_error(EIO, std::generic_category());
    });
    const auto kept = r.ring->sequenceRange();
    EXPECT_THROW(r.add(3.2, false, true, 10), std::system_error);
    EXPECT_EQ(r.ring->sequenceRange(), kept) << "other write errors keep the history";
}

TEST(PacketRingBuffer, KeyframeRuns)
{
    Ring r(1000, 100 << 20);
    for (int i = 0; i < 50; ++i) {
        r.add(i * 0.5, i % 10 == 0, true, 50);
        r.add(i * 0.5 + 0.01, false, false, 20);
    }
    auto run = r.ring->readFromKeyframe(7.2, 900, 4, 12);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->front().isKeyframe);
    EXPECT_EQ(run->front().pts, 5.0);
    EXPECT_EQ(run->back().pts, 9.5) << "the target at 7.5 and four video packets after it";
    for (const auto& p : *run)
        EXPECT_TRUE(p.isVideo);
    EXPECT_FALSE(r.ring->readFromKeyframe(NAN, 900, 4, 12));
    EXPECT_FALSE(r.ring->readFromKeyframe(7.2, 900, 4, 2)) << "the anchor lies more than 2 s back";
    EXPECT_FALSE(r.ring->readFromKeyframe(7.2, 900, 4, 12, [] { return true; }));
    EXPECT_FALSE(r.ring->readFromKeyframe(7.2, 3, 4, 12)) << "more than maxPackets rows";
    auto tail = r.ring->readFromKeyframe(100, 900, 4, 200);
    ASSERT_TRUE(tail) << "past the live edge the run ends at the last video packet";
    EXPECT_EQ(tail->back().pts, 24.5);
}

TEST(PacketRingBuffer, CloseEmptiesEverythingAndRemovesTheFolderLater)
{
    Ring r(60, 1 << 20);
    r.add(0, true, true, 10);
    r.ring->close();
    EXPECT_FALSE(r.ring->entry(0));
    EXPECT_FALSE(r.ring->oldestKeyframeTime());
    EXPECT_EQ(r.ring->sequenceRange(), (std::pair<int64_t, int64_t>{0, 0}));
    EXPECT_THROW(r.add(1, true, true, 10), PacketRingBuffer::Error) << "budget mode reports the closed ring";
    EXPECT_TRUE(fs::exists(r.dir));
    r.closer->runUntilIdle();
    EXPECT_FALSE(fs::exists(r.dir));

    Ring strict(60, 1 << 20, SoftwareDVRRetentionOptions{1000, 0, 0});
    strict.ring->close();
    EXPECT_NO_THROW(strict.add(0, true, true, 10)) << "strict mode drops silently";
    strict.ring->close();
}

} // namespace
} // namespace nimbra
