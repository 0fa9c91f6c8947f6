// The demuxer against ffprobe's view of the same generated files: tracks, chapters, fonts,
// cover art, metadata, packets and their timestamps, opened by FFmpeg itself, through the I/O
// bridge and over loopback HTTP and HTTPS.
#include "demux/file_io_reader.h"
#include "demux_test_support.h"
#include "platform/engine_tls.h"

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace nimbra {
namespace {

using namespace nimbra::testsupport;
using orvane::testing::FakeHttpServer;
using orvane::testing::mediaFixture;
namespace fixtures = orvane::testing::fixtures;

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const nlohmann::json* streamWithIndex(const nlohmann::json& probe, int64_t index)
{
    for (const auto& s : probe["streams"]) {
        if (s["index"].get<int64_t>() == index)
            return &s;
    }
    return nullptr;
}

// Tracks of one media type against ffprobe's streams of that type.
void expectTracksMatch(const std::vector<TrackInfo>& tracks, const nlohmann::json& probe, const std::string& type,
                       const std::string& name)
{
    std::size_t expected = 0;
    for (const auto& s : probe["streams"]) {
        if (s["codec_type"] == type && s["disposition"].value("attached_pic", 0) == 0)
            ++expected;
    }
    ASSERT_EQ(tracks.size(), expected) << name << " " << type;
    for (const TrackInfo& track : tracks) {
        const nlohmann::json* s = streamWithIndex(probe, track.id);
        ASSERT_NE(s, nullptr) << name;
        // The track names FFmpeg's decoder ("srt" for SubRip, "ssa" for ASS); ffprobe names the codec.
        const AVCodec* decoder = avcodec_find_decoder_by_name(track.codec.c_str());
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name((*s)["codec_name"].get<std::string>().c_str());
        ASSERT_TRUE(decoder && descriptor) << track.codec;
        EXPECT_EQ(decoder->id, descriptor->id) << name << " stream " << track.id;
        const auto tags = s->value("tags", nlohmann::json::object());
        if (tags.contains("language")) {
            EXPECT_EQ(track.language, tags["language"].get<std::string>()) << name;
        }
        if (tags.contains("title")) {
            EXPECT_EQ(track.name, tags["title"].get<std::string>()) << name;
        }
        EXPECT_EQ(track.isDefault, (*s)["disposition"]["default"].get<int>() == 1) << name;
        EXPECT_EQ(track.isForced, (*s)["disposition"]["forced"].get<int>() == 1) << name;
        if (type == "audio") {
            EXPECT_EQ(track.channels, (*s)["channels"].get<int>()) << name;
            EXPECT_EQ(track.sampleRate, std::stoll((*s)["sample_rate"].get<std::string>())) << name;
            EXPECT_EQ(track.sampleFormat, (*s)["sample_fmt"].get<std::string>()) << name;
        }
    }
}

struct FixtureCase {
    const char* name;
    int audioTracks;
    int subtitleTracks;
    int chapters;
    int fonts;
    bool coverArt;
};

const FixtureCase kCases[] = {
    {fixtures::kH264AacFaststart, 1, 0, 0, 0, false},
    {fixtures::kH264AacTailIndex, 1, 0, 0, 0, false},
    {fixtures::kTwoAudioSubsMkv, 2, 2, 2, 1, false},
    {fixtures::kH264AacTs, 1, 0, 0, 0, false},
    {fixtures::kFlacWithCover, 1, 0, 0, 0, true},
    {fixtures::kH264Eac3, 1, 0, 0, 0, false},
    {fixtures::kHevcMain10, 0, 0, 0, 0, false},
};

class DemuxerFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DemuxerFixtureTest, MatchesFFprobe)
{
    const FixtureCase& c = GetParam();
    const std::filesystem::path path = mediaFixture(c.name);
    const nlohmann::json probe = ffprobeWithPackets(path.string());

    Demuxer demuxer;
    ASSERT_NO_THROW(demuxer.openURL(path.string()));

    // Tracks.
    const auto audio = demuxer.audioTracks();
    const auto subtitles = demuxer.subtitleTracks();
    EXPECT_EQ(static_cast<int>(audio.size()), c.audioTracks);
    EXPECT_EQ(static_cast<int>(subtitles.size()), c.subtitleTracks);
    expectTracksMatch(audio, probe, "audio", c.name);
    expectTracksMatch(subtitles, probe, "subtitle", c.name);
    for (const TrackInfo& track : subtitles) {
        if (track.codec == "ass") {
            ASSERT_TRUE(track.assHeader.has_value());
            EXPECT_NE(track.assHeader->find("[Script Info]"), std::string::npos);
        }
    }

    // Duration.
    const double probed = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_NEAR(demuxer.durationSeconds(), probed, 0.001) << c.name;

    // Chapters.
    const auto chapters = demuxer.chapters();
    ASSERT_EQ(static_cast<int>(chapters.size()), c.chapters);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const auto& expected = probe["chapters"][i];
        EXPECT_NEAR(chapters[i].startSeconds, std::stod(expected["start_time"].get<std::string>()), 1e-6);
        EXPECT_NEAR(chapters[i].startSeconds + chapters[i].durationSeconds,
                    std::stod(expected["end_time"].get<std::string>()), 1e-6);
        EXPECT_EQ(chapters[i].name, expected["tags"]["title"].get<std::string>());
    }

    // Fonts.
    const auto fonts = demuxer.fontAttachments();
    ASSERT_EQ(static_cast<int>(fonts.size()), c.fonts);
    for (const FontAttachment& font : fonts) {
        const nlohmann::json* attachment = nullptr;
        for (const auto& s : probe["streams"]) {
            if (s["codec_type"] == "attachment")
                attachment = &s;
        }
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(font.filename, (*attachment)["tags"]["filename"].get<std::string>());
        EXPECT_EQ(font.mimeType, (*attachment)["tags"]["mimetype"].get<std::string>());
        ASSERT_GE(font.data.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(font.data.begin(), font.data.begin() + 4), (std::vector<uint8_t>{0, 1, 0, 0}))
            << "a TrueType font";
        const char* fontFile = std::getenv("ORVANE_FIXTURE_FONT");
        const std::filesystem::path source = fontFile ? fontFile : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (std::filesystem::exists(source)) {
            EXPECT_EQ(std::string(font.data.begin(), font.data.end()), fileText(source)) << "the attached bytes whole";
        }
    }

    // Metadata and cover art.
    const MediaMetadata metadata = demuxer.mediaMetadata();
    const auto formatTags = probe["format"].value("tags", nlohmann::json::object());
    if (formatTags.contains("title")) {
        EXPECT_EQ(metadata.title, formatTags["title"].get<std::string>());
    }
    if (formatTags.contains("artist")) {
        EXPECT_EQ(metadata.artist, formatTags["artist"].get<std::string>());
    }
    EXPECT_EQ(metadata.artworkData.has_value(), c.coverArt);

    // Packets, timestamps and bytes.
    const auto expected = packetsOf(probe);
    const auto actual = readAll(demuxer);
    ASSERT_EQ(actual.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << c.name << " packet " << i;

    if (c.coverArt) {
        // The cover is the attached picture stream's one packet.
        int coverIndex = -1;
        for (const auto& s : probe["streams"]) {
            if (s["disposition"].value("attached_pic", 0) == 1)
                coverIndex = s["index"].get<int>();
        }
        std::string coverHash;
        for (const auto& p : expected) {
            if (p.streamIndex == coverIndex)
                coverHash = p.hash;
        }
        ASSERT_TRUE(metadata.artworkData);
        EXPECT_EQ(crc32Of(metadata.artworkData->data(), static_cast<int>(metadata.artworkData->size())), coverHash);
        EXPECT_EQ(demuxer.attachedPictureStreamsReclassified(), 1);
    }
    demuxer.close();
}

TEST_P(DemuxerFixtureTest, TheBridgeGivesTheSamePacketsAsFFmpegsOwnFileReading)
{
    const FixtureCase& c = GetParam();
    const std::filesystem::path path = mediaFixture(c.name);
    Demuxer direct;
    direct.openURL("file://" + path.string());

    auto reader = FileIOReader::open(path.string());
    ASSERT_NE(reader, nullptr);
    Demuxer bridged;
    ASSERT_NO_THROW(bridged.openReader(reader));
    EXPECT_TRUE(bridged.providerIsSeekable());
    EXPECT_EQ(bridged.audioTracks(), direct.audioTracks());
    EXPECT_EQ(bridged.subtitleTracks(), direct.subtitleTracks());
    EXPECT_EQ(bridged.chapters(), direct.chapters());
    EXPECT_EQ(readAll(bridged), readAll(direct));
    bridged.close();
    uint8_t byte = 0;
    EXPECT_EQ(reader->seek(0, IOReader::seekSet), 0) << "the caller's reader stays open after the demuxer closes";
    EXPECT_EQ(reader->read(&byte, 1), 1);
}

TEST_P(DemuxerFixtureTest, TheSamePacketsOverLoopbackHttpAndHttps)
{
    const FixtureCase& c = GetParam();
    const std::filesystem::path path = mediaFixture(c.name);
    Demuxer direct;
    direct.openURL(path.string());
    const auto directTracks = direct.audioTracks(); // before reading: a TS refines its rates as it is read
    const auto expected = readAll(direct);

    FakeHttpServer http;
    const auto& certificates = orvane::testing::TestCertificates::get();
    FakeHttpServer https(certificates.serverTls());
    EngineTLS::setServerTrustEvaluator(EngineTLS::pinnedCertificateEvaluator(
        {{"127.0.0.1", https.port(), certificates.sha256Fingerprint(certificates.serverCert)}}));
    for (FakeHttpServer* server : {&http, &https}) {
        server->serveFile("/media/file", path);
        Demuxer demuxer;
        ASSERT_NO_THROW(demuxer.openURL(server->url("/media/file"), {{"Authorization", "MediaBrowser Token=\"t\""}}))
            << server->origin();
        EXPECT_EQ(demuxer.audioTracks(), directTracks);
        EXPECT_EQ(readAll(demuxer), expected) << server->origin();
        // Every request of the network reader is ranged and carries the source's credentials; the
        // data connection starts at byte 0.
        const auto log = server->requestsTo("/media/file");
        ASSERT_FALSE(log.empty());
        bool fromTheStart = false;
        for (const auto& request : log) {
            EXPECT_EQ(request.header("Authorization"), "MediaBrowser Token=\"t\"");
            const std::string range = request.header("Range").value_or("");
            EXPECT_EQ(range.rfind("bytes=", 0), 0u) << range;
            fromTheStart = fromTheStart || range.rfind("bytes=0-", 0) == 0;
        }
        EXPECT_TRUE(fromTheStart) << server->origin();
        demuxer.close();
    }
    EngineTLS::setServerTrustEvaluator({});
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DemuxerFixtureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace nimbra

namespace nimbra {
namespace {

using namespace nimbra::testsupport;

// A transport stream whose program map changes halfway (a second audio stream appears): every
// map is read, so the streams and the duration are ffprobe's.
TEST(DemuxerTransportStreamTest, AProgramMapChangeIsReadAsFFprobeReadsIt)
{
    const auto folder = std::filesystem::temp_directory_path() / ("pmt-change-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string first = (folder / "first.ts").string(), second = (folder / "second.ts").string();
    const std::string joined = (folder / "joined.ts").string();
    const std::vector<std::string> common = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                             "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                                             "sine=frequency=440:sample_rate=48000", "-t", "4"};
    auto make = [&](std::vector<std::string> tail) {
        auto argv = common;
        argv.insert(argv.end(), tail.begin(), tail.end());
        return orvane::testing::runProcess(argv).exitCode == 0;
    };
    ASSERT_TRUE(make({"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", first}));
    ASSERT_TRUE(make({"-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                      "aac", "-output_ts_offset", "4", second}));
    {
        std::ofstream out(joined, std::ios::binary);
        out << std::ifstream(first, std::ios::binary).rdbuf() << std::ifstream(second, std::ios::binary).rdbuf();
    }
    const nlohmann::json probe = ffprobeWithPackets(joined);
    Demuxer demuxer;
    demuxer.openURL(joined);
    EXPECT_EQ(static_cast<std::size_t>(demuxer.formatContext()->nb_streams), probe["streams"].size());
    EXPECT_EQ(demuxer.audioTracks().size(), 2u);
    EXPECT_NEAR(demuxer.durationSeconds(), std::stod(probe["format"]["duration"].get<std::string>()), 0.001);
    demuxer.close();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace nimbra
