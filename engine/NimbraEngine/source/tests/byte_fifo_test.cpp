#include "source/byte_fifo.h"

#include <gtest/gtest.h>
#include <orvane/testing/poll_until.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nimbra {
namespace {

TEST(ByteFIFOTest, ReadsWhatIsQueuedAcrossBlocks)
{
    ByteFIFO fifo;
    std::vector<uint8_t> out(100);
    EXPECT_TRUE(fifo.write(std::vector<uint8_t>(30, 1)));
    EXPECT_EQ(fifo.read(out.data(), 100), 30) << "returns what is queued without waiting for more";

    EXPECT_TRUE(fifo.write(std::vector<uint8_t>(10, 2)));
    EXPECT_TRUE(fifo.write(std::vector<uint8_t>(20, 3)));
    EXPECT_EQ(fifo.read(out.data(), 25), 25);
    EXPECT_EQ(out[9], 2);
    EXPECT_EQ(out[10], 3);
    EXPECT_EQ(fifo.pendingCount(), 5);

    EXPECT_EQ(fifo.read(out.data(), 0), -1);
    fifo.finish();
    EXPECT_FALSE(fifo.write(std::vector<uint8_t>(1, 0)));
    EXPECT_EQ(fifo.read(out.data(), 10), 5) << "a finished FIFO drains";
    EXPECT_EQ(fifo.read(out.data(), 10), 0);

    ByteFIFO cancelled;
    cancelled.write(std::vector<uint8_t>(5, 0));
    cancelled.cancel();
    EXPECT_EQ(cancelled.read(out.data(), 10), -1) << "cancelled reads fail even with bytes queued";
}

TEST(ByteFIFOTest, WriterWaitsAtTheMarkAndReaderWaitsWhenEmpty)
{
    ByteFIFO fifo(1000);
    EXPECT_TRUE(fifo.write(std::vector<uint8_t>(2000, 7))) << "one block passes the mark whole";
    std::atomic<bool> written{false};
    std::thread writer([&] {
        fifo.write(std::vector<uint8_t>(10, 8));
        written = true;
    });
    std::vector<uint8_t> out(1000);
    EXPECT_TRUE(orvane::testing::pollUntil([&] { return fifo.hasWaitingWriter(); })) << "the writer waits at the mark";
    EXPECT_FALSE(written);
    EXPECT_EQ(fifo.read(out.data(), 1000), 1000);
    EXPECT_FALSE(written) << "1000 still pending: at the mark";
    EXPECT_EQ(fifo.read(out.data(), 1), 1);
    writer.join();
    EXPECT_TRUE(written);

    ByteFIFO empty;
    EXPECT_FALSE(empty.hasWaitingReader());
    std::atomic<int> got{0};
    std::thread reader([&] { got = empty.read(out.data(), 10); });
    EXPECT_TRUE(orvane::testing::pollUntil([&] { return empty.hasWaitingReader(); }));
    empty.write(std::vector<uint8_t>(4, 1));
    reader.join();
    EXPECT_EQ(got, 4);
    EXPECT_FALSE(empty.hasWaitingReader());
}

} // namespace
} // namespace nimbra
