#include "cache_fixture.h"

#include "segment_cache/progressive_segment_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace nimbra::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgressiveReaderTest : public CacheFixture {
protected:
    std::shared_ptr<ProgressiveSegmentReader> readerFor(SegmentCache& cache, int index)
    {
        auto body = cache.waitForSegment(index, true, 0);
        if (!body || !std::holds_alternative<std::shared_ptr<ProgressiveSegmentReader>>(*body))
            return nullptr;
        return std::get<std::shared_ptr<ProgressiveSegmentReader>>(*body);
    }
    static void append(const fs::path& file, const std::vector<uint8_t>& bytes)
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
};

TEST_F(ProgressiveReaderTest, AGrowingSegmentIsReadWhileItIsWritten)
{
    auto cache = SegmentCache::create(config());
    const auto file = writeStaging("staging-4-0000abcd.tmp", {});
    cache->recordSegmentLocation(4, file);
    auto reader = readerFor(*cache, 4);
    ASSERT_TRUE(reader);

    const std::vector<std::vector<uint8_t>> bursts{patternBytes(300'000, 1), patternBytes(1000, 2),
                                                   patternBytes(70'000, 3)};
    std::vector<uint8_t> written;
    // The writer appends a burst each time the reader has caught up and gone to sleep for its
    // poll interval, then moves the clock so the reader wakes; at the end it adopts the file.
    std::thread writer([&] {
        for (const auto& burst : bursts) {
            ASSERT_TRUE(clock->waitForPendingTimers(1));
            append(file, burst);
            written.insert(written.end(), burst.begin(), burst.end());
            clock->advance(20ms);
        }
        ASSERT_TRUE(clock->waitForPendingTimers(1));
        ASSERT_TRUE(cache->adoptSegment(4, file, static_cast<int64_t>(written.size()), SegmentCache::VideoReach::noSync()));
        clock->advance(20ms);
    });

    std::vector<uint8_t> received;
    int chunks = 0;
    ProgressiveRead read;
    while ((read = reader->read(262'144, 0.02, 60)).kind == ProgressiveRead::Kind::chunk) {
        EXPECT_LE(read.bytes.size(), 262'144u);
        received.insert(received.end(), read.bytes.begin(), read.bytes.end());
        ++chunks;
    }
    writer.join();
    EXPECT_EQ(read.kind, ProgressiveRead::Kind::finished);
    EXPECT_GE(chunks, 4); // the first burst is larger than one chunk
    EXPECT_EQ(received, written);
    EXPECT_EQ(received, readFile(*cache->segmentFileURL(4)));
}

TEST_F(ProgressiveReaderTest, ASegmentAdoptedBeforeTheFirstReadIsReadToItsEnd)
{
    auto cache = SegmentCache::create(config());
    const auto bytes = patternBytes(1000, 5);
    const auto file = writeStaging("s.tmp", bytes);
    cache->recordSegmentLocation(2, file);
    auto reader = readerFor(*cache, 2);
    ASSERT_TRUE(cache->adoptSegment(2, file, 1000, SegmentCache::VideoReach::noSync()));
    auto first = reader->read(600, 0.02, 60);
    ASSERT_EQ(first.kind, ProgressiveRead::Kind::chunk);
    EXPECT_EQ(first.bytes.size(), 600u);
    auto second = reader->read(600, 0.02, 60);
    ASSERT_EQ(second.kind, ProgressiveRead::Kind::chunk);
    EXPECT_EQ(second.bytes.size(), 400u);
    EXPECT_EQ(reader->read(600, 0.02, 60).kind, ProgressiveRead::Kind::finished);
}

TEST_F(ProgressiveReaderTest, AbandonedWhenTheProducerStallsGivesUpOrTheCacheIsGone)
{
    auto cache = SegmentCache::create(config());
    const auto stalled = writeStaging("stalled.tmp", patternBytes(10, 0));
    cache->recordSegmentLocation(1, stalled);
    auto reader = readerFor(*cache, 1);
    ASSERT_EQ(reader->read(100, 0.02, 60).kind, ProgressiveRead::Kind::chunk);
    // No growth for the whole time-out of the clock.
    std::atomic<bool> done{false};
    std::thread mover([&] {
        while (!done)
            if (clock->waitForPendingTimers(1, 50ms))
                clock->advance(20ms);
    });
    const auto start = clock->now();
    EXPECT_EQ(reader->read(100, 0.02, 60).kind, ProgressiveRead::Kind::abandoned);
    EXPECT_GE(clock->now() - start, 60s);
    done = true;
    mover.join();

    // The producer drops the segment without adopting it.
    const auto dropped = writeStaging("dropped.tmp", {});
    cache->recordSegmentLocation(2, dropped);
    auto second = readerFor(*cache, 2);
    cache->clearSegmentLocation(2);
    EXPECT_EQ(second->read(100, 0.02, 60).kind, ProgressiveRead::Kind::abandoned);

    // The cache is closed and released while a reader still follows a segment.
    const auto orphan = writeStaging("orphan.tmp", {});
    cache->recordSegmentLocation(3, orphan);
    auto third = readerFor(*cache, 3);
    cache->close(SessionCacheCleanupReason::sessionStopped);
    cache.reset();
    EXPECT_EQ(third->read(100, 0.02, 60).kind, ProgressiveRead::Kind::abandoned);
}

TEST_F(ProgressiveReaderTest, ASegmentAdoptedLongAgoIsNoLongerTracked)
{
    auto cache = SegmentCache::create(config());
    const auto file = writeStaging("early.tmp", patternBytes(100, 1));
    cache->recordSegmentLocation(0, file);
    auto reader = readerFor(*cache, 0);
    ASSERT_TRUE(cache->adoptSegment(0, file, 100, SegmentCache::VideoReach::noSync()));
    EXPECT_EQ(cache->stagingState(0, file), (StagingState{StagingState::Kind::sealed, 100}));
    for (int i = 1; i <= 64; ++i)
        ASSERT_TRUE(adopt(*cache, i));
    EXPECT_EQ(cache->stagingState(0, file).kind, StagingState::Kind::untracked);
    auto chunk = reader->read(1000, 0.02, 60);
    EXPECT_EQ(chunk.bytes.size(), 100u);
    EXPECT_EQ(reader->read(1000, 0.02, 60).kind, ProgressiveRead::Kind::abandoned);
}

} // namespace
} // namespace nimbra::testing
