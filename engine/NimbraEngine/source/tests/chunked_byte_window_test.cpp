#include "source/chunked_byte_window.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

std::vector<uint8_t> run(std::size_t n, uint8_t from)
{
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(from + i);
    return bytes;
}

ChunkedByteWindow threeChunks()
{
    ChunkedByteWindow window;
    window.append(run(10, 0));
    window.append(run(20, 10));
    window.append(run(30, 30));
    return window;
}

TEST(ChunkedByteWindowTest, AppendCopyAdvanceKeep)
{
    ChunkedByteWindow window = threeChunks();
    window.append({});
    EXPECT_EQ(window.ends, (std::vector<int64_t>{10, 30, 60})) << "an empty buffer adds nothing";

    std::vector<uint8_t> out(25);
    ASSERT_TRUE(window.copy(out.data(), 5, 25));
    EXPECT_EQ(out, run(25, 5)) << "5 bytes of the first chunk and 20 of the second";
    EXPECT_EQ(window.count(), 60) << "copying consumes nothing";
    EXPECT_FALSE(window.copy(out.data(), 50, 25)) << "never reads past the bytes held";
    EXPECT_FALSE(window.copy(out.data(), -1, 2));

    window.advance(15);
    EXPECT_EQ(window.first, 1);
    EXPECT_EQ(window.head, 15);
    ASSERT_TRUE(window.copy(out.data(), 0, 5));
    EXPECT_EQ(out[0], 15);

    ChunkedByteWindow kept = threeChunks();
    kept.keep(12);
    EXPECT_EQ(kept.chunks.size(), 2u);
    EXPECT_EQ(kept.chunks[1].size(), 2u);
    EXPECT_EQ(kept.tail, 12);
    kept.keep(100);
    EXPECT_EQ(kept.tail, 12) << "keeping at least what is held changes nothing";
    kept.keep(0);
    EXPECT_EQ(kept.tail, 0);
    EXPECT_TRUE(kept.chunks.empty());

    ChunkedByteWindow drained = threeChunks();
    drained.advance(1000);
    EXPECT_EQ(drained.head, 0);
    EXPECT_EQ(drained.tail, 0);
    drained.append(run(7, 0));
    EXPECT_EQ(drained.ends, (std::vector<int64_t>{7}));
}

TEST(ChunkedByteWindowTest, CompactsOnlyWhenHalfAreConsumedPlaceholders)
{
    for (auto [total, expectCompacted] : {std::pair{100, true}, std::pair{200, false}}) {
        ChunkedByteWindow window;
        for (int i = 0; i < total; ++i)
            window.append(run(1, static_cast<uint8_t>(i)));
        window.advance(64);
        if (expectCompacted) {
            EXPECT_EQ(window.chunks.size(), 36u);
            EXPECT_EQ(window.first, 0);
        } else {
            EXPECT_EQ(window.chunks.size(), 200u);
            EXPECT_EQ(window.first, 64);
        }
        uint8_t byte = 0;
        ASSERT_TRUE(window.copy(&byte, 0, 1));
        EXPECT_EQ(byte, 64) << "window offsets survive compaction";
    }
}

} // namespace
} // namespace nimbra
