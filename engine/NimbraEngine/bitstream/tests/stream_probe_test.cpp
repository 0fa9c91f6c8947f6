// Stream descriptions, the decode probe and the configuration-record operations, against
// streams made by the ffmpeg command and what ffprobe and ffmpeg's own muxer say of them.
#include "bitstream/video_config_record.h"
#include "bitstream/video_stream_format.h"
#include "bitstream/vt_probe.h"
#include "bitstream/nal_framing.h"
#include "demux/demuxer.h"
#include "diagnostics/engine_log.h"

#include <orvane/testing/media_fixtures.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <fstream>
#include <mutex>

namespace nimbra {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using orvane::testing::mediaFixture;
using orvane::testing::runProcess;
namespace fixtures = orvane::testing::fixtures;

nlohmann::json videoStreamOf(const fs::path& file)
{
    const auto probe = nlohmann::json::parse(orvane::testing::ffprobeJson(file));
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == "video")
            return s;
    return {};
}

TEST(VideoStreamFormat, FromCodecParametersAsFFprobeNamesThem)
{
    const fs::path fixture = mediaFixture(fixtures::kHevcMain10);
    Demuxer demuxer;
    demuxer.openURL(fixture.string());
    const VideoStreamFormat format = videoStreamFormat(*demuxer.stream(demuxer.videoStreamIndex())->codecpar);
    const auto probe = videoStreamOf(fixture);
    EXPECT_EQ(format.pixelFormat, probe["pix_fmt"].get<std::string>());
    EXPECT_EQ(format.profile, probe["profile"].get<std::string>());
    EXPECT_EQ(format.bitDepth, 10);
    EXPECT_FALSE(format.colorPrimaries) << "unspecified primaries have no name";
    EXPECT_FALSE(colorPrimariesDisplayName(format));

    AVCodecParameters* p = avcodec_parameters_alloc();
    p->codec_id = AV_CODEC_ID_HEVC;
    p->format = AV_PIX_FMT_YUV420P10LE;
    p->profile = FF_PROFILE_HEVC_MAIN_10;
    p->color_primaries = AVCOL_PRI_BT2020;
    p->color_trc = AVCOL_TRC_SMPTE2084;
    p->color_space = AVCOL_SPC_BT2020_NCL;
    p->color_range = AVCOL_RANGE_MPEG;
    const VideoStreamFormat hdr = videoStreamFormat(*p);
    EXPECT_EQ(colorPrimariesDisplayName(hdr), "BT.2020");
    EXPECT_EQ(transferDisplayName(hdr), "PQ (SMPTE ST 2084)");
    EXPECT_EQ(matrixDisplayName(hdr), "BT.2020 NCL");
    EXPECT_EQ(rangeDisplayName(hdr), "Limited");
    EXPECT_EQ(hdr.profile, "Main 10");
    p->format = -1;
    p->bits_per_raw_sample = 8;
    p->color_trc = AVCOL_TRC_LOG;
    const VideoStreamFormat bare = videoStreamFormat(*p);
    EXPECT_FALSE(bare.pixelFormat);
    EXPECT_EQ(bare.bitDepth, 8);
    EXPECT_EQ(transferDisplayName(bare), "log100");
    VideoStreamFormat otherProfile = hdr;
    otherProfile.profile = "Main";
    EXPECT_FALSE(otherProfile == hdr);
    avcodec_parameters_free(&p);
    EXPECT_EQ((DecodedVideoFormat{hdr, "x420"}).pixelBufferFormatDisplayName(), "P010 (x420)");
    EXPECT_EQ((DecodedVideoFormat{hdr, "0x1"}).pixelBufferFormatDisplayName(), "0x1");
}

