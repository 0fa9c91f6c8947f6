#pragma once

#include <cstdint>
#include <vector>

struct AVStream;

namespace nimbra {

// What the segment muxer does with a stream's Dolby Vision configuration record.
enum class DoviConfigPolicy { keep, strip, rewriteToProfile81, rewriteToProfile5 };

// One coded side-data entry of a stream (FFmpeg 5.1 keeps these on the AVStream, not on the
// codec parameters): its AVPacketSideDataType and bytes.
struct CodedSideData {
    int type = 0;
    std::vector<uint8_t> data;
    bool operator==(const CodedSideData&) const = default;
};

inline constexpr int kSideDataStereo3D = 6;
inline constexpr int kSideDataDoviConf = 29;

// Copies of the side-data entries of a stream.
std::vector<CodedSideData> codedSideDataOf(const AVStream* stream);

} // namespace nimbra
