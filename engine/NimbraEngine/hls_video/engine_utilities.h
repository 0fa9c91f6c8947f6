#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecParameters;

namespace nimbra {

struct TrackInfo;

// Small computations of the loopback session: its disk budget rule, frame durations for the
// producer's fallbacks and the text pieces of its log lines.
namespace HLSVideoEngineUtilities {

struct CacheBudget {
    std::optional<int64_t> requestedBudgetBytes;
    int64_t volumeSafetyLimitBytes = 0;
    int64_t baseEffectiveBudgetBytes = 0;
    int64_t reserved = 0;
    int64_t grantedBytes = 0;
};
constexpr int64_t budgetCapBytes = 2147483648LL;

// A quarter of the available space (2 GiB when unknown), capped at 2 GiB unless `uncapped`;
// a requested budget (ignored for live sessions) lowers it, and grants at least 1 byte.
CacheBudget sessionCacheBudget(int64_t available, bool availabilityUnknown, bool uncapped, bool isLive,
                               std::optional<int64_t> requested);

// A number in a C format ("%.3f", ...), as log lines write it.
std::string fixed(const char* format, double value);

// "<bytes / MiB> MiB".
std::string mebibytes(int64_t bytes);

// One frame of `frameRate` in ticks of `timeBase` (40 when either is unusable).
int64_t videoFrameTicks(AVRational frameRate, AVRational timeBase);
int audioFrameSamples(const AVCodecParameters& audio);
int64_t audioFrameTicks(int sampleRate, AVRational timeBase, int frameSize);
// The first two big-endian 16-bit values of a FLAC STREAMINFO block (min and max block size).
std::optional<std::pair<uint16_t, uint16_t>> streamInfoBlockSizes(const uint8_t* bytes, std::size_t length);

// Writes the AudioSpecificConfig that AAC without one (ADTS framing) implies into `parameters`;
// false when it has one already or its rate or channel count has no configuration.
bool synthesizeAACAudioSpecificConfig(AVCodecParameters& parameters);

// The tracks whose codec is not a bitmap subtitle format.
std::vector<TrackInfo> textSubtitleTracks(const std::vector<TrackInfo>& tracks);

// A fresh random session name: a UUID in upper-case canonical form.
std::string makeSessionName();

} // namespace HLSVideoEngineUtilities

} // namespace nimbra
