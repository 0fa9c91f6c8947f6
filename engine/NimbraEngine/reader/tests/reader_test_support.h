#pragma once
// Shared helpers of the network byte reader's tests: deterministic payloads, a clean slate of
// the process-wide books, whole-source reads, and FFmpeg demuxing through a reader.

#include "reader/avio_reader.h"
#include "reader/suffix_range_support.h"
#include "source/origin_request_budget.h"
#include "source/source_size_memo.h"

#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace nimbra::readertest {

inline std::string payload(std::size_t size, uint32_t seed = 7)
{
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (auto& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void resetProcessBooks()
{
    OriginRequestBudget::shared().resetForTesting();
    OriginRequestBudget::shared().setQuietPeriodCapForTesting(0);
    SuffixRangeSupport::shared().resetForTesting();
    SourceSizeMemo::removeAllForTesting();
    SourcePrewarmStore::shared().removeAll();
}

// Every test starts and ends with clean process-wide books.
class ProcessBooksTest : public ::testing::Test {
protected:
    void SetUp() override { resetProcessBooks(); }
    void TearDown() override { resetProcessBooks(); }
};

// Reads from the current position to the end (or a failure) in pieces of `piece` bytes.
inline std::string readToEnd(AVIOReader& reader, int32_t piece, int* calls = nullptr, int32_t* last = nullptr)
{
    std::string out;
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    while (true) {
        const int32_t n = reader.read(buffer.data(), piece);
        if (calls)
            ++*calls;
        if (n <= 0) {
            if (last)
                *last = n;
            return out;
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
    }
}

inline std::string readAt(AVIOReader& reader, int64_t offset, int32_t count)
{
    EXPECT_EQ(reader.seek(offset, SEEK_SET), offset);
    std::string out;
    std::vector<uint8_t> buffer(static_cast<size_t>(count));
    while (static_cast<int32_t>(out.size()) < count) {
        const int32_t n = reader.read(buffer.data(), count - static_cast<int32_t>(out.size()));
        if (n <= 0)
            break;
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
    }
    return out;
}

// Packets of a demux: count and a running checksum of their bytes and timestamps.
struct DemuxSummary {
    int packets = 0;
    uint64_t checksum = 1469598103934665603ull;
    bool operator==(const DemuxSummary&) const = default;
};

inline DemuxSummary summarize(AVFormatContext* format)
{
    DemuxSummary summary;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        ++summary.packets;
        for (int i = 0; i < packet->size; ++i)
            summary.checksum = (summary.checksum ^ packet->data[i]) * 1099511628211ull;
        summary.checksum = (summary.checksum ^ static_cast<uint64_t>(packet->pts)) * 1099511628211ull;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return summary;
}

inline DemuxSummary demuxFile(const std::filesystem::path& path)
{
    AVFormatContext* format = nullptr;
    EXPECT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
    auto summary = summarize(format);
    avformat_close_input(&format);
    return summary;
}

inline DemuxSummary demuxReader(AVIOReader& reader)
{
    AVFormatContext* format = avformat_alloc_context();
    format->pb = reader.context();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    EXPECT_EQ(avformat_open_input(&format, nullptr, nullptr, nullptr), 0);
    EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
    reader.endOpenPhase();
    auto summary = summarize(format);
    avformat_close_input(&format);
    return summary;
}

inline std::vector<std::string> ranges(const orvane::testing::StaticResource& resource)
{
    std::vector<std::string> out;
    for (const auto& range : resource.rangeLog())
        out.push_back(range.value_or("none"));
    return out;
}

// A request for the source's last bytes (the tail prefetch's suffix range).
inline bool isSuffix(const orvane::testing::RecordedRequest& request)
{
    auto range = request.header("Range");
    return range && range->rfind("bytes=-", 0) == 0;
}

inline int64_t rangeStart(const std::string& range)
{
    if (range.rfind("bytes=", 0) != 0 || range.size() < 7 || range[6] == '-')
        return -1;
    return std::stoll(range.substr(6));
}

} // namespace nimbra::readertest
