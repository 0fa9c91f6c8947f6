// Codec strings and the codec route of the local presentation.
#include "bitstream/codec_route.h"
#include "bitstream/codec_strings.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

namespace nimbra {
namespace {

using Bytes = std::vector<uint8_t>;
using Variant = CodecRoute::DVVariant;

struct Params {
    AVCodecParameters* p = avcodec_parameters_alloc();
    Params(AVCodecID id, Bytes extradata = {})
    {
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->codec_id = id;
        p->profile = FF_PROFILE_UNKNOWN;
        p->level = FF_LEVEL_UNKNOWN;
        if (!extradata.empty()) {
            p->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::copy(extradata.begin(), extradata.end(), p->extradata);
            p->extradata_size = int(extradata.size());
        }
    }
    ~Params() { avcodec_parameters_free(&p); }
};

std::vector<CodedSideData> dovi(int profile, int level, int compat)
{
    return {{kSideDataDoviConf, Bytes{1, 0, uint8_t(profile), uint8_t(level), 1, 0, 1, uint8_t(compat)}}};
}

Bytes main10HvcC(uint8_t level)
{
    Bytes record = {1, 0x02, 0x20, 0, 0, 0, 0xB0, 0, 0, 0, 0, 0, level};
    record.resize(23, 0);
    return record;
}

TEST(CodecStrings, AVCAndHEVC)
{
    EXPECT_EQ(avc1CodecString(*Params(AV_CODEC_ID_H264, {1, 0x64, 0x00, 0x28}).p), "avc1.640028");
    EXPECT_EQ(avc1CodecString(*Params(AV_CODEC_ID_H264).p), "avc1.640028") << "profile 100, level 40";
    Params constrained(AV_CODEC_ID_H264);
    constrained.p->profile = FF_PROFILE_H264_CONSTRAINED_BASELINE;
    constrained.p->level = 30;
    EXPECT_EQ(avc1CodecString(*constrained.p), "avc1.42401E");

    EXPECT_EQ(hvc1CodecString(*Params(AV_CODEC_ID_HEVC, main10HvcC(153)).p, 150), "hvc1.2.4.L153.b0");
    EXPECT_EQ(hvc1CodecString(*Params(AV_CODEC_ID_HEVC, main10HvcC(186)).p, 150), "hvc1.2.4.L153.b0");
    EXPECT_EQ(hvc1CodecString(*Params(AV_CODEC_ID_HEVC).p, 120), "hvc1.2.4.L120");
    Bytes tierHigh = main10HvcC(120);
    tierHigh[1] = 0x62; // profile space 1, tier 1, profile 2
    tierHigh[7] = 0x01;
    EXPECT_EQ(hevcCodecString(tierHigh, "hev1"), "hev1.A2.4.H120.b0.01");

    // An Annex B SPS: its profile_tier_level read through emulation prevention.
    const Bytes annexB = {0, 0, 0, 1, 0x42, 0x01, 0x01, 0x02, 0x20, 0, 0, 3, 0, 0xB0, 0, 0, 0, 0, 0, 0x5D};
    EXPECT_EQ(hevcCodecStringFromAnnexBSPS(annexB, "hvc1"), "hvc1.2.4.L93.b0");
    EXPECT_EQ(hvc1CodecString(*Params(AV_CODEC_ID_HEVC, annexB).p, 150), "hvc1.2.4.L93.b0");
}

TEST(CodecRoute, ProfileContradictingRecord)
{
    using DolbyVisionRecordAudit::profileContradictingRecord;
    EXPECT_EQ(profileContradictingRecord(5, 8), 8);
    EXPECT_FALSE(profileContradictingRecord(5, 5));
    EXPECT_FALSE(profileContradictingRecord(5, 6));
    EXPECT_FALSE(profileContradictingRecord(8, 7));
    EXPECT_FALSE(profileContradictingRecord(5, std::nullopt));
    EXPECT_FALSE(profileContradictingRecord(std::nullopt, 8));
}

TEST(CodecRoute, H264AndPlainHEVC)
{
    Params avc(AV_CODEC_ID_H264, {1, 0x64, 0x00, 0x28});
    avc.p->color_trc = AVCOL_TRC_SMPTE2084;
    const CodecRoute h264 = codecRoute(*avc.p, dovi(9, 6, 2), {});
    EXPECT_EQ(h264.codecTagOverride, "avc1");
    EXPECT_EQ(h264.primaryCodecs, "avc1.640028");
    EXPECT_EQ(h264.videoRange, HLSVideoRange::pq);
    EXPECT_EQ(h264.doviConfig, DoviConfigPolicy::strip);

    Params hevc(AV_CODEC_ID_HEVC);
    hevc.p->level = 0;
    const CodecRoute plain = codecRoute(*hevc.p, {}, {});
    EXPECT_EQ(plain.primaryCodecs, "hvc1.2.4.L150");
    EXPECT_EQ(plain.dvVariant, Variant::none);
    EXPECT_EQ(plain.doviConfig, DoviConfigPolicy::keep);
}

TEST(CodecRoute, DolbyVisionHEVC)
{
    Params hevc(AV_CODEC_ID_HEVC, main10HvcC(153));
    hevc.p->color_trc = AVCOL_TRC_SMPTE2084;
    CodecRouteInputs dvDisplay;
    dvDisplay.dvModeAvailable = true;

    const CodecRoute p81 = codecRoute(*hevc.p, dovi(8, 6, 1), dvDisplay);
    EXPECT_EQ(p81.codecTagOverride, "hvc1");
    EXPECT_EQ(p81.supplementalCodecs, "dvh1.08.06/db1p");
    EXPECT_EQ(p81.videoRange, HLSVideoRange::pq);
    EXPECT_EQ(p81.doviConfig, DoviConfigPolicy::keep);
    EXPECT_EQ(p81.dvVariant, Variant::profile81);

    const CodecRoute p86 = codecRoute(*hevc.p, dovi(8, 6, 6), dvDisplay);
    EXPECT_EQ(p86.supplementalCodecs, "dvh1.08.06/db1p");
    EXPECT_EQ(p86.doviConfig, DoviConfigPolicy::rewriteToProfile81);

    CodecRouteInputs forced;
    forced.forceDolbyVisionOnNonDVDisplay = true;
    const CodecRoute p7 = codecRoute(*hevc.p, dovi(7, 6, 6), forced);
    EXPECT_EQ(p7.codecTagOverride, "dvh1");
    EXPECT_EQ(p7.primaryCodecs, "dvh1.05.06");
    EXPECT_FALSE(p7.supplementalCodecs);
    EXPECT_EQ(p7.doviConfig, DoviConfigPolicy::rewriteToProfile5);
    EXPECT_TRUE(p7.convertP7ToProfile81);

    CodecRouteInputs rpu8 = dvDisplay;
    rpu8.dolbyVisionRPUProfile = 8;
    const CodecRoute contradicted = codecRoute(*hevc.p, dovi(5, 6, 0), rpu8);
    EXPECT_EQ(contradicted.dvVariant, Variant::profile81);
    EXPECT_EQ(contradicted.doviConfig, DoviConfigPolicy::rewriteToProfile81);

    const CodecRoute level0 = codecRoute(*hevc.p, dovi(5, 0, 0), {});
    EXPECT_EQ(level0.primaryCodecs, "dvh1.05.06");

    Params unspecified(AV_CODEC_ID_HEVC);
    CodecRouteInputs baseOnly;
    baseOnly.dolbyVisionHandling = DolbyVisionHandling::baseLayerOnly;
    EXPECT_EQ(codecRoute(*unspecified.p, dovi(5, 6, 0), baseOnly).codecTagOverride, "dvh1")
        << "a genuine Profile 5 has no presentable base layer";
    const CodecRoute p84Base = codecRoute(*hevc.p, dovi(8, 6, 4), baseOnly);
    EXPECT_EQ(p84Base.videoRange, HLSVideoRange::hlg);
    EXPECT_EQ(p84Base.doviConfig, DoviConfigPolicy::strip);
    EXPECT_FALSE(p84Base.supplementalCodecs);

    try {
        codecRoute(*hevc.p, dovi(4, 6, 2), {});
        FAIL() << "Profile 4 routed";
    } catch (const UnsupportedDVProfile& error) {
        EXPECT_EQ(error.profile, 4);
        EXPECT_EQ(error.compatID, 2);
    }
}

TEST(CodecRoute, AV1)
{
    Params av1(AV_CODEC_ID_AV1);
    av1.p->profile = 0;
    av1.p->level = 8;
    av1.p->bits_per_raw_sample = 8;
    EXPECT_EQ(codecRoute(*av1.p, {}, {}).primaryCodecs, "av01.0.08M.08.0.111.01.01.01.0");

    Params dv(AV_CODEC_ID_AV1);
    dv.p->profile = 0;
    dv.p->level = 13;
    dv.p->bits_per_raw_sample = 10;
    CodecRouteInputs dvDisplay;
    dvDisplay.dvModeAvailable = true;
    const CodecRoute route = codecRoute(*dv.p, dovi(10, 9, 1), dvDisplay);
    EXPECT_EQ(route.primaryCodecs, "av01.0.13M.10.0.111.09.16.09.0");
    EXPECT_EQ(route.supplementalCodecs, "dav1.10.09/db1p");
    EXPECT_EQ(route.videoRange, HLSVideoRange::pq);
    const CodecRoute plain = codecRoute(*dv.p, dovi(10, 9, 1), {});
    EXPECT_EQ(plain.primaryCodecs, "av01.0.13M.10.0.111.01.01.01.0");
    EXPECT_EQ(plain.dvVariant, Variant::none);
    EXPECT_EQ(plain.doviConfig, DoviConfigPolicy::keep);
    EXPECT_THROW(codecRoute(*dv.p, dovi(9, 9, 1), dvDisplay), UnsupportedDVProfile);
}

TEST(CodecStrings, Audio)
{
    Params aac(AV_CODEC_ID_AAC);
    aac.p->profile = FF_PROFILE_AAC_LOW;
    EXPECT_EQ(audioCodecString(*aac.p), "mp4a.40.2");
    aac.p->profile = FF_PROFILE_AAC_HE;
    EXPECT_EQ(audioCodecString(*aac.p), "mp4a.40.5");
    EXPECT_EQ(audioCodecString(*Params(AV_CODEC_ID_EAC3).p), "ec-3");
    EXPECT_EQ(audioCodecString(*Params(AV_CODEC_ID_AC3).p), "ac-3");
    EXPECT_EQ(audioCodecString(*Params(AV_CODEC_ID_FLAC).p), "fLaC");
    EXPECT_EQ(audioCodecString(*Params(AV_CODEC_ID_OPUS).p), "Opus");
    EXPECT_FALSE(audioCodecString(*Params(AV_CODEC_ID_WMAV2).p));
}

} // namespace
} // namespace nimbra
