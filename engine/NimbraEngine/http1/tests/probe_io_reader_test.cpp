#include "http1/probe_io_reader.h"

#include "platform/virtual_engine_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

using namespace nimbra;

namespace {
// Serves zeros; remembers the sizes asked for; can lie about its result or block until cancelled.
class ScriptedReader : public IOReader {
public:
    int32_t read(uint8_t* buffer, int32_t size) override
    {
        requested.push_back(size);
        if (blocks) {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return cancelled; });
            return -1;
        }
        std::fill(buffer, buffer + size, 0);
        return overReport ? size + 1 : size;
    }
    int64_t seek(int64_t offset, int32_t) override { return offset; }
    void cancelTransfers() override
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        changed.notify_all();
    }
    bool isDiscImageCandidate() const override { return false; }

    std::vector<int32_t> requested;
    bool overReport = false;
    bool blocks = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool cancelled = false;
};

std::shared_ptr<ProbeControl> control(int64_t maxInputBytes, std::shared_ptr<ProbeCancellation> cancellation = nullptr)
{
    ProbeLimits limits;
    limits.maxInputBytes = maxInputBytes;
    limits.maxPackets = 1000;
    limits.maxPacketBytes = 1 << 20;
    limits.timeBudget = 60;
    return ProbeControl::create(limits, std::move(cancellation), true, std::make_shared<VirtualEngineClock>());
}
} // namespace

TEST(ProbeIOReader, InputLimitShrinksAndThenRefusesReads)
{
    auto inner = std::make_shared<ScriptedReader>();
    ProbeIOReader reader(inner, control(1000));
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(reader.read(buffer.data(), 600), 600);
    EXPECT_EQ(reader.read(buffer.data(), 4096), 400);
    EXPECT_EQ(inner->requested.back(), 400);
    EXPECT_EQ(reader.read(buffer.data(), 4096), -1);
    ASSERT_TRUE(reader.control->failure());
    try {
        std::rethrow_exception(reader.control->failure());
    } catch (const ProbeError& error) {
        EXPECT_EQ(error.code(), ProbeError::Code::inputLimit);
    }
    EXPECT_EQ(reader.seek(0, IOReader::seekSet), -1);
    EXPECT_FALSE(reader.makeIndependentReader());
    EXPECT_FALSE(reader.isDiscImageCandidate());
}

TEST(ProbeIOReader, OverReportingReaderFailsTheProbe)
{
    auto inner = std::make_shared<ScriptedReader>();
    inner->overReport = true;
    ProbeIOReader reader(inner, control(1 << 20));
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(reader.read(buffer.data(), 32), -1);
    try {
        std::rethrow_exception(reader.control->failure());
    } catch (const ProbeError& error) {
        EXPECT_EQ(error.code(), ProbeError::Code::invalidReaderResult);
    }
}

TEST(ProbeIOReader, CancelledProbeStopsABlockedRead)
{
    auto inner = std::make_shared<ScriptedReader>();
    inner->blocks = true;
    auto cancellation = std::make_shared<ProbeCancellation>();
    auto probe = control(1 << 20, cancellation);
    probe->onInterrupt([inner] { inner->cancelTransfers(); });
    ProbeIOReader reader(inner, probe);
    std::vector<uint8_t> buffer(64);
    auto pending = std::async(std::launch::async, [&] { return reader.read(buffer.data(), 64); });
    {
        std::unique_lock lock(inner->mutex);
        inner->changed.wait(lock, [&] { return inner->entered; });
    }
    cancellation->cancel();
    EXPECT_EQ(pending.get(), -1);
    EXPECT_EQ(reader.read(buffer.data(), 64), -1);
    EXPECT_EQ(reader.seek(0, IOReader::seekSet), -1);
}