TEST(VTProbe, VerdictsFromTheStreamConfiguration)
{
    Demuxer demuxer;
    demuxer.openURL(mediaFixture(fixtures::kHevcMain10).string());
    AVCodecParameters* hevc = demuxer.stream(demuxer.videoStreamIndex())->codecpar;
    EXPECT_EQ(VTProbe::hardwareDecodeVerdict(*hevc).kind, HardwareDecodeVerdict::Kind::supported);

    AVCodecParameters* p = avcodec_parameters_alloc();
    avcodec_parameters_copy(p, hevc);
    p->extradata[22] = 0; // no parameter-set arrays
    EXPECT_EQ(VTProbe::hardwareDecodeVerdict(*p), (HardwareDecodeVerdict{HardwareDecodeVerdict::Kind::unclassifiable,
                                                                         "in-band parameter sets"}));
    EXPECT_TRUE(VTProbe::canHardwareDecode(*p));
    p->codec_id = AV_CODEC_ID_H264;
    p->extradata[0] = 0;
    EXPECT_EQ(VTProbe::hardwareDecodeVerdict(*p).reason, "Annex-B extradata");
    p->codec_id = AV_CODEC_ID_VP9;
    EXPECT_EQ(VTProbe::hardwareDecodeVerdict(*p).reason, "codec outside the H.264 / HEVC gate");
    p->codec_id = AV_CODEC_ID_AV1;
    p->extradata[0] = 0x81;
    p->extradata[1] = 0x20;
    EXPECT_FALSE(VTProbe::canHardwareDecode(*p)) << "av1C sequence profile 1";
    av_freep(&p->extradata);
    p->extradata_size = 0;
    p->profile = FF_PROFILE_UNKNOWN;
    EXPECT_TRUE(VTProbe::canHardwareDecode(*p));
    avcodec_parameters_free(&p);
}

TEST(VideoConfigRecord, ByteOperations)
{
    using namespace VideoConfigRecord;
    Bytes five = {0, 0, 0, 5, 1, 2, 3, 4, 5};
    EXPECT_TRUE(isLengthPrefixed(five, 4));
    five.push_back(9);
    EXPECT_FALSE(isLengthPrefixed(five, 4));
    EXPECT_FALSE(isLengthPrefixed(five, 5));
    EXPECT_EQ(annexBNALUnits(Bytes{0, 0, 0, 1, 0xAA, 0xBB, 0, 0, 0, 1, 0xCC}), (std::vector<Bytes>{{0xAA, 0xBB}, {0xCC}}));
    EXPECT_EQ(annexBNALUnits(Bytes{0, 0, 1, 0, 0, 0, 1, 0xCC}), (std::vector<Bytes>{{0xCC}}));
    const Bytes boxes = {0, 0, 0, 8, 'h', 'v', 'c', 'C', 0, 0, 0, 9, 'h', 'v', 'c', 'C', 7};
    EXPECT_FALSE(boxPayload("hvcC", boxes)) << "the first match decides";
    EXPECT_EQ(boxPayload("hvcC", Bytes(boxes.begin() + 8, boxes.end())), Bytes{7});

    auto unit = [](int type, size_t size) {
        Bytes u(size, 0x11);
        u[0] = uint8_t(type << 1);
        u[1] = 1;
        return u;
    };
    auto annexB = [](std::initializer_list<Bytes> units) {
        Bytes out;
        for (const auto& u : units) {
            out.insert(out.end(), {0, 0, 0, 1});
            out.insert(out.end(), u.begin(), u.end());
        }
        return out;
    };
    const Bytes vps = unit(32, 24), sps = unit(33, 60), pps = unit(34, 7), sei = unit(39, 20);
    auto reduced = parameterSetsOnlyAnnexB(annexB({vps, sps, pps, sei}));
    ASSERT_TRUE(reduced);
    Bytes expected;
    for (const auto& u : {vps, sps, pps}) {
        expected.insert(expected.end(), {0, 0, 1});
        expected.insert(expected.end(), u.begin(), u.end());
    }
    EXPECT_EQ(*reduced, expected);
    EXPECT_FALSE(parameterSetsOnlyAnnexB(annexB({vps, sps, pps})));
    EXPECT_FALSE(parameterSetsOnlyAnnexB(annexB({pps, sei})));
    EXPECT_EQ(nalSummary(annexB({vps, sps, pps, sei, sei})),
              "VPS\u00d71 (24 B), SPS\u00d71 (60 B), PPS\u00d71 (7 B), SEI_PREF\u00d72 (40 B)");
    EXPECT_EQ(nalSummary({}), "");

    ParameterSetSlots slots;
    Bytes packet;
    for (const auto& u : {vps, unit(32, 9), sps}) {
        packet.insert(packet.end(), {0, 0, 0, uint8_t(u.size())});
        packet.insert(packet.end(), u.begin(), u.end());
    }
    scanParameterSets(packet, 4, slots);
    EXPECT_EQ(slots.vps, vps) << "a later VPS does not replace the first";
    EXPECT_EQ(slots.sps, sps);
    EXPECT_FALSE(slots.pps);
}

