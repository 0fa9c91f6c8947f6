#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace nimbra {

// A bit reader over RBSP bytes (emulation prevention already removed), most significant bit
// first, with Exp-Golomb decoding. A failed read leaves the position where it stopped.
struct RBSPBitReader {
    std::vector<uint8_t> bytes;
    size_t bitPosition = 0;

    explicit RBSPBitReader(std::vector<uint8_t> data, size_t startBit = 0) : bytes(std::move(data)), bitPosition(startBit)
    {
    }

    std::optional<uint64_t> readBits(int count);
    std::optional<uint32_t> readUE();
    std::optional<int64_t> readSE();
    bool bitAvailable() const { return bitPosition / 8 < bytes.size(); }
};

// The bytes of a NAL unit body with emulation-prevention bytes removed.
std::vector<uint8_t> unescapeRBSP(std::span<const uint8_t> body);

// The first SPS NAL unit (header byte included) of avcC or Annex B extradata.
std::optional<std::vector<uint8_t>> h264FirstSPS(std::span<const uint8_t> extradata);

struct H264SPSPictureSize {
    int width = 0;
    int height = 0;
    bool frameMbsOnly = true;
    // profile_idc and the coding fields from seq_parameter_set_id's end to the cropping's end:
    // equal for SPSs that differ only in constraint flags, level, id or VUI.
    std::vector<uint8_t> signature;
};
std::optional<H264SPSPictureSize> h264SPSPictureSize(std::span<const uint8_t> sps);

// recovery_frame_cnt of the first recovery-point message of an SEI RBSP (no header byte).
std::optional<uint32_t> h264RecoveryFrameCount(std::span<const uint8_t> seiRBSP);

// True when decoding can start at this Annex B access unit: an IDR slice, or only I/SI slices
// behind a recovery-point SEI with a count of 0.
bool h264AnnexBRandomAccess(const uint8_t* data, size_t length);

// Parameter-set facts of an H.264 stream's Annex B access units.
class H264ConfigurationTracker {
public:
    struct ParameterSets {
        std::vector<uint8_t> sps;
        std::vector<uint8_t> pps;
    };
    // The first SPS and first PPS (header byte included); none unless both are present.
    static std::optional<ParameterSets> parameterSets(const uint8_t* data, size_t length);
};

} // namespace nimbra
