#pragma once

#include "bitstream/coded_side_data.h"
#include "types/hls_video_range.h"
#include "types/playback_enums.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

struct AVCodecParameters;

namespace nimbra {



// How one video stream of the local presentation is announced and packaged.
struct CodecRoute {
    enum class DVVariant {
        none, profile5, profile81, profile84, profile7, profile82,
        av1Profile10, av1Profile101, av1Profile104, av1Profile102, unknown
    };

    std::optional<std::string> codecTagOverride; // "avc1", "hvc1", "dvh1", "av01" or "dav1"
    HLSVideoRange videoRange = HLSVideoRange::sdr;
    std::string primaryCodecs;
    std::optional<std::string> supplementalCodecs;
    DoviConfigPolicy doviConfig = DoviConfigPolicy::keep;
    bool convertP7ToProfile81 = false;
    DVVariant dvVariant = DVVariant::none;

    bool operator==(const CodecRoute&) const = default;
};

// What the route reads of the HLS video engine.
struct CodecRouteInputs {
    bool dvModeAvailable = false;
    bool keepDvh1TagWithoutDV = false;
    bool forceDolbyVisionOnNonDVDisplay = false;
    DolbyVisionHandling dolbyVisionHandling = DolbyVisionHandling::automatic;
    std::optional<int> dolbyVisionRPUProfile;
};

// Thrown for a Dolby Vision profile the local presentation does not route.
class UnsupportedDVProfile : public std::runtime_error {
public:
    UnsupportedDVProfile(int profile, int compatID);
    int profile;
    int compatID;
};

// The first 8 bytes of a Dolby Vision configuration record: version major/minor, profile,
// level, rpu/el/bl present flags, base-layer signal compatibility id.
using DolbyVisionRecord = std::array<uint8_t, 8>;

// The Dolby Vision record of a stream, from its coded side data (FFmpeg 5.1 keeps it on the
// stream, so the side data is passed in: type AV_PKT_DATA_DOVI_CONF entries).
struct CodedSideData;
std::optional<DolbyVisionRecord> dolbyVisionRecord(std::span<const CodedSideData> sideData);

// The route of a video stream. Throws UnsupportedDVProfile.
CodecRoute codecRoute(const AVCodecParameters& parameters, std::span<const CodedSideData> sideData,
                      const CodecRouteInputs& inputs);

namespace DolbyVisionRecordAudit {
// The RPU's profile when it overrides a Profile 5 record (RPU profile 7 or 8), else none.
std::optional<int> profileContradictingRecord(std::optional<int> recordProfile, std::optional<int> rpuProfile);
} // namespace DolbyVisionRecordAudit

} // namespace nimbra