TEST(VideoConfigRecord, RecordFromAnnexBEqualsTheMp4MuxersOwn)
{
    const fs::path ts = mediaFixture(fixtures::kH264AacTs);
    const fs::path dir = fs::path(ORVANE_BITSTREAM_TEST_WORK_DIR) / ("records." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path mp4 = dir / "copy.mp4";
    ASSERT_EQ(runProcess({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", ts.string(), "-map",
                          "0:v", "-c", "copy", mp4.string()})
                  .exitCode,
              0);
    std::ifstream in(mp4, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    const auto reference = VideoConfigRecord::boxPayload("avcC", file);
    ASSERT_TRUE(reference);

    Demuxer demuxer;
    demuxer.openURL(ts.string());
    const AVCodecParameters* p = demuxer.stream(demuxer.videoStreamIndex())->codecpar;
    const Bytes annexB(p->extradata, p->extradata + p->extradata_size);
    EXPECT_EQ(VideoConfigRecord::recordFromAnnexB(annexB, AV_CODEC_ID_H264, 0, 0), reference);
    EXPECT_FALSE(VideoConfigRecord::recordFromAnnexB(annexB, AV_CODEC_ID_VP9, 320, 240));
    EXPECT_FALSE(VideoConfigRecord::recordFromAnnexB(*reference, AV_CODEC_ID_H264, 320, 240)) << "not Annex B";
}

TEST(VideoConfigRecord, CompletesAnArraylessHvcCFromTheFirstPackets)
{
    std::mutex linesLock;
    std::vector<std::string> lines;
    EngineLog::setStructuredHandler([&](const EngineLog::Entry& e) {
        std::lock_guard l(linesLock);
        lines.push_back(e.message);
    });
    // HEVC whose keyframes repeat the VPS, SPS and PPS in band.
    const fs::path dir = fs::path(ORVANE_BITSTREAM_TEST_WORK_DIR) / ("inband." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path source = dir / "hevc_inband.mp4";
    ASSERT_EQ(runProcess({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=320x240:rate=25", "-t", "1", "-c:v", "libx265", "-preset", "ultrafast",
                          "-x265-params", "log-level=error:repeat-headers=1", "-tag:v", "hvc1", source.string()})
                  .exitCode,
              0);
    Demuxer demuxer;
    demuxer.openURL(source.string());
    const int32_t index = demuxer.videoStreamIndex();
    AVCodecParameters* p = demuxer.stream(index)->codecpar;
    std::vector<Bytes> original; // the VPS, SPS and PPS of the record
    for (const auto& unit : hvcCNALUnits(p->extradata, p->extradata_size))
        if (int type = (unit[0] >> 1) & 0x3F; type >= 32 && type <= 34)
            original.push_back(unit);
    ASSERT_EQ(original.size(), 3u);
    // The same record without its arrays, as some sources carry it.
    const Bytes head(p->extradata, p->extradata + 23);
    EXPECT_FALSE(VideoConfigRecord::completeFromInBandParameterSets(demuxer, index, 16 << 20))
        << "a record with arrays needs nothing";
    av_freep(&p->extradata);
    ASSERT_TRUE(VideoConfigRecord::setExtradata(head, p));
    p->extradata[22] = 0;

    ASSERT_TRUE(VideoConfigRecord::completeFromInBandParameterSets(demuxer, index, 16 << 20));
    EXPECT_EQ(hvcCNALUnits(p->extradata, p->extradata_size), original)
        << "the parameter sets of the first keyframe, as the encoder's record holds them";
    size_t unitBytes = 0;
    for (const auto& u : original)
        unitBytes += u.size();
    EXPECT_EQ(size_t(p->extradata_size), 23 + 15 + unitBytes);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p->extradata[p->extradata_size + i], 0);
    EngineLog::setStructuredHandler(nullptr);
    std::lock_guard l(linesLock);
    const std::string expected = "[VideoConfigRecord] completed hvcC from in-band parameter sets: 23 B -> "
                                 + std::to_string(23 + 15 + unitBytes) + " B";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
    // Playback reads from the start again.
    OwnedPacket first = demuxer.nextPacket();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->flags & AV_PKT_FLAG_KEY);
}

} // namespace
} // namespace nimbra
