#include "hls_video/video_stream_checks.h"

#include "bitstream/video_config_record.h"
#include "demux/demuxer.h"
#include "diagnostics/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdlib>
#include <numeric>

namespace nimbra {

std::string VideoNALFraming::text() const
{
    return kind == Kind::annexB ? "annexB" : "lengthPrefixed(size: " + std::to_string(size) + ")";
}

namespace VideoStreamChecks {

namespace {

void log(const std::string& line) { EngineLog::log(line, EngineLog::Category::session); }

bool startsWithStartCode(std::span<const uint8_t> bytes)
{
    return (bytes.size() >= 3 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1) ||
           (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1);
}

bool parsesAsLengthPrefixed(std::span<const uint8_t> packet)
{
    size_t at = 0;
    for (;;) {
        if (packet.size() - at < 4)
            return false;
        const uint32_t length = uint32_t(packet[at]) << 24 | uint32_t(packet[at + 1]) << 16 |
                                uint32_t(packet[at + 2]) << 8 | packet[at + 3];
        if (length == 0 || length > packet.size() - at - 4)
            return false;
        at += 4 + length;
        if (packet.size() - at < 4)
            return at == packet.size();
    }
}

std::optional<std::vector<uint8_t>> recordFrom(std::span<const uint8_t> annexB, const AVCodecParameters& p)
{
    return VideoConfigRecord::recordFromAnnexB(annexB, p.codec_id, p.width, p.height);
}

} // namespace

void readPackets(Demuxer& demuxer, int maxPackets, const std::function<bool(const AVPacket&)>& visit)
{
    for (int read = 0; read < maxPackets; ++read) {
        OwnedPacket packet;
        try {
            packet = demuxer.nextPacket();
        } catch (...) {
            return; // a read error ends the scan with what it saw
        }
        if (!packet || !visit(*packet))
            return;
    }
}

void countPacket(std::span<const uint8_t> packet, FramingCounts& counts)
{
    if (packet.size() <= 4)
        return;
    ++counts.inspected;
    if (parsesAsLengthPrefixed(packet))
        ++counts.lengthPrefixed;
    else if (startsWithStartCode(packet))
        ++counts.annexB;
}

std::optional<VideoNALFraming> verdict(const FramingCounts& counts)
{
    if (counts.lengthPrefixed > 0 && counts.annexB == 0)
        return VideoNALFraming::lengthPrefixed(4);
    if (counts.annexB > 0 && counts.lengthPrefixed == 0)
        return VideoNALFraming::annexB();
    return std::nullopt;
}

std::optional<VideoNALFraming> probeVideoNALFraming(Demuxer& demuxer, int32_t streamIndex, int maxInspected,
                                                    int maxPackets)
{
    FramingCounts counts;
    demuxer.seek(0);
    readPackets(demuxer, maxPackets, [&](const AVPacket& packet) {
        if (packet.stream_index == streamIndex && packet.data)
            countPacket(std::span<const uint8_t>(packet.data, size_t(packet.size)), counts);
        return counts.inspected < maxInspected;
    });
    const auto result = verdict(counts);
    log("[HLSVideoEngine] video NAL framing probe: inspected=" + std::to_string(counts.inspected) +
        " lengthPrefixed=" + std::to_string(counts.lengthPrefixed) + " annexB=" + std::to_string(counts.annexB) +
        " → " + (result ? result->text() : "inconclusive"));
    return result;
}

VideoFramingDecision resolveVideoConfigRecordFraming(Demuxer& demuxer, int32_t streamIndex,
                                                     const AVCodecParameters& p, bool isLive)
{
    if (!p.extradata || p.extradata_size <= 0)
        return {};
    const std::span<const uint8_t> extradata(p.extradata, size_t(p.extradata_size));
    const bool hevc = p.codec_id == AV_CODEC_ID_HEVC;
    const bool annexBRecord = hevc ? extradata.size() >= 7 && startsWithStartCode(extradata)
                                   : p.codec_id == AV_CODEC_ID_H264 && extradata[0] != 1;
    if (!annexBRecord)
        return {};
    if (isLive)
        return {std::nullopt, VideoNALFraming::annexB(), false};
    const auto framing = probeVideoNALFraming(demuxer, streamIndex, 4, 512);
    const std::string size = std::to_string(extradata.size());
    VideoFramingDecision decision;
    decision.nalFramingOverride = framing;
    if (framing && framing->kind == VideoNALFraming::Kind::lengthPrefixed) {
        decision.extradataOverride = recordFrom(extradata, p);
        log(decision.extradataOverride
                ? "[HLSVideoEngine] #365 converted the Annex-B config record to a length-prefixed one: " + size +
                      " B → " + std::to_string(decision.extradataOverride->size()) +
                      " B; source packets are length-prefixed, so the muxer must not run its Annex-B converter over them"
                : "[HLSVideoEngine] #365 Annex-B config record on a length-prefixed source, but no config record could "
                  "be built from it (" + size + " B); the muxer will empty the video samples");
        return decision;
    }
    const auto filtered = hevc ? VideoConfigRecord::parameterSetsOnlyAnnexB(extradata) : std::nullopt;
    if (framing && hevc) {
        const auto source = filtered ? std::span<const uint8_t>(*filtered) : extradata;
        if (auto record = recordFrom(source, p)) {
            log("[HLSVideoEngine] #365 HEVC on Annex-B packets: the muxer gets a length-prefixed record (" + size +
                " B → " + std::to_string(record->size()) +
                " B) and converts the samples itself, keeping their in-band parameter sets");
            decision.extradataOverride = std::move(record);
            decision.convertsAnnexBSamples = true;
            return decision;
        }
    }
    if (hevc)
        decision.extradataOverride = filtered;
    log(std::string("[HLSVideoEngine] #365 the muxer will reformat this track's samples and the packets are ") +
        (framing ? "Annex B" : "not conclusively framed") + "; the muxer builds the config record itself out of " +
        size + " B of Annex B [" + VideoConfigRecord::nalSummary(extradata) + "]" +
        (filtered ? ", after dropping the non-parameter-set NAL units → " + std::to_string(filtered->size()) + " B (#187)"
                  : ", nothing to drop"));
    return decision;
}

std::optional<std::vector<uint8_t>> canonicalizeHVCC(std::span<const uint8_t> hvcc, const std::set<int>& keptSEI)
{
    if (hvcc.size() <= 22 || hvcc[0] != 1 || hvcc[22] == 0)
        return std::nullopt;
    std::vector<std::vector<uint8_t>> kept;
    std::vector<std::span<const uint8_t>> seiUnits;
    size_t at = 23;
    for (int array = 0; array < hvcc[22]; ++array) {
        if (at + 3 > hvcc.size())
            return std::nullopt;
        const size_t start = at;
        const int type = hvcc[at] & 0x3f;
        const int count = hvcc[at + 1] << 8 | hvcc[at + 2];
        at += 3;
        std::vector<std::span<const uint8_t>> units;
        for (int n = 0; n < count; ++n) {
            if (at + 2 > hvcc.size())
                return std::nullopt;
            const size_t length = size_t(hvcc[at] << 8 | hvcc[at + 1]);
            if (at + 2 + length > hvcc.size())
                return std::nullopt;
            units.push_back(hvcc.subspan(at + 2, length));
            at += 2 + length;
        }
        if (type >= 32 && type <= 34)
            kept.emplace_back(hvcc.begin() + long(start), hvcc.begin() + long(at));
        if (type == 39 && !keptSEI.empty())
            for (const auto& unit : units) {
                const int unitType = unit.size() >= 3 ? (unit[0] >> 1) & 0x3f : -1;
                if (unitType != 39 && unitType != 40)
                    continue;
                int payloadType = 0;
                size_t k = 2;
                while (k < unit.size() && unit[k] == 0xff)
                    payloadType += 255, ++k;
                if (k < unit.size() && keptSEI.count(payloadType + unit[k]))
                    seiUnits.push_back(unit);
            }
    }
    if (!seiUnits.empty()) {
        std::vector<uint8_t> array{0xa7, uint8_t(seiUnits.size() >> 8), uint8_t(seiUnits.size())};
        for (const auto& unit : seiUnits) {
            array.push_back(uint8_t(unit.size() >> 8));
            array.push_back(uint8_t(unit.size()));
            array.insert(array.end(), unit.begin(), unit.end());
        }
        kept.push_back(std::move(array));
    }
    size_t keptBytes = 0;
    for (const auto& array : kept)
        keptBytes += array.size();
    if (keptBytes >= hvcc.size() - 23)
        return std::nullopt;
    std::vector<uint8_t> out(hvcc.begin(), hvcc.begin() + 22);
    out.push_back(uint8_t(std::min<size_t>(kept.size(), 255)));
    for (size_t i = 0; i < kept.size() && i < 255; ++i)
        out.insert(out.end(), kept[i].begin(), kept[i].end());
    return out;
}

AVRational sanitizedSampleAspectRatio(AVRational bitstream, AVRational container, int width, int height)
{
    const bool containerSilent = (container.num == 1 && container.den == 1) || container.den == 0 || container.num <= 0;
    const AVRational candidate = bitstream.num > 0 && bitstream.den > 0 && containerSilent ? bitstream : container;
    const int64_t num = candidate.num;
    const int64_t den = candidate.den;
    bool accepted = num > 0 && den > 0 && num != den && num <= 256 * den && den <= 256 * num;
    if (accepted && width > 0 && height > 0) {
        const double display = double(num * width) / double(den * height);
        accepted = display >= 1.0 / 3 && display <= 3;
    }
    return accepted ? candidate : AVRational{0, 1};
}

std::optional<CFRFrameGrid> frameGrid(AVRational timeBase, AVRational rate, int64_t origin)
{
    static constexpr AVRational common[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1},
                                            {48, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    if (timeBase.num < 1 || timeBase.den < 1 || rate.num < 1 || rate.den < 1)
        return std::nullopt;
    bool isCommon = false;
    for (const auto& c : common)
        isCommon = isCommon || int64_t(c.num) * rate.den == int64_t(rate.num) * c.den;
    // Frame duration in source ticks: den * rate.den / (num * rate.num); exact means no grid.
    if (!isCommon || (int64_t(timeBase.den) * rate.den) % (int64_t(timeBase.num) * rate.num) == 0)
        return std::nullopt;
    CFRFrameGrid grid;
    grid.sourceTimeBase = timeBase;
    grid.originPts = origin;
    if ((int64_t(90000) * rate.den) % rate.num == 0) {
        grid.outputTimeBase = {1, 90000};
        grid.frameTicks = int64_t(90000) * rate.den / rate.num;
    } else {
        const int64_t g = std::gcd(int64_t(rate.num), int64_t(rate.den));
        grid.outputTimeBase = {1, int(rate.num / g)};
        grid.frameTicks = rate.den / g;
    }
    return grid;
}

} // namespace VideoStreamChecks

} // namespace nimbra
