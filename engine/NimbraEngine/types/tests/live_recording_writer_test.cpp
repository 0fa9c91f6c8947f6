#include "types/live_recording_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <orvane/testing/media_fixtures.h>

#include "diagnostics/engine_log.h"
#include "types/sample_buffer.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using namespace nimbra;
namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "nimbra-recording-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct Source {
    AVFormatContext* ctx = nullptr;
    explicit Source(const fs::path& path)
    {
        if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0
            || avformat_find_stream_info(ctx, nullptr) < 0)
            throw std::runtime_error("cannot open fixture");
    }
    ~Source() { avformat_close_input(&ctx); }

    std::vector<RecordingStreamDescriptor> descriptors() const
    {
        std::vector<RecordingStreamDescriptor> out;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            AVStream* st = ctx->streams[i];
            out.push_back({static_cast<int32_t>(i), st->time_base.num, st->time_base.den,
                FormatDescription(st->codecpar), st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO});
        }
        return out;
    }

    // Feeds every packet of the file to `sink`; the caller keeps the packets.
    void feed(LiveRecordingSink& sink)
    {
        AVPacket* p = av_packet_alloc();
        while (av_read_frame(ctx, p) >= 0) {
            sink.recordPacket(p);
            av_packet_unref(p);
        }
        av_packet_free(&p);
    }
};

TEST(LiveRecordingWriterTest, RemuxesPacketsIntoAnMpegTsThatFfprobeReadsBack)
{
    TempDir dir;
    const fs::path out = dir.path / "live.ts";
    std::mutex linesMutex;
    std::vector<std::string> lines;
    EngineLog::setStructuredHandler([&](const EngineLog::Entry& e) {
        std::lock_guard l(linesMutex);
        if (e.category == EngineLog::Category::muxer)
            lines.push_back(e.message);
    });

    Source source(orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacFaststart));
    std::atomic<int> failures{0};
    auto writer = LiveRecordingWriter::create(
        out.string(), source.descriptors(), 64 << 20, [&](const RecordingFailure&) { ++failures; });
    EXPECT_EQ(writer->videoSourceStreamIndex(), 0);
    source.feed(*writer);
    writer->finish(RecordingEndReason::sessionEnded);
    writer->waitForTeardown();
    EngineLog::setStructuredHandler(nullptr);

    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(writer->pendingFailure());
    EXPECT_TRUE(writer->isClosed());
    EXPECT_EQ(writer->bytesWritten(), static_cast<int64_t>(fs::file_size(out)));

    const auto probe = nlohmann::json::parse(orvane::testing::ffprobeJson(out));
    EXPECT_EQ(probe["format"]["format_name"], "mpegts");
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][0]["width"], 320);
    EXPECT_EQ(probe["streams"][1]["codec_name"], "aac");
    EXPECT_EQ(probe["streams"][1]["channels"], 2);
    const double duration = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_NEAR(duration, 4.0, 0.15);

    // The fixture's own golden agrees on the streams.
    const auto golden
        = nlohmann::json::parse(orvane::testing::mediaFixtureProbeJson(orvane::testing::fixtures::kH264AacFaststart));
    EXPECT_EQ(golden["streams"][0]["codec_name"], probe["streams"][0]["codec_name"]);
    EXPECT_EQ(golden["streams"][1]["sample_rate"], probe["streams"][1]["sample_rate"]);

    std::lock_guard l(linesMutex);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("[Recording] finished reason=sessionEnded dropped=0", 0), 0u) << lines.back();
}

TEST(LiveRecordingWriterTest, StartsAtTheFirstVideoKeyframeAndDropsUnknownStreams)
{
    TempDir dir;
    Source source(orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacFaststart));
    auto descriptors = source.descriptors();
    auto writer = LiveRecordingWriter::create((dir.path / "a.ts").string(), descriptors, 1 << 20, nullptr);
    const int64_t headerBytes = writer->bytesWritten();

    const uint8_t payload[] = {0, 0, 0, 1, 0x09, 0xF0};
    auto packet = [&](int stream, bool key) {
        SampleBuffer s = SampleBuffer::copyOf(payload, AVRational{1, 1000}, 0, 0, 10, key, stream);
        writer->recordPacket(s.packet());
    };
    packet(1, true);  // audio before any video keyframe: dropped
    packet(0, false); // video, not a keyframe: dropped
    packet(7, true);  // not a recorded stream: dropped
    EXPECT_FALSE(writer->sawFirstKeyframe());
    packet(0, true);
    EXPECT_TRUE(writer->sawFirstKeyframe());
    writer->finish(RecordingEndReason::stoppedByHost);
    writer->waitForTeardown();
    EXPECT_GT(writer->bytesWritten(), headerBytes);
    // Packets after finish are ignored.
    packet(0, true);
    EXPECT_FALSE(writer->pendingFailure());
}

TEST(LiveRecordingWriterTest, ReportsAQueueThatCannotKeepUpOnce)
{
    TempDir dir;
    Source source(orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacFaststart));
    std::mutex m;
    std::vector<RecordingFailure> failures;
    auto writer = LiveRecordingWriter::create(
        (dir.path / "slow.ts").string(), source.descriptors(), 16, [&](const RecordingFailure& f) {
            std::lock_guard l(m);
            failures.push_back(f);
        });
    source.feed(*writer);
    writer->waitForTeardown();
    std::lock_guard l(m);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind(), RecordingFailure::Case::writeTooSlow);
    EXPECT_GT(failures[0].droppedBytes(), 16);
    EXPECT_EQ(writer->pendingFailure(), failures[0]);
    EXPECT_TRUE(writer->isClosed());
}

TEST(LiveRecordingWriterTest, RefusesWhatItCannotRecord)
{
    TempDir dir;
    Source source(orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacFaststart));
    auto kindOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const RecordingFailure& e) {
            return e.kind();
        }
        return RecordingFailure::Case::notLive;
    };
    std::vector<RecordingStreamDescriptor> noParameters = source.descriptors();
    for (auto& d : noParameters)
        d.codecParameters = FormatDescription();
    EXPECT_EQ(kindOf([&] { LiveRecordingWriter::create((dir.path / "n.ts").string(), {}, 1 << 20, nullptr); }),
        RecordingFailure::Case::noStreamsToCopy);
    EXPECT_EQ(
        kindOf([&] { LiveRecordingWriter::create((dir.path / "n.ts").string(), noParameters, 1 << 20, nullptr); }),
        RecordingFailure::Case::noStreamsToCopy);
    EXPECT_EQ(kindOf([&] {
        LiveRecordingWriter::create((dir.path / "missing" / "x.ts").string(), source.descriptors(), 1 << 20, nullptr);
    }),
        RecordingFailure::Case::cannotCreateFile);
    EXPECT_FALSE(fs::exists(dir.path / "n.ts"));
}

} // namespace
