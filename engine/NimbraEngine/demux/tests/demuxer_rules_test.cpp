#include "demux/container_family.h"
#include "demux/demuxer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace nimbra {
namespace {

TEST(ContainerFamilyTest, NameListEntriesMatchExactly)
{
    EXPECT_TRUE(isMatroskaFamily("matroska,webm"));
    EXPECT_TRUE(isMatroskaFamily("webm"));
    EXPECT_FALSE(isMatroskaFamily("matroska2"));
    EXPECT_FALSE(isMatroskaFamily("mov,mp4,m4a,3gp,3g2,mj2"));
    EXPECT_TRUE(isAVIFamily("avi"));
    EXPECT_FALSE(isAVIFamily("AVI"));
    EXPECT_FALSE(isAVIFamily(",,"));
    EXPECT_EQ(fourCCTimestampExemptCodecs(), (std::set<int>{AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_AV1}));
}

TEST(DemuxerRulesTest, TimestampValidity)
{
    const int64_t limit = (int64_t(1) << 62) - 1;
    EXPECT_FALSE(Demuxer::isValidTimestamp(limit + 1, 0, 0));
    EXPECT_TRUE(Demuxer::isValidTimestamp(limit, 0, 0)) << "an unusable time base: only the magnitude bound";
    EXPECT_FALSE(Demuxer::isValidTimestamp(limit, 1, 1)) << "more than 4,000,000,000 s";
    EXPECT_FALSE(Demuxer::isValidTimestamp(std::numeric_limits<int64_t>::min(), 1, 90000)) << "no timestamp";
    EXPECT_TRUE(Demuxer::isValidTimestamp(-90000, 1, 90000));
    EXPECT_FALSE(Demuxer::isValidDuration(-1, 1, 1000));
    EXPECT_TRUE(Demuxer::isValidDuration(0, 1, 1000));

    EXPECT_EQ(Demuxer::timestamp(1.5, 1, 90000), 135000);
    EXPECT_EQ(Demuxer::timestamp(1.5, 0, 1), std::nullopt);
    EXPECT_EQ(Demuxer::timestamp(NAN, 1, 1000), std::nullopt);
    EXPECT_EQ(Demuxer::timestamp(1e30, 1, 1000), std::nullopt);
    EXPECT_EQ(Demuxer::timestamp(-0.5, 1, 1000), -500);
}

TEST(DemuxerRulesTest, ChapterLists)
{
    using Raw = Demuxer::RawContainerChapter;
    const auto list = Demuxer::chapterInfos({Raw{30, 40, std::string(" Second ")}, Raw{0, 0, std::nullopt},
                                             Raw{60, 60, std::nullopt}},
                                            100.0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Chapter 1");
    EXPECT_EQ(list[0].durationSeconds, 30);
    EXPECT_EQ(list[1].name, "Second");
    EXPECT_EQ(list[1].startSeconds, 30);
    EXPECT_EQ(list[1].durationSeconds, 30) << "a chapter ends where the next starts";
    EXPECT_EQ(list[2].name, "Chapter 3");
    EXPECT_EQ(list[2].durationSeconds, 40) << "the last chapter without its own end runs to the container's";

    const auto shifted = Demuxer::chapterInfos({Raw{10, 20, std::nullopt}, Raw{20, 30, std::nullopt}, Raw{30, 30, std::nullopt}},
                                               100.0, 20.0);
    ASSERT_EQ(shifted.size(), 2u) << "a chapter that ends at the origin is dropped";
    EXPECT_EQ(shifted[0].startSeconds, 0);
    EXPECT_EQ(shifted[1].startSeconds, 10);
}

TEST(DemuxerRulesTest, StreamBitRateFallsBackToTheBpsTag)
{
    AVFormatContext* context = avformat_alloc_context();
    AVStream* stream = avformat_new_stream(context, nullptr);
    struct Case {
        const char* key;
        const char* value;
        int64_t expected;
    };
    for (const Case& c : {Case{"BPS-eng", " 640000 ", 640000}, Case{"BPS", "abc", 0}, Case{"other", "5", 0}}) {
        av_dict_free(&stream->metadata);
        av_dict_set(&stream->metadata, c.key, c.value, 0);
        stream->codecpar->bit_rate = 0;
        EXPECT_EQ(Demuxer::streamBitRate(stream), c.expected) << c.key;
    }
    stream->codecpar->bit_rate = 128000;
    EXPECT_EQ(Demuxer::streamBitRate(stream), 128000);
    avformat_free_context(context);
}

TEST(DemuxerRulesTest, ErrorsCarryFFmpegsCodeAndText)
{
    const DemuxerError error = DemuxerError::readFailed(AVERROR_EOF);
    EXPECT_EQ(error.errorCode(), 2);
    EXPECT_EQ(std::string(error.what()), "Demuxer: read failed (End of file (" + std::to_string(AVERROR_EOF) + "))");
    EXPECT_EQ(DemuxerError::ffmpegCode(std::make_exception_ptr(error)), AVERROR_EOF);
    EXPECT_EQ(DemuxerError::ffmpegCode(std::make_exception_ptr(DemuxerError::openFailed(0))), std::nullopt);
    EXPECT_EQ(DemuxerError::ffmpegCode(std::make_exception_ptr(std::runtime_error("x"))), std::nullopt);
    EXPECT_EQ(ffmpegErrorDescription(AVERROR(EIO)), "Input/output error (-5)");
    EXPECT_EQ(ffmpegErrorDescription(-123456), "-123456") << "no text: the bare code";
}

TEST(DemuxerRulesTest, ClosedDemuxerRefusesOpensAndAnswersEmpty)
{
    Demuxer demuxer;
    demuxer.requestClose();
    try {
        demuxer.openURL("/nonexistent.mp4");
        FAIL() << "an open after a close request must fail";
    } catch (const DemuxerError& error) {
        EXPECT_EQ(error.errorCase(), DemuxerError::Case::openFailed);
        EXPECT_EQ(error.code(), -1);
    }
    EXPECT_EQ(demuxer.nextPacket(), nullptr);
    EXPECT_TRUE(demuxer.audioTracks().empty());
    EXPECT_EQ(demuxer.videoStreamIndex(), -1);
    EXPECT_FALSE(demuxer.seek(1.0));
    EXPECT_EQ(demuxer.durationSeconds(), 0);
    demuxer.close();
    demuxer.close();
}

} // namespace
} // namespace nimbra
