#include "demux/custom_io_reader_bridge.h"
#include "demux/data_io_reader.h"
#include "diagnostics/engine_log.h"
#include "platform/virtual_engine_clock.h"

#include <gtest/gtest.h>
#include <nimbra/testing/engine_log_capture.h>

#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace nimbra {
namespace {

// A reader that records what the bridge asks of it.
class ScriptedReader : public IOReader {
public:
    int32_t readAnswer = 4096;
    int64_t position = 0;
    int64_t sizeAnswer = 0;
    int64_t seekSetAnswerOverride = -2; // -2: answer the target
    std::vector<int32_t> readRequests;
    std::vector<std::pair<int64_t, int32_t>> seeks;
    int cancelCount = 0;

    int32_t read(uint8_t*, int32_t size) override
    {
        readRequests.push_back(size);
        return readAnswer < 0 ? readAnswer : std::min(readAnswer, size);
    }
    int64_t seek(int64_t offset, int32_t whence) override
    {
        seeks.emplace_back(offset, whence);
        if (whence == IOReader::seekSize)
            return sizeAnswer;
        if (whence == IOReader::seekCurrent)
            return position;
        if (whence == IOReader::seekSet) {
            const int64_t answer = seekSetAnswerOverride == -2 ? offset : seekSetAnswerOverride;
            if (answer >= 0)
                position = answer;
            return answer;
        }
        return -1;
    }
    void cancelTransfers() override { ++cancelCount; }
};

class TimedReader : public TimeSeekableIOReader {
public:
    std::vector<std::pair<int64_t, int32_t>> seeks;
    int32_t read(uint8_t*, int32_t size) override { return size; }
    int64_t seek(int64_t offset, int32_t whence) override
    {
        seeks.emplace_back(offset, whence);
        return offset;
    }
    bool seekToSeconds(double) override { return true; }
    std::optional<double> resolvedDurationSeconds() override { return 12.5; }
};

using LogCapture = nimbra::testing::EngineLogCapture;

TEST(CustomIOReaderBridgeTest, ReadResultsFollowFFmpegsContract)
{
    auto reader = std::make_shared<ScriptedReader>();
    CustomIOReaderBridge bridge(reader, false);
    bridge.open();
    ASSERT_NE(bridge.context(), nullptr);
    uint8_t buffer[4096];

    reader->readAnswer = 0;
    EXPECT_EQ(bridge.read(buffer, 4096), AVERROR_EOF) << "a reader at its end gives EOF, never 0";
    EXPECT_EQ(AVERROR_EOF, -541478725);

    reader->readAnswer = -5;
    EXPECT_EQ(bridge.read(buffer, 4096), -5) << "the reader's own failure passes unchanged";

    reader->readAnswer = 4096;
    bridge.setReadByteBudget(100);
    EXPECT_EQ(bridge.read(buffer, 4096), 100);
    EXPECT_EQ(reader->readRequests.back(), 100) << "the reader is asked for no more than the budget";
    const auto asked = reader->readRequests.size();
    EXPECT_EQ(bridge.read(buffer, 4096), -1);
    EXPECT_TRUE(bridge.readByteBudgetExhausted());
    EXPECT_EQ(reader->readRequests.size(), asked) << "a refused read does not reach the reader";

    bridge.clearReadByteBudget();
    EXPECT_EQ(bridge.read(buffer, 4096), 4096);
    EXPECT_TRUE(bridge.readByteBudgetExhausted()) << "the flag stays until the next budget";
    bridge.setReadByteBudget(-7);
    EXPECT_FALSE(bridge.readByteBudgetExhausted());
    EXPECT_EQ(bridge.read(buffer, 4096), -1) << "a negative budget is 0";
    EXPECT_TRUE(bridge.readByteBudgetExhausted());
    bridge.clearReadByteBudget();

    bridge.armReadDeadline(0);
    EXPECT_EQ(bridge.read(buffer, 4096), -1) << "deadline 0 fails the next read";
    EXPECT_TRUE(bridge.readDeadlineFired());
    bridge.clearReadDeadline();
    EXPECT_EQ(bridge.read(buffer, 4096), 4096);
    EXPECT_TRUE(bridge.readDeadlineFired());
    bridge.armReadDeadline(30);
    EXPECT_FALSE(bridge.readDeadlineFired());

    bridge.setReadByteBudget(10);
    bridge.close();
    bridge.close();
    EXPECT_EQ(reader->cancelCount, 1) << "close cancels the reader's transfers once";
    EXPECT_EQ(bridge.read(buffer, 4096), -1);
    EXPECT_EQ(bridge.seek(0, IOReader::seekSet), -1);
    EXPECT_FALSE(bridge.readByteBudgetExhausted()) << "a closed read touches neither budget nor deadline";
    EXPECT_FALSE(bridge.readDeadlineFired());
    bridge.closeFully();
    bridge.closeFully();
    EXPECT_EQ(bridge.context(), nullptr);
}

TEST(CustomIOReaderBridgeTest, DeadlineRunsOnTheInjectedClock)
{
    auto clock = std::make_shared<VirtualEngineClock>();
    auto reader = std::make_shared<ScriptedReader>();
    CustomIOReaderBridge bridge(reader, false, clock);
    bridge.open();
    uint8_t buffer[16];
    bridge.armReadDeadline(5);
    EXPECT_EQ(bridge.read(buffer, 16), 16);
    clock->advance(std::chrono::seconds(5));
    EXPECT_EQ(bridge.read(buffer, 16), -1);
    EXPECT_TRUE(bridge.readDeadlineFired());
    bridge.closeFully();
}

TEST(CustomIOReaderBridgeTest, SizePositionAndSeekabilityProbe)
{
    struct Case {
        int64_t size;
        std::optional<int64_t> expected;
    };
    for (const Case& c : {Case{0, std::nullopt}, Case{-1, std::nullopt}, Case{1234, 1234}}) {
        auto reader = std::make_shared<ScriptedReader>();
        reader->sizeAnswer = c.size;
        CustomIOReaderBridge bridge(reader, false);
        EXPECT_EQ(bridge.fileSize(), c.expected) << c.size;
        EXPECT_EQ(bridge.sourcePosition(), 0);
    }

    {
        auto reader = std::make_shared<ScriptedReader>();
        reader->position = 5000;
        CustomIOReaderBridge bridge(reader, false);
        bridge.open();
        EXPECT_EQ(reader->seeks.back(), std::make_pair(int64_t(0), IOReader::seekSet)) << "without preservation: byte 0";
        EXPECT_TRUE(bridge.isSeekable());
        bridge.closeFully();
    }
    {
        LogCapture log(LogCapture::Lines::infoOnly);
        auto reader = std::make_shared<ScriptedReader>();
        reader->position = 5000;
        CustomIOReaderBridge bridge(reader, true);
        bridge.open();
        EXPECT_EQ(reader->position, 5000);
        EXPECT_TRUE(log.matching("custom source").empty());
        bridge.closeFully();
    }
    {
        LogCapture log(LogCapture::Lines::infoOnly);
        auto reader = std::make_shared<ScriptedReader>();
        reader->position = 5000;
        reader->seekSetAnswerOverride = 4000;
        CustomIOReaderBridge bridge(reader, true);
        bridge.open();
        const auto lines = log.matching("[Demuxer] custom source: the reader reported byte 5000 and answered a seek "
                                        "back to it with 4000");
        EXPECT_EQ(lines.size(), 1u);
        bridge.closeFully();
    }
    {
        auto reader = std::make_shared<ScriptedReader>();
        reader->seekSetAnswerOverride = -1;
        CustomIOReaderBridge bridge(reader, false);
        bridge.open();
        EXPECT_FALSE(bridge.isSeekable());
        bridge.closeFully();
    }
    {
        auto reader = std::make_shared<TimedReader>();
        CustomIOReaderBridge bridge(reader, true);
        bridge.open();
        EXPECT_TRUE(bridge.isSeekable());
        EXPECT_TRUE(reader->seeks.empty()) << "a time-seekable reader is not probed";
        bridge.closeFully();
    }
}

TEST(CustomIOReaderBridgeTest, FFmpegReadsThroughTheContext)
{
    std::vector<uint8_t> bytes(100000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    CustomIOReaderBridge bridge(std::make_shared<DataIOReader>(bytes), false);
    bridge.open();
    EXPECT_EQ(avio_size(bridge.context()), 100000);
    std::vector<uint8_t> out(bytes.size());
    EXPECT_EQ(avio_read(bridge.context(), out.data(), static_cast<int>(out.size())), 100000);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(avio_seek(bridge.context(), 500, SEEK_SET), 500);
    uint8_t one = 0;
    EXPECT_EQ(avio_read(bridge.context(), &one, 1), 1);
    EXPECT_EQ(one, bytes[500]);
    bridge.closeFully();
}

} // namespace
} // namespace nimbra
