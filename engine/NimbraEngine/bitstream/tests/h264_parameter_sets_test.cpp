// RBSP reading and the H.264 parameter-set parsers, on hand-written SPSs and on the SPS of
// a stream made by the ffmpeg command (its picture size as ffprobe reports it).
#include "bitstream/h264_parameter_sets.h"
#include "demux/demuxer.h"

#include <orvane/testing/media_fixtures.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavformat/avformat.h>
}

namespace nimbra {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes bits most significant first, with Exp-Golomb codes and emulation prevention.
struct BitWriter {
    Bytes bytes;
    int used = 8;
    void bit(int b)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (b)
            bytes.back() |= uint8_t(0x80 >> used);
        ++used;
    }
    void bits(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit(int((value >> i) & 1));
    }
    void ue(uint32_t value)
    {
        const uint64_t v = uint64_t(value) + 1;
        int length = 0;
        while ((v >> length) > 1)
            ++length;
        bits(0, length);
        bits(v, length + 1);
    }
    Bytes nal(uint8_t header)
    {
        bit(1); // rbsp stop bit
        Bytes out{header};
        int zeros = 0;
        for (uint8_t b : bytes) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }
};

Bytes baselineSPS(bool frameMbsOnly, uint32_t heightUnitsMinus1, uint32_t bottomCrop, int level = 40, int id = 0)
{
    BitWriter w;
    w.bits(66, 8);
    w.bits(0, 8);
    w.bits(uint64_t(level), 8);
    w.ue(uint32_t(id));
    w.ue(0); // log2_max_frame_num_minus4
    w.ue(0); // pic_order_cnt_type
    w.ue(0); // log2_max_pic_order_cnt_lsb_minus4
    w.ue(1); // max_num_ref_frames
    w.bit(0);
    w.ue(119);
    w.ue(heightUnitsMinus1);
    w.bit(frameMbsOnly);
    if (!frameMbsOnly)
        w.bit(0);
    w.bit(1); // direct_8x8_inference_flag
    w.bit(1); // frame_cropping_flag
    w.ue(0);
    w.ue(0);
    w.ue(0);
    w.ue(bottomCrop);
    w.bit(0); // vui
    return w.nal(0x67);
}

TEST(RBSPBitReader, ExpGolombAndUnescaping)
{
    RBSPBitReader one({0x80});
    EXPECT_EQ(one.readUE(), 0u);
    RBSPBitReader two({0x40});
    EXPECT_EQ(two.readUE(), 1u);
    RBSPBitReader six({0x38});
    EXPECT_EQ(six.readUE(), 6u);
    RBSPBitReader zeros({0, 0, 0, 0, 0xFF});
    EXPECT_FALSE(zeros.readUE());
    RBSPBitReader shortRead({0xAB});
    EXPECT_FALSE(shortRead.readBits(9));
    EXPECT_EQ(RBSPBitReader({0xAB}).readBits(0), 0u);

    EXPECT_EQ(unescapeRBSP(Bytes{0, 0, 3, 1}), (Bytes{0, 0, 1}));
    EXPECT_EQ(unescapeRBSP(Bytes{0, 0, 3, 4}), (Bytes{0, 0, 3, 4}));
    EXPECT_EQ(unescapeRBSP(Bytes{0, 0, 3}), (Bytes{0, 0, 3}));
    EXPECT_EQ(unescapeRBSP(Bytes{0, 0, 3, 0, 0, 3, 1}), (Bytes{0, 0, 0, 0, 1}));
}

TEST(H264SPSPictureSize, SizesCroppingAndSignature)
{
    auto progressive = h264SPSPictureSize(baselineSPS(true, 67, 4));
    ASSERT_TRUE(progressive);
    EXPECT_EQ(progressive->width, 1920);
    EXPECT_EQ(progressive->height, 1080);
    EXPECT_TRUE(progressive->frameMbsOnly);

    auto fields = h264SPSPictureSize(baselineSPS(false, 33, 2));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->width, 1920);
    EXPECT_EQ(fields->height, 1080);
    EXPECT_FALSE(fields->frameMbsOnly);

    EXPECT_EQ(h264SPSPictureSize(baselineSPS(true, 67, 4, 51, 3))->signature, progressive->signature)
        << "level and id do not change the signature";
    EXPECT_NE(fields->signature, progressive->signature);
    EXPECT_FALSE(h264SPSPictureSize(Bytes{0x68, 0x42}));
}

