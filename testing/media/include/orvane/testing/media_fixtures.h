#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::testing {

// Names of the media fixtures make_fixtures.sh knows. HLS fixtures are folders holding
// "index.m3u8" and their segments; every other fixture is one file.
namespace fixtures {
inline constexpr const char* kH264AacFaststart = "h264_aac_faststart.mp4";  // 4 s, 320x240, moov first
inline constexpr const char* kH264AacTailIndex = "h264_aac_tail_index.mp4"; // 4 s, moov at the end
inline constexpr const char* kTwoAudioSubsMkv = "two_audio_subs.mkv";       // 5 s: 2 AAC (eng, fra), SRT + ASS,
                                                                            // 2 chapters, attached DejaVu font
inline constexpr const char* kSubtitlesSrt = "subtitles.srt";
inline constexpr const char* kSubtitlesAss = "subtitles.ass";
inline constexpr const char* kH264AacTs = "h264_aac.ts";          // 4 s MPEG-TS
inline constexpr const char* kFlacWithCover = "audio_cover.flac"; // 3 s FLAC with a PNG cover
inline constexpr const char* kHevcMain10 = "hevc_main10.mp4";     // 2 s HEVC Main 10 (hvc1)
inline constexpr const char* kH264Eac3 = "h264_eac3.mp4";         // 3 s H.264 + E-AC-3 5.1
inline constexpr const char* kHlsTs = "hls_ts";                   // 6 s VOD HLS, 2 s TS segments
inline constexpr const char* kHlsFmp4 = "hls_fmp4";               // 6 s VOD HLS, 2 s fMP4 segments
} // namespace fixtures

// Path of the fixture `name`, generated on first use into this build's cache folder.
// Throws std::runtime_error when it cannot be generated.
std::filesystem::path mediaFixture(const std::string& name);

// Path of the playlist of an HLS fixture (its "index.m3u8").
std::filesystem::path hlsFixturePlaylist(const std::string& name);

// The ffprobe JSON golden of a fixture (streams, format, chapters), made at test time and cached
// beside the fixture.
std::string mediaFixtureProbeJson(const std::string& name);

// Runs `ffprobe -v error -show_streams -show_format -show_chapters -of json` on any file and
// returns its output. Throws std::runtime_error when ffprobe fails.
std::string ffprobeJson(const std::filesystem::path& file);

struct ProcessResult {
    int exitCode = -1;
    std::string output; // standard output
};

// Runs a program (looked up on PATH) with the given arguments, without a shell.
ProcessResult runProcess(const std::vector<std::string>& argv);

} // namespace orvane::testing
