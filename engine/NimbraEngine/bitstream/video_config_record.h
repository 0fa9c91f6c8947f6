#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace nimbra {

class Demuxer;

// Byte operations on Annex B data and decoder configuration records (avcC, hvcC).
namespace VideoConfigRecord {

bool isLengthPrefixed(std::span<const uint8_t> bytes, int lengthSize);
// Annex B NAL units without start codes, trailing zero bytes trimmed, empty units dropped.
std::vector<std::vector<uint8_t>> annexBNALUnits(std::span<const uint8_t> bytes);
// Copies `bytes` into new extradata (64 zero bytes of padding) of fresh codec parameters.
bool setExtradata(std::span<const uint8_t> bytes, AVCodecParameters* parameters);
// The payload of the box whose header holds the first occurrence of `type`.
std::optional<std::vector<uint8_t>> boxPayload(const char (&type)[5], std::span<const uint8_t> bytes);
// The avcC/hvcC record the mp4 muxer derives from Annex B extradata.
std::optional<std::vector<uint8_t>> recordFromAnnexB(std::span<const uint8_t> annexB, int codecID, int width,
                                                     int height);
// HEVC Annex B extradata reduced to VPS, SPS and PPS (3-byte start codes); none when nothing
// is dropped or no SPS remains.
std::optional<std::vector<uint8_t>> parameterSetsOnlyAnnexB(std::span<const uint8_t> annexB);
// "VPS×1 (24 B), SPS×1 (60 B), ..." for log lines.
std::string nalSummary(std::span<const uint8_t> annexB);

struct ParameterSetSlots {
    std::optional<std::vector<uint8_t>> vps;
    std::optional<std::vector<uint8_t>> sps;
    std::optional<std::vector<uint8_t>> pps;
    bool complete() const { return vps && sps && pps; }
};
// Fills the empty slots from the HEVC VPS/SPS/PPS units of one length-prefixed packet.
void scanParameterSets(std::span<const uint8_t> packet, int lengthSize, ParameterSetSlots& slots);
// Appends one hvcC array (completeness set, one unit). False when the unit exceeds 65535 bytes.
bool appendHVCCArray(int type, std::span<const uint8_t> nal, std::vector<uint8_t>& out);

// Completes an hvcC that declares no parameter-set arrays from the VPS/SPS/PPS of the stream's
// first packets (reads at most `byteBudget` bytes, then seeks back to 0). True when the
// stream's extradata was replaced.
bool completeFromInBandParameterSets(Demuxer& demuxer, int32_t streamIndex, int64_t byteBudget);

} // namespace VideoConfigRecord
} // namespace nimbra
