// The held connection's read-ahead window alone.
#include "reader/held_window.h"

#include <gtest/gtest.h>

#include <numeric>

namespace nimbra {
namespace {

std::vector<uint8_t> run(int64_t from, int64_t count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((from + i) % 251);
    return bytes;
}

TEST(HeldWindowTest, ANewConnectionKeepsWhatLiesBeforeItsOffsetOnlyInsideTheWindow)
{
    struct Row {
        const char* what;
        int64_t offset;
        int64_t start;
        int64_t count;
    };
    // A window of 1000 bytes from 5000.
    const Row rows[] = {
        {"inside: the bytes before the offset stay", 5400, 5000, 400},
        {"at the end: everything stays", 6000, 5000, 1000},
        {"at the start: nothing stays", 5000, 5000, 0},
        {"past the end: a fresh window there", 6001, 6001, 0},
        {"before the start: a fresh window there", 100, 100, 0},
    };
    for (const auto& row : rows) {
        HeldWindow window;
        window.restartAt(5000);
        window.append(run(5000, 1000));
        window.restartAt(row.offset);
        EXPECT_EQ(window.start(), row.start) << row.what;
        EXPECT_EQ(window.count(), row.count) << row.what;
    }
}

TEST(HeldWindowTest, ReadsAheadCopiesAndTrimsBySourceOffset)
{
    HeldWindow window;
    window.restartAt(1000);
    window.append(run(1000, 500));
    window.append(run(1500, 500));
    EXPECT_TRUE(window.contains(1000));
    EXPECT_TRUE(window.contains(1999));
    EXPECT_FALSE(window.contains(2000));
    EXPECT_EQ(window.readAhead(0), 1000) << "before the start: all of it";
    EXPECT_EQ(window.readAhead(1400), 600);
    EXPECT_EQ(window.roomBefore(2099), 100);
    EXPECT_EQ(window.roomBefore(1899), -100) << "already past the range end";

    uint8_t out[600];
    ASSERT_TRUE(window.copy(out, 1400, 600)) << "across the two deliveries";
    EXPECT_EQ(std::vector<uint8_t>(out, out + 600), run(1400, 600));
    EXPECT_FALSE(window.copy(out, 1900, 200)) << "past the end";
    EXPECT_EQ(window.head(3), run(1000, 3));
    EXPECT_EQ(window.head(5000).size(), 1000u);

    window.trimBehind(1500, 500, 100);
    EXPECT_EQ(window.start(), 1000) << "not more than the limit behind yet";
    window.trimBehind(1600, 500, 100);
    EXPECT_EQ(window.start(), 1500) << "100 bytes behind the position stay";
    EXPECT_EQ(window.end(), 2000);
    ASSERT_TRUE(window.copy(out, 1500, 10));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), run(1500, 10));

    window.clear();
    EXPECT_EQ(window.count(), 0);
    EXPECT_EQ(window.start(), 1500) << "clearing keeps the start";
}

} // namespace
} // namespace nimbra