TEST(H264SPSPictureSize, TruncatedAroundTheFrameMbsOnlyFlag)
{
    // 1920x1088 without cropping: the flag is the last written bit before the stop bit.
    BitWriter w;
    w.bits(66, 8);
    w.bits(0, 8);
    w.bits(40, 8);
    w.ue(0);
    w.ue(0);
    w.ue(0);
    w.ue(0);
    w.ue(1);
    w.bit(0);
    w.ue(119);
    w.ue(67);
    const size_t bitsBeforeFlag = (w.bytes.size() - 1) * 8 + size_t(w.used);
    Bytes before = w.bytes;
    if (bitsBeforeFlag % 8 == 0) {
        // The flag would start a new byte: this SPS ends just before it.
        EXPECT_FALSE(h264SPSPictureSize([&] { Bytes n{0x67}; n.insert(n.end(), before.begin(), before.end()); return n; }()));
    }
    w.bit(1);
    Bytes nal{0x67};
    nal.insert(nal.end(), w.bytes.begin(), w.bytes.end());
    auto size = h264SPSPictureSize(nal);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1920);
    EXPECT_EQ(size->height, 1088) << "no cropping once the data ends after the flag";
}

TEST(H264ParameterSets, AnnexBScansRecordsAndRandomAccess)
{
    const Bytes sps = baselineSPS(true, 67, 4);
    Bytes au = {0, 0, 0, 1};
    au.insert(au.end(), sps.begin(), sps.end());
    au.insert(au.end(), {0, 0, 1, 0x68, 0xCE, 0x38, 0x80, 0, 0, 1, 0x67, 0x42});
    auto sets = H264ConfigurationTracker::parameterSets(au.data(), au.size());
    ASSERT_TRUE(sets);
    EXPECT_EQ(sets->sps, sps) << "the first of two SPSs";
    EXPECT_EQ(sets->pps, (Bytes{0x68, 0xCE, 0x38, 0x80}));
    const Bytes ppsOnly = {0, 0, 1, 0x68, 0xCE};
    EXPECT_FALSE(H264ConfigurationTracker::parameterSets(ppsOnly.data(), ppsOnly.size()));

    Bytes avcC = {1, 0x42, 0, 40, 0xFF, 0xE1, 0, uint8_t(sps.size())};
    avcC.insert(avcC.end(), sps.begin(), sps.end());
    EXPECT_EQ(h264FirstSPS(avcC), sps);
    avcC[6] = avcC[7] = 0;
    EXPECT_FALSE(h264FirstSPS(avcC)) << "an SPS length of 0";
    EXPECT_EQ(h264FirstSPS(au), sps) << "Annex B extradata";

    // SEI recovery point (payload type 6, recovery_frame_cnt 0) and slices.
    const Bytes sei = {0, 0, 1, 0x06, 0x06, 0x01, 0x80, 0x80};
    const Bytes pSlice = {0, 0, 1, 0x01, 0xC0};  // first_mb 0, slice_type 0 (P)
    const Bytes iSlice = {0, 0, 1, 0x01, 0xB8};  // first_mb 0, slice_type 2 (I)
    const Bytes idr = {0, 0, 1, 0x65, 0x88};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes withP = join({sei, pSlice});
    const Bytes withI = join({sei, iSlice, iSlice});
    const Bytes noSEI = join({iSlice});
    const Bytes withIdr = join({pSlice, idr});
    EXPECT_FALSE(h264AnnexBRandomAccess(withP.data(), withP.size()));
    EXPECT_TRUE(h264AnnexBRandomAccess(withI.data(), withI.size()));
    EXPECT_FALSE(h264AnnexBRandomAccess(noSEI.data(), noSEI.size()));
    EXPECT_TRUE(h264AnnexBRandomAccess(withIdr.data(), withIdr.size()));
    EXPECT_EQ(h264RecoveryFrameCount(Bytes{0x06, 0x01, 0x40, 0x80}), 1u);
    EXPECT_FALSE(h264RecoveryFrameCount(Bytes{0x80}));
}

TEST(H264SPSPictureSize, EncodedStreamMatchesFFprobe)
{
    const auto fixture = orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacTs);
    Demuxer demuxer;
    demuxer.openURL(fixture.string());
    AVStream* stream = demuxer.stream(demuxer.videoStreamIndex());
    ASSERT_TRUE(stream && stream->codecpar->extradata);
    auto sps = h264FirstSPS({stream->codecpar->extradata, size_t(stream->codecpar->extradata_size)});
    ASSERT_TRUE(sps);
    auto size = h264SPSPictureSize(*sps);
    ASSERT_TRUE(size);
    const auto probe = nlohmann::json::parse(orvane::testing::ffprobeJson(fixture));
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == "video") {
            EXPECT_EQ(size->width, s["width"].get<int>());
            EXPECT_EQ(size->height, s["height"].get<int>());
        }
}

} // namespace
} // namespace nimbra
