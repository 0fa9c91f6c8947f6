// Truncated and corrupted files through the I/O bridge: every run ends with packets, the end
// of the source or a DemuxerError; never a crash, never a hang. Bounded: a fixed number of
// seeded cases per fixture.
#include "demux/data_io_reader.h"
#include "demux_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

namespace nimbra {
namespace {

using orvane::testing::mediaFixture;
namespace fixtures = orvane::testing::fixtures;

std::vector<uint8_t> bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

enum class Outcome { ended, failedClearly, hung };

// Opens and reads everything, with a watchdog that asks the demuxer to close after 20 s.
Outcome demux(std::vector<uint8_t> bytes, std::string& message)
{
    Demuxer demuxer;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool watchdogFired = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; })) {
            watchdogFired = true;
            lock.unlock();
            demuxer.requestClose();
        }
    });
    Outcome outcome = Outcome::ended;
    try {
        demuxer.openReader(std::make_shared<DataIOReader>(std::move(bytes)));
        demuxer.audioTracks();
        demuxer.subtitleTracks();
        demuxer.chapters();
        demuxer.fontAttachments();
        demuxer.mediaMetadata();
        int packets = 0;
        while (demuxer.nextPacket()) {
            if (++packets == 20)
                demuxer.seek(1.0);
        }
    } catch (const DemuxerError& error) {
        outcome = Outcome::failedClearly;
        message = error.what();
        EXPECT_EQ(message.rfind("Demuxer: ", 0), 0u) << message;
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    demuxer.close();
    return watchdogFired ? Outcome::hung : outcome;
}

TEST(DemuxerFuzzTest, TruncatedAndCorruptedFixturesFailClearly)
{
    const char* names[] = {fixtures::kH264AacFaststart, fixtures::kH264AacTailIndex, fixtures::kTwoAudioSubsMkv,
                           fixtures::kH264AacTs, fixtures::kFlacWithCover};
    std::mt19937 random(20261217);
    int failedClearly = 0;
    for (const char* name : names) {
        const std::vector<uint8_t> original = bytesOf(mediaFixture(name));
        ASSERT_GT(original.size(), 1000u);
        std::vector<std::vector<uint8_t>> cases;
        for (double fraction : {0.0, 0.001, 0.01, 0.05, 0.2, 0.5, 0.9, 0.999})
            cases.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(original.size() * fraction));
        for (int round = 0; round < 12; ++round) {
            std::vector<uint8_t> mutated = original;
            // Mutations cluster in the first 64 KiB, where the container's headers live.
            const std::size_t span = std::min<std::size_t>(mutated.size(), round % 2 ? mutated.size() : 65536);
            std::uniform_int_distribution<std::size_t> where(0, span - 1);
            const int flips = 1 + round * 8;
            for (int i = 0; i < flips; ++i)
                mutated[where(random)] = static_cast<uint8_t>(random());
            cases.push_back(std::move(mutated));
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            std::string message;
            const Outcome outcome = demux(cases[i], message);
            ASSERT_NE(outcome, Outcome::hung) << name << " case " << i;
            if (outcome == Outcome::failedClearly)
                ++failedClearly;
        }
    }
    EXPECT_GT(failedClearly, 0) << "empty and cut-off files must be reported as failures";
}

TEST(DemuxerFuzzTest, EmptyAndGarbageInputGiveAnOpenFailure)
{
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>(4096, 0xAB)}) {
        Demuxer demuxer;
        try {
            demuxer.openReader(std::make_shared<DataIOReader>(bytes));
            FAIL() << "no container in " << bytes.size() << " bytes";
        } catch (const DemuxerError& error) {
            EXPECT_EQ(error.errorCase(), DemuxerError::Case::openFailed);
            EXPECT_LT(error.code(), 0);
        }
    }
}

} // namespace
} // namespace nimbra
