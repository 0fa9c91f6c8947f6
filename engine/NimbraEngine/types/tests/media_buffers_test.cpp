#include "types/format_description.h"
#include "types/pixel_buffer.h"
#include "types/sample_buffer.h"

#include <gtest/gtest.h>

#include <orvane/testing/media_fixtures.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using namespace nimbra;

struct Input {
    AVFormatContext* ctx = nullptr;
    explicit Input(const std::string& path)
    {
        if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0
            || avformat_find_stream_info(ctx, nullptr) < 0)
            throw std::runtime_error("cannot open " + path);
    }
    ~Input() { avformat_close_input(&ctx); }
};

TEST(MediaBuffersTest, FormatDescriptionCopiesTheStreamParameters)
{
    Input in(orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacFaststart).string());
    FormatDescription video(in.ctx->streams[0]->codecpar);
    FormatDescription audio(in.ctx->streams[1]->codecpar);

    EXPECT_EQ(video.mediaType(), AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video.codecName(), "h264");
    EXPECT_EQ(video.width(), 320);
    EXPECT_EQ(video.height(), 240);
    EXPECT_EQ(video.pixelFormat(), AV_PIX_FMT_YUV420P);
    EXPECT_FALSE(video.extradata().empty()); // avcC

    EXPECT_EQ(audio.codecName(), "aac");
    EXPECT_EQ(audio.sampleRate(), 48000);
    EXPECT_EQ(audio.channels(), 2);
    EXPECT_EQ(audio.channelLayoutDescription(), "stereo");

    // A copy compares equal; the description outlives the input it came from.
    FormatDescription copy = video;
    EXPECT_EQ(copy, video);
    EXPECT_FALSE(video == audio);
    EXPECT_TRUE(FormatDescription(nullptr).isEmpty());

    FormatDescription hevc;
    {
        Input h(orvane::testing::mediaFixture(orvane::testing::fixtures::kHevcMain10).string());
        hevc = FormatDescription(h.ctx->streams[0]->codecpar);
    }
    EXPECT_EQ(hevc.codecName(), "hevc");
    EXPECT_EQ(hevc.pixelFormat(), AV_PIX_FMT_YUV420P10LE);
    EXPECT_EQ(hevc.profile(), FF_PROFILE_HEVC_MAIN_10);
}

TEST(MediaBuffersTest, SampleBufferSharesThePayloadAndReportsTimes)
{
    Input in(orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacFaststart).string());
    AVPacket* pkt = av_packet_alloc();
    SampleBuffer first;
    while (av_read_frame(in.ctx, pkt) >= 0) {
        const bool video = pkt->stream_index == 0;
        if (video) {
            first = SampleBuffer(pkt, in.ctx->streams[0]->time_base, FormatDescription(in.ctx->streams[0]->codecpar));
            av_packet_unref(pkt);
            break;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);

    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.isKeyframe());
    EXPECT_EQ(first.formatDescription().codecName(), "h264");
    EXPECT_TRUE(first.presentationTime().isNumeric());
    EXPECT_EQ(first.duration(), MediaTime::make(1, 25));

    SampleBuffer clone = first.clone();
    EXPECT_EQ(clone.data().data(), first.data().data()); // same reference-counted payload
    SampleBuffer moved = std::move(first);
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(moved.size(), clone.size());

    const uint8_t bytes[] = {1, 2, 3};
    SampleBuffer made = SampleBuffer::copyOf(bytes, AVRational{1, 1000}, 1500, 1400, 40, true, 3);
    EXPECT_EQ(made.presentationTime(), MediaTime::make(3, 2));
    EXPECT_EQ(made.decodeTime(), MediaTime::make(1400, 1000));
    EXPECT_EQ(made.streamIndex(), 3);
    EXPECT_EQ(made.data()[2], 3);
}

TEST(MediaBuffersTest, PixelBufferCopiesShareTheFrameAndDeepCopiesDoNot)
{
    PixelBuffer a = PixelBuffer::allocate(64, 48, AV_PIX_FMT_YUV420P);
    a.mutableFrame()->data[0][0] = 200;
    a.setPresentationTime(MediaTime::make(2, 1));
    a.setDuration(MediaTime::make(1, 25)); // FFmpeg 5.1 frames carry no duration of their own

    PixelBuffer shared = a;
    EXPECT_EQ(shared.frame(), a.frame());
    PixelBuffer deep = a.deepCopy();
    EXPECT_NE(deep.frame(), a.frame());
    EXPECT_EQ(deep.frame()->data[0][0], 200);
    EXPECT_EQ(deep.width(), 64);
    EXPECT_EQ(deep.duration(), MediaTime::make(1, 25));
    EXPECT_EQ(deep.presentationTime(), MediaTime::make(2, 1));
}

} // namespace
