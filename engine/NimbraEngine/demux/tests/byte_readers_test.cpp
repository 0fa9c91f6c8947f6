#include "demux/data_io_reader.h"
#include "demux/file_io_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace nimbra {
namespace {

std::vector<uint8_t> counting(std::size_t n, uint8_t from)
{
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(from + i);
    return bytes;
}

TEST(DataIOReaderTest, PartsReadAsOneStream)
{
    DataIOReader reader({counting(10, 0), {}, counting(5, 100)});
    uint8_t buffer[100] = {};
    EXPECT_EQ(reader.seek(8, IOReader::seekSet), 8);
    ASSERT_EQ(reader.read(buffer, 100), 7) << "2 bytes of the first part, 5 of the third";
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(buffer[2], 100);
    EXPECT_EQ(buffer[6], 104);
    EXPECT_EQ(reader.read(buffer, 100), 0);
    EXPECT_EQ(reader.read(buffer, 0), -1);
    EXPECT_EQ(reader.read(nullptr, 10), -1);
}

TEST(DataIOReaderTest, SeekTable)
{
    struct Case {
        int64_t offset;
        int32_t whence;
        int64_t expected;
        int64_t positionAfter;
    };
    const Case cases[] = {
        {100, IOReader::seekSet, 15, 15}, // past the end lands on the end
        {-3, IOReader::seekEnd, 12, 12},
        {-20, IOReader::seekEnd, -1, 4},   // refused: the position stays
        {0, IOReader::seekSize, 15, 4},  // the size without moving
        {1, 7, -1, 4},            // unknown whence
        {2, IOReader::seekCurrent, 6, 6},
    };
    for (const Case& c : cases) {
        DataIOReader reader({counting(10, 0), counting(5, 10)});
        reader.seek(4, IOReader::seekSet);
        EXPECT_EQ(reader.seek(c.offset, c.whence), c.expected) << c.offset << " " << c.whence;
        EXPECT_EQ(reader.seek(0, IOReader::seekCurrent), c.positionAfter) << c.offset << " " << c.whence;
    }
}

TEST(FileIOReaderTest, ReadsSeeksAndDuplicates)
{
    EXPECT_EQ(FileIOReader::open("/nonexistent/orvane/file.bin"), nullptr);

    const auto path = std::filesystem::temp_directory_path() / ("orvane-file-reader-" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        const auto bytes = counting(300, 0);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto reader = FileIOReader::open("file://" + path.string());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->seek(0, IOReader::seekSize), 300);
    uint8_t buffer[64];
    EXPECT_EQ(reader->read(buffer, 64), 64);
    EXPECT_EQ(reader->seek(-10, IOReader::seekEnd), 290);
    EXPECT_EQ(reader->read(buffer, 64), 10);
    EXPECT_EQ(buffer[0], 290 % 256);
    EXPECT_EQ(reader->read(buffer, 64), 0) << "the end of the file";
    EXPECT_EQ(reader->seek(1000, IOReader::seekSet), 1000) << "a seek beyond the end succeeds";
    EXPECT_EQ(reader->read(buffer, 64), 0);
    EXPECT_EQ(reader->seek(-1, IOReader::seekSet), -1);
    EXPECT_EQ(reader->seek(0, 9), -1);

    auto twin = reader->makeIndependentReader();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->seek(0, IOReader::seekCurrent), 0) << "the independent reader has its own handle at 0";
    EXPECT_EQ(twin->read(buffer, 3), 3);
    EXPECT_EQ(buffer[2], 2);

    reader->close();
    EXPECT_EQ(reader->read(buffer, 3), -1);
    EXPECT_EQ(twin->read(buffer, 1), 1);
    std::filesystem::remove(path);
}

} // namespace
} // namespace nimbra
