// The segment muxer against outside readers: media made by the ffmpeg command is cut into an
// initialisation segment and media segments, and ffprobe, ffmpeg and mp4box.js read the
// concatenation back.
#include "segment_mux_driver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>
#include <sstream>

namespace nimbra {
namespace {

namespace fs = std::filesystem;
using namespace nimbra::muxtest;
using orvane::testing::mediaFixture;
using orvane::testing::runProcess;
namespace fixtures = orvane::testing::fixtures;

fs::path workDir(const std::string& name)
{
    return fs::path(ORVANE_MUX_TEST_WORK_DIR) / (name + "." + std::to_string(::getpid()));
}

struct FixtureCase {
    std::string name;
    std::function<fs::path()> source;
    std::string videoTag;      // the sample-entry code ffprobe must read
    std::string audioCodec;    // ffprobe's codec name, empty for video only
};

std::vector<FixtureCase> fixtureCases()
{
    return {
        {"h264_aac", [] { return mediaFixture(fixtures::kH264AacFaststart); }, "avc1", "aac"},
        {"hevc_main10", [] { return hevcMain10Fixture(fs::path(ORVANE_MUX_TEST_WORK_DIR) / "sources"); }, "hvc1", "aac"},
        {"h264_eac3", [] { return mediaFixture(fixtures::kH264Eac3); }, "avc1", "eac3"},
        {"h264_flac", [] { return flacFixture(fs::path(ORVANE_MUX_TEST_WORK_DIR) / "sources"); }, "avc1", "flac"},
    };
}

// framemd5 payload hashes, per stream index, in packet order.
std::map<int, std::vector<std::string>> payloadHashes(const fs::path& file)
{
    auto r = runProcess({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", file.string(), "-map",
                         "0:v", "-map", "0:a?", "-c", "copy", "-f", "framemd5", "-"});
    EXPECT_EQ(r.exitCode, 0) << file;
    std::map<int, std::vector<std::string>> hashes;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // stream, dts, pts, duration, size, hash[, side data]
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (fields.size() >= 6)
            hashes[std::stoi(fields[0])].push_back(fields[5]);
    }
    return hashes;
}

nlohmann::json probePackets(const fs::path& file)
{
    auto r = runProcess({"ffprobe", "-v", "error", "-show_packets", "-show_streams", "-of", "json", file.string()});
    EXPECT_EQ(r.exitCode, 0) << file;
    return nlohmann::json::parse(r.output);
}

// The profile and level inside a video codec string against ffprobe's profile name and level.
void expectCodecStringMatchesProbe(const std::string& codecs, const nlohmann::json& stream, const std::string& name)
{
    const std::string profile = stream.value("profile", "");
    const int level = stream.value("level", -1);
    if (codecs.rfind("avc1.", 0) == 0) {
        ASSERT_EQ(codecs.size(), 11u) << codecs;
        const int idc = std::stoi(codecs.substr(5, 2), nullptr, 16);
        const int constraints = std::stoi(codecs.substr(7, 2), nullptr, 16);
        const std::map<std::string, int> idcs = {
            {"Constrained Baseline", 66}, {"Baseline", 66}, {"Main", 77}, {"High", 100}, {"High 10", 110}};
        ASSERT_TRUE(idcs.count(profile)) << profile;
        EXPECT_EQ(idc, idcs.at(profile)) << name << " " << codecs;
        EXPECT_EQ((constraints & 0x40) != 0, profile == "Constrained Baseline") << name << " " << codecs;
        EXPECT_EQ(std::stoi(codecs.substr(9, 2), nullptr, 16), level) << name << " " << codecs;
    } else {
        ASSERT_EQ(codecs.rfind("hvc1.", 0), 0u) << codecs;
        EXPECT_EQ(codecs.substr(5, 2), profile == "Main 10" ? "2." : "1.") << name << " " << codecs;
        EXPECT_NE(codecs.find(".L" + std::to_string(level)), std::string::npos) << name << " " << codecs;
    }
}

class FixtureMux : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureMux, SegmentsReadBackAsTheSourcePackets)
{
    const FixtureCase& c = GetParam();
    const fs::path source = c.source();
    const MuxRun run = muxFile(source, workDir(c.name));

    EXPECT_EQ(run.initCallbacks, 1);
    ASSERT_GE(run.segments.size(), 2u) << "the fixture spans several planned segments";
    for (const auto& segment : run.segments)
        EXPECT_GT(fs::file_size(segment), 0u) << segment;

