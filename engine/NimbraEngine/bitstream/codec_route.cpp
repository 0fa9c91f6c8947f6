#include "bitstream/codec_route.h"

#include "bitstream/codec_strings.h"
#include "diagnostics/engine_log.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

#include <algorithm>
#include <cstdio>
#include <string>

namespace nimbra {

namespace {

constexpr int kCodecH264 = AV_CODEC_ID_H264;
constexpr int kCodecAV1 = AV_CODEC_ID_AV1;
constexpr int kTrcPQ = 16;
constexpr int kTrcHLG = 18;

using Variant = CodecRoute::DVVariant;

void logSession(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::session, EngineLog::Level::info);
}

HLSVideoRange rangeFromTransfer(int trc)
{
    return trc == kTrcPQ ? HLSVideoRange::pq : trc == kTrcHLG ? HLSVideoRange::hlg : HLSVideoRange::sdr;
}

bool hdrVUIWithBT2020(const AVCodecParameters& p)
{
    return (p.color_trc == kTrcPQ || p.color_trc == kTrcHLG) && (p.color_space == 9 || p.color_space == 10);
}

std::string levelText(const DolbyVisionRecord& record)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", record[3] == 0 ? 6 : int(record[3]));
    return buffer;
}

std::string n(int value)
{
    return std::to_string(value);
}

std::string plainAV1String(const AVCodecParameters& p, int* profileOut, int* levelOut, int* depthOut)
{
    const int profile = (p.profile >= 0 && p.profile <= 2) ? p.profile : 0;
    const int level = (p.level >= 0 && p.level <= 23) ? p.level : 8;
    const bool pq = p.color_trc == kTrcPQ;
    const bool hlg = p.color_trc == kTrcHLG;
    const int depth = p.bits_per_raw_sample >= 1 ? p.bits_per_raw_sample : ((pq || hlg) ? 10 : 8);
    const int cp = pq || hlg ? 9 : 1;
    const int tc = pq ? 16 : hlg ? 18 : 1;
    const int mc = pq || hlg ? 9 : 1;
    if (profileOut)
        *profileOut = profile;
    if (levelOut)
        *levelOut = level;
    if (depthOut)
        *depthOut = depth;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "av01.%d.%02dM.%02d.0.111.%02d.%02d.%02d.0", profile, level, depth, cp, tc, mc);
    return buffer;
}

CodecRoute h264Route(const AVCodecParameters& p, const std::optional<DolbyVisionRecord>& record)
{
    if (record)
        logSession("[HLSVideoEngine] AVC+DV (Profile 9) detected; no Apple AVC+DV decoder, playing Rec.709 base "
                   "as plain avc1 (DV config stripped)");
    CodecRoute route;
    route.codecTagOverride = "avc1";
    route.primaryCodecs = avc1CodecString(p);
    route.videoRange = rangeFromTransfer(p.color_trc);
    route.doviConfig = record ? DoviConfigPolicy::strip : DoviConfigPolicy::keep;
    return route;
}

CodecRoute av1Route(const AVCodecParameters& p, const std::optional<DolbyVisionRecord>& record,
                    const CodecRouteInputs& inputs)
{
    int profile = 0, level = 0, depth = 0;
    CodecRoute plain;
    plain.codecTagOverride = "av01";
    plain.primaryCodecs = plainAV1String(p, &profile, &level, &depth);
    plain.videoRange = rangeFromTransfer(p.color_trc);
    if (!record)
        return plain;
    const int dvProfile = (*record)[2];
    const int compat = (*record)[7];
    Variant variant = Variant::unknown;
    if (dvProfile == 10)
        variant = compat == 4 ? Variant::av1Profile104
                : compat == 2 ? Variant::av1Profile102
                : compat == 1 ? Variant::av1Profile101
                              : Variant::av1Profile10;
    if (inputs.dolbyVisionHandling == DolbyVisionHandling::baseLayerOnly && dvProfile == 10
        && (compat != 0 || hdrVUIWithBT2020(p))) {
        logSession("[HLSVideoEngine] AV1 DV Profile " + n(dvProfile) + " compat=" + n(compat)
                   + ": presenting the base layer only (dolbyVisionHandling=baseLayerOnly), plain av01, dvcC "
                     "stripped, no SUPPLEMENTAL-CODECS");
        plain.doviConfig = DoviConfigPolicy::strip;
        plain.dvVariant = variant;
        return plain;
    }
    if (!inputs.dvModeAvailable && !inputs.keepDvh1TagWithoutDV)
        return plain;
    const int rawDepth = p.bits_per_raw_sample >= 1 ? p.bits_per_raw_sample : 10;
    char buffer[64];
    CodecRoute route;
    route.dvVariant = variant;
    switch (variant) {
    case Variant::av1Profile10:
        route.codecTagOverride = "dav1";
        route.primaryCodecs = "dav1.10." + levelText(*record);
        route.videoRange = HLSVideoRange::pq;
        break;
    case Variant::av1Profile101:
    case Variant::av1Profile104: {
        const bool hlg = variant == Variant::av1Profile104;
        std::snprintf(buffer, sizeof buffer, hlg ? "av01.%d.%02dM.%02d.0.111.09.18.09.0" : "av01.%d.%02dM.%02d.0.111.09.16.09.0",
                      profile, level, rawDepth);
        route.codecTagOverride = "av01";
        route.primaryCodecs = buffer;
        route.supplementalCodecs = "dav1.10." + levelText(*record) + (hlg ? "/db4h" : "/db1p");
        route.videoRange = hlg ? HLSVideoRange::hlg : HLSVideoRange::pq;
        break;
    }
    case Variant::av1Profile102:
        logSession("[HLSVideoEngine] AV1 DV Profile 10.2 (SDR base) detected; not DV-routable, playing Rec.709 base "
                   "as plain av01 (DV config stripped)");
        plain.doviConfig = DoviConfigPolicy::strip;
        plain.dvVariant = variant;
        return plain;
    default:
        throw UnsupportedDVProfile(dvProfile, compat);
    }
    return route;
}

