// Stereo signalling, init-segment edits and the fragment splitter. Edited init segments are
// read back with ffprobe.
#include "bitstream/fragment_splitter.h"
#include "bitstream/init_segment_edits.h"
#include "bitstream/stereo_video_signal.h"

#include <orvane/testing/media_fixtures.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <cstring>
#include <filesystem>
#include <fstream>

namespace nimbra {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using orvane::testing::runProcess;
using Packing = StereoVideoSignal::FramePacking;

Bytes box(const std::string& type, const Bytes& content)
{
    const uint32_t size = uint32_t(8 + content.size());
    Bytes out(size);
    out[0] = uint8_t(size >> 24);
    out[1] = uint8_t(size >> 16);
    out[2] = uint8_t(size >> 8);
    out[3] = uint8_t(size);
    std::memcpy(out.data() + 4, type.data(), 4);
    if (!content.empty())
        std::memcpy(out.data() + 8, content.data(), content.size());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

fs::path workDir()
{
    const fs::path dir = fs::path(ORVANE_BITSTREAM_TEST_WORK_DIR) / ("boxes." + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A fragmented MP4 written by the ffmpeg command, split at the end of its moov.
struct Fragmented {
    Bytes init;
    Bytes rest;
};

Fragmented fragmentedCopy(const fs::path& source, const std::string& name)
{
    const fs::path out = workDir() / name;
    auto r = runProcess({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", source.string(), "-c",
                         "copy", "-t", "1", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", out.string()});
    EXPECT_EQ(r.exitCode, 0);
    const Bytes bytes = readFile(out);
    size_t end = 0;
    for (const auto& b : StereoVideoSignal::boxes(bytes, 0, bytes.size()))
        if (b.type == "moov")
            end = b.end;
    return {Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(end)), Bytes(bytes.begin() + std::ptrdiff_t(end), bytes.end())};
}

nlohmann::json probeBytes(const Bytes& bytes, const std::string& name)
{
    const fs::path file = workDir() / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto r = runProcess({"ffprobe", "-v", "error", "-show_streams", "-count_packets", "-of", "json", file.string()});
    EXPECT_EQ(r.exitCode, 0) << name;
    return r.exitCode == 0 ? nlohmann::json::parse(r.output) : nlohmann::json::object();
}

TEST(StereoVideoSignal, Decision)
{
    using P = StereoPresentation;
    const StereoVideoSignal::DeclaredPacking sbs{1, false};
    const auto hevc = AV_CODEC_ID_HEVC;
    EXPECT_EQ(StereoVideoSignal::decide(P::mono, hevc, false, sbs, false).second, "2D: this system presents video in 2D");
    EXPECT_EQ(StereoVideoSignal::decide(P::mono, hevc, false, sbs, true).second, "2D: the host asked for 2D");
    auto forced = StereoVideoSignal::decide(P::sideBySide, hevc, false, std::nullopt, true);
    EXPECT_EQ(forced.first, StereoVideoSignal::framePacked({Packing::Kind::sideBySide, false}));
    EXPECT_EQ(forced.second, "frame-packed side by side (vexu, CH-STEREO)");
    auto declared = StereoVideoSignal::decide(P::automatic, hevc, false, StereoVideoSignal::DeclaredPacking{2, true}, true);
    EXPECT_EQ(declared.first, StereoVideoSignal::framePacked({Packing::Kind::overUnder, true}));
    EXPECT_EQ(declared.second, "frame-packed over-under, right view first (vexu, CH-STEREO)");
    auto h264 = StereoVideoSignal::decide(P::automatic, AV_CODEC_ID_H264, true, std::nullopt, true);
    EXPECT_FALSE(h264.first);
    EXPECT_EQ(h264.second, "2D: a multilayer stream that is not HEVC");
    EXPECT_EQ(StereoVideoSignal::decide(P::automatic, hevc, true, std::nullopt, true).first, StereoVideoSignal::multiview());
    EXPECT_EQ(StereoVideoSignal::decide(P::automatic, hevc, false, std::nullopt, true).second,
              "2D: the source declares no stereo");

    std::vector<CodedSideData> sideData = {{kSideDataStereo3D, Bytes(35, 0)}};
    EXPECT_FALSE(StereoVideoSignal::stereo3DSideData(sideData)) << "shorter than 36 bytes";
    sideData.push_back({kSideDataStereo3D, Bytes(36, 0)});
    sideData[1].data[0] = 2;
    sideData[1].data[4] = 1;
    auto read = StereoVideoSignal::stereo3DSideData(sideData);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, 2);
    EXPECT_TRUE(read->inverted);
}

TEST(StereoVideoSignal, VexuBoxBytes)
{
    const Bytes expected = cat({{0, 0, 0, 0x35, 'v', 'e', 'x', 'u', 0, 0, 0, 0x15, 'e', 'y', 'e', 's', 0, 0, 0, 0x0D,
                                 's', 't', 'r', 'i', 0, 0, 0, 0, 3, 0, 0, 0, 0x18, 'p', 'a', 'c', 'k', 0, 0, 0, 0x10,
                                 'p', 'k', 'i', 'n', 0, 0, 0, 0, 's', 'i', 'd', 'e'}});
    EXPECT_EQ(StereoVideoSignal::vexuBox({Packing::Kind::sideBySide, false}), expected);
    EXPECT_EQ(StereoVideoSignal::vexuBox({Packing::Kind::overUnder, true})[28], 0x0B);
}

TEST(InitSegmentEdits, FramePackingReplacesOlderSignalsAndTheFileStillReads)
{
    const auto source = orvane::testing::mediaFixture(orvane::testing::fixtures::kHevcMain10);
    Fragmented f = fragmentedCopy(source, "hevc-frag.mp4");
    ASSERT_FALSE(f.init.empty());
    auto packed = initSegmentWithFramePacking(f.init, {Packing::Kind::sideBySide, false});
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->size(), f.init.size() + 53);
    // Packing twice keeps one vexu: the first one is replaced.
    auto again = initSegmentWithFramePacking(*packed, {Packing::Kind::overUnder, true});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), packed->size());
    const auto json = probeBytes(cat({*again, f.rest}), "packed.mp4");
    ASSERT_EQ(json["streams"].size(), 1u);
    EXPECT_EQ(json["streams"][0]["codec_tag_string"], "hvc1");
    EXPECT_GT(std::stoi(json["streams"][0]["nb_read_packets"].get<std::string>()), 0);
    const std::string text(again->begin(), again->end());
    EXPECT_EQ(text.find("vexu"), text.rfind("vexu"));
    EXPECT_NE(text.find("over"), std::string::npos);

    EXPECT_FALSE(initSegmentWithFramePacking(cat({box("ftyp", {'i', 's', 'o', 'm'})}), {}));
    Bytes largeSize = cat({box("ftyp", {'i', 's', 'o', 'm'}), Bytes{0, 0, 0, 1, 'm', 'o', 'o', 'v', 0, 0, 0, 0, 0, 0, 0, 16}});
    EXPECT_FALSE(initSegmentWithFramePacking(largeSize, {})) << "the box scan stops at a 64-bit size";
}

TEST(InitSegmentEdits, SoundSampleEntryAndVideoEntryType)
{
    using orvane::testing::mediaFixture;
    namespace fixtures = orvane::testing::fixtures;
    Fragmented aac = fragmentedCopy(mediaFixture(fixtures::kH264AacFaststart), "aac-frag.mp4");
    const Bytes eac3File = readFile(mediaFixture(fixtures::kH264Eac3));
    // The E-AC-3 sample entry of one file installed into the sound track of the other.
    const auto entryOf = [](const Bytes& init) {
        const std::string text(init.begin(), init.end());
        const size_t at = text.find("ec-3") - 4;
        const size_t size = (size_t(init[at]) << 24) | (size_t(init[at + 1]) << 16) | (size_t(init[at + 2]) << 8) | init[at + 3];
        return Bytes(init.begin() + std::ptrdiff_t(at), init.begin() + std::ptrdiff_t(at + size));
    };
    auto replaced = initSegmentWithSoundSampleEntry(aac.init, entryOf(eac3File));
    ASSERT_TRUE(replaced);
    const auto json = probeBytes(*replaced, "sound-entry.mp4");
    bool sawEac3 = false;
    for (const auto& s : json["streams"])
        sawEac3 = sawEac3 || (s["codec_type"] == "audio" && s["codec_name"] == "eac3");
    EXPECT_TRUE(sawEac3) << json.dump();
    Fragmented video = fragmentedCopy(orvane::testing::mediaFixture(fixtures::kHevcMain10), "video-only.mp4");
    EXPECT_FALSE(initSegmentWithSoundSampleEntry(video.init, entryOf(eac3File))) << "no sound track";

    auto renamed = initSegmentWithVideoSampleEntryType(video.init, "dvh1");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(probeBytes(cat({*renamed, video.rest}), "renamed.mp4")["streams"][0]["codec_tag_string"], "dvh1");
}

TEST(InitSegmentEdits, EmptyVideoSdtpIsRemoved)
{
    const Bytes hdlr = box("hdlr", {0, 0, 0, 0, 0, 0, 0, 0, 'v', 'i', 'd', 'e', 0, 0, 0, 0});
    const Bytes stsd = box("stsd", {0, 0, 0, 0, 0, 0, 0, 0});
    auto init = [&](const Bytes& sdtp) {
        return cat({box("ftyp", {'i', 's', 'o', 'm'}),
                    box("moov", box("trak", box("mdia", cat({hdlr, box("minf", box("stbl", cat({stsd, sdtp})))}))))});
    };
    const Bytes with = init(box("sdtp", {0, 0, 0, 0}));
    const Bytes without = init({});
    EXPECT_EQ(initSegmentRemovingEmptyVideoSdtp(with), without);
    EXPECT_FALSE(initSegmentRemovingEmptyVideoSdtp(without));
    EXPECT_FALSE(initSegmentRemovingEmptyVideoSdtp(init(box("sdtp", {0, 0, 0, 0, 0x10}))));
}

struct Collected {
    std::vector<Bytes> headers;
    Bytes fragments;
};

Collected split(const Bytes& stream, size_t chunk)
{
    Collected out;
    FragmentSplitter splitter([&](Bytes header) { out.headers.push_back(std::move(header)); },
                              [&](const uint8_t* p, size_t n) { out.fragments.insert(out.fragments.end(), p, p + n); });
    for (size_t at = 0; at < stream.size(); at += chunk)
        splitter.append(stream.data() + at, int64_t(std::min(chunk, stream.size() - at)));
    return out;
}

TEST(FragmentSplitter, HeaderAndFragmentsAcrossAnyChunking)
{
    const Bytes ftyp = box("ftyp", {'i', 's', 'o', 'm'});
    const Bytes moov = box("moov", {1, 2, 3});
    const Bytes moof = box("moof", {4, 5});
    Bytes mdat64 = {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 19, 7, 8, 9};
    const Bytes stream = cat({ftyp, box("free", {0, 0}), moov, moof, mdat64, box("mfra", {1}), moof});
    for (size_t chunk : {size_t(1), size_t(3), size_t(7), stream.size()}) {
        const Collected c = split(stream, chunk);
        ASSERT_EQ(c.headers.size(), 1u) << chunk;
        EXPECT_EQ(c.headers[0], cat({ftyp, moov})) << "free is dropped; chunk " << chunk;
        EXPECT_EQ(c.fragments, cat({moof, mdat64, moof})) << "mfra is dropped; chunk " << chunk;
    }
    // A box of size 0 swallows the rest of the stream.
    const Bytes open = cat({ftyp, moov, Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2}, moof});
    EXPECT_EQ(split(open, 4).fragments, (cat({Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2}, moof})));
}

} // namespace
} // namespace nimbra
