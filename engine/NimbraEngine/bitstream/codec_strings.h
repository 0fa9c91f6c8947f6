#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct AVCodecParameters;

namespace nimbra {

// "avc1.PPCCLL" from the avcC record, else the first SPS, else the codec parameters.
std::string avc1CodecString(const AVCodecParameters& parameters);
// The HEVC codec string with sample-entry code "hvc1": from an hvcC record, else the first
// Annex B SPS, else "hvc1.2.4.L" + `fallbackLevel`.
std::string hvc1CodecString(const AVCodecParameters& parameters, int fallbackLevel);
// The ISO/IEC 14496-15 Annex E string of an hvcC record (at least 13 bytes, version 1).
std::optional<std::string> hevcCodecString(std::span<const uint8_t> hvcC, const std::string& prefix);
// The same string from the general profile_tier_level of the first SPS of Annex B extradata.
std::optional<std::string> hevcCodecStringFromAnnexBSPS(std::span<const uint8_t> extradata, const std::string& prefix);

// The CODECS entry of an audio stream carried in fMP4: "mp4a.40." + the AAC object type,
// "ac-3", "ec-3", "fLaC", "Opus", "alac", "mp4a.40.34" (MP3); none for other codecs.
std::optional<std::string> audioCodecString(const AVCodecParameters& parameters);

} // namespace nimbra