CodecRoute hevcRoute(const AVCodecParameters& p, const std::optional<DolbyVisionRecord>& found,
                     const CodecRouteInputs& inputs)
{
    std::optional<DolbyVisionRecord> record = found;
    if (auto contradicting = DolbyVisionRecordAudit::profileContradictingRecord(
            found ? std::optional<int>((*found)[2]) : std::nullopt, inputs.dolbyVisionRPUProfile)) {
        (*record)[2] = uint8_t(*contradicting);
        logSession("[HLSVideoEngine] NE#532: DV Profile 5 record contradicted by its own RPU (RPU reads profile "
                   + n(*contradicting) + "); serving it as Profile " + n(*contradicting)
                   + ", not as Profile 5. A Profile 5 RPU cannot carry a residual or an NLQ");
    }
    Variant variant = Variant::none;
    int profile = 0, compat = 0;
    if (record) {
        profile = (*record)[2];
        compat = (*record)[7];
        variant = profile == 5 ? Variant::profile5
                : profile == 8 ? (compat == 4 ? Variant::profile84 : compat == 2 ? Variant::profile82 : Variant::profile81)
                : profile == 7 ? Variant::profile7
                               : Variant::unknown;
        const auto& f = *found;
        logSession("[HLSVideoEngine] DV source: profile=" + n(f[2]) + " compat=" + n(f[7]) + " level=" + n(f[3])
                   + " rpu=" + n(f[4]) + " el=" + n(f[5]) + " bl=" + n(f[6]) + " color_primaries="
                   + n(p.color_primaries) + " color_trc=" + n(p.color_trc) + " color_space=" + n(p.color_space));
    }
    const int fallbackLevel = p.level >= 1 ? std::min(p.level, 153) : 150;
    const std::string hvc1 = hvc1CodecString(p, fallbackLevel);
    if (record && variant == Variant::profile5 && inputs.dolbyVisionHandling == DolbyVisionHandling::automatic
        && hdrVUIWithBT2020(p))
        logSession("[HLSVideoEngine] DV Profile 5 record over a BT.2020 YCbCr VUI (trc=" + n(p.color_trc) + " matrix="
                   + n(p.color_space) + "); a genuine Profile 5 leaves both unspecified. If the picture is green / "
                   "violet the record is wrong and the base layer is HDR10: LoadOptions.dolbyVisionHandling = "
                   ".baseLayerOnly presents it as such");
    CodecRoute route;
    route.dvVariant = variant;
    route.codecTagOverride = "hvc1";
    route.primaryCodecs = hvc1;
    route.videoRange = rangeFromTransfer(p.color_trc);
    if (record && inputs.dolbyVisionHandling == DolbyVisionHandling::baseLayerOnly
        && (profile == 7 || profile == 8 || (profile == 5 && hdrVUIWithBT2020(p)))) {
        if (variant == Variant::profile81 || variant == Variant::profile7)
            route.videoRange = HLSVideoRange::pq;
        else if (variant == Variant::profile84)
            route.videoRange = HLSVideoRange::hlg;
        const char* word = route.videoRange == HLSVideoRange::pq ? "PQ" : route.videoRange == HLSVideoRange::hlg ? "HLG" : "SDR";
        logSession("[HLSVideoEngine] DV Profile " + n(profile) + " compat=" + n(compat) + ": presenting the " + word
                   + " base layer only (dolbyVisionHandling=baseLayerOnly), plain hvc1, dvcC stripped, no "
                     "SUPPLEMENTAL-CODECS"
                   + (variant == Variant::profile7 ? ", no P7 -> P8.1 conversion" : ""));
        route.doviConfig = DoviConfigPolicy::strip;
        return route;
    }
    const bool dvDisplayOK =
        inputs.dvModeAvailable || inputs.keepDvh1TagWithoutDV || !inputs.forceDolbyVisionOnNonDVDisplay;
    const std::string ll = record ? levelText(*record) : std::string();
    auto asProfile5 = [&](bool convert) {
        route.codecTagOverride = "dvh1";
        route.primaryCodecs = "dvh1.05." + ll;
        route.videoRange = HLSVideoRange::pq;
        route.doviConfig = DoviConfigPolicy::rewriteToProfile5;
        route.convertP7ToProfile81 = convert;
    };
    switch (variant) {
    case Variant::none:
        break;
    case Variant::profile5:
        route.codecTagOverride = "dvh1";
        route.primaryCodecs = "dvh1.05." + ll;
        route.videoRange = HLSVideoRange::pq;
        break;
    case Variant::profile81:
        if (dvDisplayOK) {
            route.supplementalCodecs = "dvh1.08." + ll + "/db1p";
            route.videoRange = HLSVideoRange::pq;
            if (compat != 1) {
                route.doviConfig = DoviConfigPolicy::rewriteToProfile81;
                logSession("[HLSVideoEngine] HEVC DV Profile 8 with invalid compat=" + n(compat)
                           + " (\"P8.6\"); normalizing container dvcC to P8.1 (compat=1)");
            }
        } else {
            asProfile5(false);
            logSession("[HLSVideoEngine] NE#455: serving HEVC DV Profile 8.1 as Profile 5 (dvh1 sample entry, dvcC "
                       "profile=5 compat=0, CODECS=dvh1.05." + ll + ") so AVPlayer composes the RPU on a display "
                       "without Dolby Vision");
        }
        break;
    case Variant::profile84:
        route.supplementalCodecs = "dvh1.08." + ll + "/db4h";
        route.videoRange = HLSVideoRange::hlg;
        break;
    case Variant::profile7:
        if (dvDisplayOK) {
            route.supplementalCodecs = "dvh1.08." + ll + "/db1p";
            route.videoRange = HLSVideoRange::pq;
            route.doviConfig = DoviConfigPolicy::rewriteToProfile81;
            route.convertP7ToProfile81 = true;
        } else {
            asProfile5(true);
            logSession("[HLSVideoEngine] NE#455: serving HEVC DV Profile 7 (converted to 8.1) as Profile 5 (dvh1 "
                       "sample entry, dvcC profile=5 compat=0, CODECS=dvh1.05." + ll + ") so AVPlayer composes the "
                       "RPU on a display without Dolby Vision");
        }
        break;
    case Variant::profile82:
        route.doviConfig = DoviConfigPolicy::strip;
        logSession("[HLSVideoEngine] HEVC DV Profile 8.2 (SDR base) detected; not DV-routable, playing Rec.709 base "
                   "as plain hvc1 (DV config stripped)");
        break;
    default:
        throw UnsupportedDVProfile(profile, compat);
    }
    return route;
}

} // namespace

