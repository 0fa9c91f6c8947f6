#include "demux/container_family.h"
#include "demux/demuxer.h"

#include <gtest/gtest.h>

#include <orvane/testing/media_fixtures.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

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

// Sources made by ffmpeg for the naming, font, artist and duration rules.
class DemuxerMadeSourceRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("demux-rules-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string make(const std::string& name, std::vector<std::string> arguments)
    {
        const std::string path = (folder / name).string();
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back(path);
        EXPECT_EQ(orvane::testing::runProcess(argv).exitCode, 0) << name;
        return path;
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::filesystem::path folder;
};

TEST_F(DemuxerMadeSourceRulesTest, UntitledTracksAreNamedByLanguageOrNumberAndCodec)
{
    const auto path = make("tracks.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                                         "sine=sample_rate=48000", "-t", "1", "-map", "0:v", "-map", "1:a", "-map",
                                         "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
                                         "-metadata:s:a:0", "language=und"});
    Demuxer demuxer;
    demuxer.openURL(path);
    const auto audio = demuxer.audioTracks();
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0].name, "UND (aac)");
    EXPECT_EQ(audio[1].name, "Track 2 (aac)") << "no language: the stream's number";
}

TEST_F(DemuxerMadeSourceRulesTest, FontAttachmentsByTypeOrFileNameOnly)
{
    const auto font = write("Font.TTF", "font bytes");
    const auto otf = write("face.otf", "otf bytes");
    const auto png = write("cover.png", "png bytes");
    const auto path = make("fonts.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "1", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-attach", font, "-metadata:s:t:0",
                                         "mimetype=application/octet-stream", "-attach", otf, "-metadata:s:t:1",
                                         "mimetype=font/otf", "-attach", png, "-metadata:s:t:2", "mimetype=image/png"});
    Demuxer demuxer;
    demuxer.openURL(path);
    const auto fonts = demuxer.fontAttachments();
    ASSERT_EQ(fonts.size(), 2u) << "the picture is no font";
    EXPECT_EQ(fonts[0].filename, "Font.TTF") << "a generic type with a font file name";
    EXPECT_EQ(std::string(fonts[0].data.begin(), fonts[0].data.end()), "font bytes");
    EXPECT_EQ(fonts[1].filename, "face.otf");
}

TEST_F(DemuxerMadeSourceRulesTest, ABlankArtistFallsBackToTheAlbumArtist)
{
    const auto path = make("song.mp3", {"-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "1", "-metadata",
                                        "artist=   ", "-metadata", "album_artist=Band", "-metadata", "title= Song "});
    Demuxer demuxer;
    demuxer.openURL(path);
    const auto metadata = demuxer.mediaMetadata();
    EXPECT_EQ(metadata.artist, "Band");
    EXPECT_EQ(metadata.title, "Song");
}

TEST_F(DemuxerMadeSourceRulesTest, ADeclaredDurationWinsAndEveryDurationIsCappedAtAWeek)
{
    const auto path = make("short.ts", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "2", "-c:v",
                                        "libx264", "-preset", "ultrafast"});
    const struct {
        std::optional<double> declared;
        double expected;
    } rows[] = {{std::nullopt, 2.0}, {7200.0, 7200.0}, {9999999.0, 604800.0}, {-5.0, 2.0}};
    for (const auto& row : rows) {
        auto profile = DemuxerOpenProfile::playback();
        profile.declaredDurationSeconds = row.declared;
        Demuxer demuxer;
        demuxer.openURL(path, {}, profile);
        EXPECT_NEAR(demuxer.durationSeconds(), row.expected, 0.1) << row.declared.value_or(-1);
    }
}

} // namespace
} // namespace nimbra
