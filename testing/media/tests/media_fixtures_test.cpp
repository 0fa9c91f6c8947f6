#include <orvane/testing/media_fixtures.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace orvane::testing;

std::vector<std::string> codecs(const nlohmann::json& probe)
{
    std::vector<std::string> out;
    for (const auto& s : probe["streams"])
        out.push_back(s.value("codec_name", s.value("codec_type", std::string("?"))));
    return out;
}

double duration(const nlohmann::json& probe)
{
    return std::stod(probe["format"]["duration"].get<std::string>());
}

TEST(MediaFixturesTest, EveryFixtureHasTheStreamsAndLengthItPromises)
{
    struct Case {
        const char* name;
        std::vector<std::string> codecs;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {fixtures::kH264AacFaststart, {"h264", "aac"}, 3.9, 4.2},
        {fixtures::kH264AacTailIndex, {"h264", "aac"}, 3.9, 4.2},
        {fixtures::kTwoAudioSubsMkv, {"h264", "aac", "aac", "subrip", "ass", "ttf"}, 4.9, 5.2},
        {fixtures::kH264AacTs, {"h264", "aac"}, 3.9, 4.3},
        {fixtures::kFlacWithCover, {"flac", "png"}, 2.9, 3.1},
        {fixtures::kHevcMain10, {"hevc"}, 1.9, 2.1},
        {fixtures::kH264Eac3, {"h264", "eac3"}, 2.9, 3.2},
        {fixtures::kHlsTs, {"h264", "aac"}, 5.9, 6.3},
        {fixtures::kHlsFmp4, {"h264", "aac"}, 5.9, 6.3},
    };
    for (const auto& c : cases) {
        const auto probe = nlohmann::json::parse(mediaFixtureProbeJson(c.name));
        EXPECT_EQ(codecs(probe), c.codecs) << c.name;
        const double d = duration(probe);
        EXPECT_GE(d, c.minSeconds) << c.name;
        EXPECT_LE(d, c.maxSeconds) << c.name;
    }
}

TEST(MediaFixturesTest, DetailsTheEngineTestsRelyOn)
{
    const auto mkv = nlohmann::json::parse(mediaFixtureProbeJson(fixtures::kTwoAudioSubsMkv));
    ASSERT_EQ(mkv["chapters"].size(), 2u);
    EXPECT_EQ(mkv["chapters"][0]["tags"]["title"], "Opening");
    EXPECT_EQ(mkv["streams"][1]["tags"]["language"], "eng");
    EXPECT_EQ(mkv["streams"][2]["tags"]["language"], "fra");
    EXPECT_EQ(mkv["streams"][1]["disposition"]["default"], 1);
    EXPECT_EQ(mkv["streams"][5]["tags"]["mimetype"], "application/x-truetype-font");
    EXPECT_EQ(mkv["streams"][5]["tags"]["filename"], "DejaVuSans.ttf");

    const auto hevc = nlohmann::json::parse(mediaFixtureProbeJson(fixtures::kHevcMain10));
    EXPECT_EQ(hevc["streams"][0]["pix_fmt"], "yuv420p10le");
    EXPECT_EQ(hevc["streams"][0]["codec_tag_string"], "hvc1");
    const auto eac3 = nlohmann::json::parse(mediaFixtureProbeJson(fixtures::kH264Eac3));
    EXPECT_EQ(eac3["streams"][1]["channels"], 6);
    const auto flac = nlohmann::json::parse(mediaFixtureProbeJson(fixtures::kFlacWithCover));
    EXPECT_EQ(flac["streams"][1]["disposition"]["attached_pic"], 1);
    const auto mp4 = nlohmann::json::parse(mediaFixtureProbeJson(fixtures::kH264AacFaststart));
    EXPECT_EQ(mp4["streams"][0]["pix_fmt"], "yuv420p");

    // +faststart puts the index before the media data; the other MP4 keeps it at the end.
    auto moovFirst = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find("moov") < bytes.find("mdat");
    };
    EXPECT_TRUE(moovFirst(mediaFixture(fixtures::kH264AacFaststart)));
    EXPECT_FALSE(moovFirst(mediaFixture(fixtures::kH264AacTailIndex)));

    EXPECT_TRUE(std::filesystem::exists(hlsFixturePlaylist(fixtures::kHlsFmp4)));
    EXPECT_TRUE(std::filesystem::exists(mediaFixture(fixtures::kHlsFmp4) / "init.mp4"));
    EXPECT_TRUE(std::filesystem::exists(mediaFixture(fixtures::kSubtitlesSrt)));
    EXPECT_TRUE(std::filesystem::exists(mediaFixture(fixtures::kSubtitlesAss)));
}

TEST(MediaFixturesTest, RefusesUnknownAndUnsafeNames)
{
    EXPECT_THROW(mediaFixture("../etc/passwd"), std::invalid_argument);
    EXPECT_THROW(mediaFixture(""), std::invalid_argument);
    EXPECT_THROW(mediaFixture("no_such_fixture.mp4"), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::path(mediaFixture(fixtures::kSubtitlesSrt)).parent_path() / "no_such_fixture.mp4"));
}

} // namespace