    // ffprobe: one video (and audio) stream with the announced sample entry, rising DTS per stream.
    const nlohmann::json probe = probePackets(run.concatenated);
    std::map<int, std::string> types;
    for (const auto& s : probe["streams"]) {
        types[s["index"].get<int>()] = s["codec_type"].get<std::string>();
        if (s["codec_type"] == "video") {
            EXPECT_EQ(s["codec_tag_string"], c.videoTag) << c.name;
            expectCodecStringMatchesProbe(run.route.primaryCodecs, s, c.name);
        } else if (s["codec_type"] == "audio") {
            EXPECT_EQ(s["codec_name"], c.audioCodec) << c.name;
        }
    }
    EXPECT_EQ(types.size(), c.audioCodec.empty() ? 1u : 2u);
    std::map<int, int64_t> lastDts;
    std::map<int, int> packets;
    for (const auto& p : probe["packets"]) {
        const int stream = p["stream_index"].get<int>();
        ASSERT_TRUE(p.contains("dts")) << c.name;
        const int64_t dts = p["dts"].get<int64_t>();
        if (lastDts.count(stream)) {
            EXPECT_GT(dts, lastDts[stream]) << c.name << " stream " << stream << " packet " << packets[stream];
        }
        lastDts[stream] = dts;
        ++packets[stream];
    }

    // ffmpeg: the payload of every packet equals the source's, per stream.
    const auto expected = payloadHashes(source);
    const auto actual = payloadHashes(run.concatenated);
    ASSERT_EQ(actual.size(), expected.size()) << c.name;
    for (const auto& [stream, hashes] : expected) {
        ASSERT_TRUE(actual.count(stream)) << c.name;
        EXPECT_EQ(actual.at(stream), hashes) << c.name << " stream " << stream;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FixtureMux, ::testing::ValuesIn(fixtureCases()),
                         [](const auto& info) { return info.param.name; });

TEST(FixtureMux, AnnexBSourceIsConvertedLikeFFmpegsOwnMuxerDoes)
{
    const fs::path ts = mediaFixture(fixtures::kH264AacTs);
    MuxOptions options;
    options.convertAnnexB = true;
    options.videoOnly = true; // ADTS audio needs the producer's bitstream filter first
    const MuxRun run = muxFile(ts, workDir("annexb"), options);
    ASSERT_GE(run.segments.size(), 2u);
    // ffmpeg's mp4 muxer turns the same Annex B packets into length-prefixed samples.
    const fs::path reference = workDir("annexb") / "reference.mp4";
    ASSERT_EQ(runProcess({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", ts.string(), "-map",
                          "0:v", "-c", "copy", reference.string()})
                  .exitCode,
              0);
    const auto expected = payloadHashes(reference);
    const auto actual = payloadHashes(run.concatenated);
    ASSERT_TRUE(expected.count(0) && actual.count(0));
    EXPECT_EQ(actual.at(0), expected.at(0));
    EXPECT_EQ(run.route.primaryCodecs.substr(0, 5), "avc1.");
}

// mp4box.js, installed with npm into the build tree: codec strings, tfdt continuity, no edit list.
std::optional<fs::path> mp4boxFolder(std::string& why)
{
    if (runProcess({"sh", "-c", "command -v node >/dev/null && command -v npm >/dev/null"}).exitCode != 0) {
        why = "node and npm are not installed (scripts/install-deps installs nodejs and npm)";
        return std::nullopt;
    }
    const fs::path folder = fs::path(ORVANE_MUX_TEST_WORK_DIR) / "mp4box-js";
    if (fs::exists(folder / "node_modules" / "mp4box" / "package.json"))
        return folder;
    fs::create_directories(folder);
    const auto r = runProcess({"timeout", "180", "npm", "install", "--no-audit", "--no-fund", "--silent", "--prefix",
                               folder.string(), "mp4box@0.5.4"});
    if (r.exitCode != 0 || !fs::exists(folder / "node_modules" / "mp4box" / "package.json")) {
        why = "npm could not install mp4box into " + folder.string();
        return std::nullopt;
    }
    return folder;
}

TEST(Mp4BoxJs, ReadsContinuousFragmentsWithoutEditListsAndTheRouteCodecStrings)
{
    std::string why;
    const auto folder = mp4boxFolder(why);
    if (!folder)
        GTEST_SKIP() << "mp4box.js check skipped: " << why;
    for (const FixtureCase& c : fixtureCases()) {
        const MuxRun run = muxFile(c.source(), workDir("mp4box-" + c.name));
        const auto r = runProcess({"node", ORVANE_MUX_TEST_SCRIPT, folder->string(), run.concatenated.string()});
        ASSERT_EQ(r.exitCode, 0) << c.name;
        const nlohmann::json report = nlohmann::json::parse(r.output);
        EXPECT_EQ(report["editLists"], 0) << c.name;
        EXPECT_TRUE(report["discontinuities"].empty()) << c.name << " " << report["discontinuities"].dump();
        EXPECT_GT(report["checked"].get<int>(), 0) << c.name << ": several fragments per track";
        std::vector<std::string> codecs;
        for (const auto& t : report["tracks"])
            codecs.push_back(t["codec"].get<std::string>());
        ASSERT_FALSE(codecs.empty()) << c.name;
        // RFC 6381: the avc1 hex digits are case-insensitive.
        auto lower = [](std::string text) {
            for (char& ch : text)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            return text;
        };
        EXPECT_EQ(lower(codecs[0]), lower(run.route.primaryCodecs)) << c.name;
        if (run.audioCodecs) {
            ASSERT_EQ(codecs.size(), 2u) << c.name;
            EXPECT_EQ(codecs[1], *run.audioCodecs) << c.name;
        }
    }
}

} // namespace
} // namespace nimbra