UnsupportedDVProfile::UnsupportedDVProfile(int p, int c)
    : std::runtime_error("unsupported Dolby Vision profile " + std::to_string(p) + " (compat "
                         + std::to_string(c) + ")"),
      profile(p), compatID(c)
{
}

std::optional<DolbyVisionRecord> dolbyVisionRecord(std::span<const CodedSideData> sideData)
{
    for (const auto& entry : sideData) {
        if (entry.type != kSideDataDoviConf || entry.data.size() < 8)
            continue;
        DolbyVisionRecord record{};
        std::copy_n(entry.data.begin(), 8, record.begin());
        return record;
    }
    return std::nullopt;
}

std::optional<int> DolbyVisionRecordAudit::profileContradictingRecord(std::optional<int> recordProfile,
                                                                      std::optional<int> rpuProfile)
{
    if (!recordProfile || !rpuProfile || *rpuProfile == 5 || *recordProfile != 5)
        return std::nullopt;
    if (*rpuProfile == 7 || *rpuProfile == 8)
        return rpuProfile;
    return std::nullopt;
}

CodecRoute codecRoute(const AVCodecParameters& parameters, std::span<const CodedSideData> sideData,
                      const CodecRouteInputs& inputs)
{
    const auto record = dolbyVisionRecord(sideData);
    if (parameters.codec_id == kCodecH264)
        return h264Route(parameters, record);
    if (parameters.codec_id == kCodecAV1)
        return av1Route(parameters, record, inputs);
    return hevcRoute(parameters, record, inputs);
}

} // namespace nimbra
