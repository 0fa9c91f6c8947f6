#pragma once

// fMP4 files made by ffmpeg at test time (one video, one audio, each with a global sidx after
// its moov) and SegmentBase manifests written from their box offsets.

#include "dash/dash_manifest.h"
#include "dash/dash_source_error.h"

#include <orvane/testing/media_fixtures.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace nimbra::dashtest {

struct FragmentedFile {
    std::filesystem::path path;
    int64_t size = 0;
    ByteRange initialization; // ftyp and moov
    ByteRange index;          // the sidx
};

// The text of the DASHSourceError `run` throws, "" when it throws none.
inline std::string errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const DASHSourceError& error) {
        return error.what();
    }
    return "";
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The offsets of the top-level moov and sidx boxes, read with a walker of the test's own.
inline FragmentedFile describe(const std::filesystem::path& path)
{
    const auto bytes = readFile(path);
    FragmentedFile file{path, static_cast<int64_t>(bytes.size()), {}, {}};
    bool haveMoov = false;
    bool haveSidx = false;
    for (size_t p = 0; p + 8 <= bytes.size();) {
        const uint32_t size = (uint32_t(bytes[p]) << 24) | (uint32_t(bytes[p + 1]) << 16) | (uint32_t(bytes[p + 2]) << 8)
                              | bytes[p + 3];
        const std::string type(bytes.begin() + p + 4, bytes.begin() + p + 8);
        if (size < 8)
            break;
        if (type == "moov" && !haveMoov) {
            file.initialization = {0, static_cast<int64_t>(p + size - 1)};
            haveMoov = true;
        } else if (type == "sidx" && !haveSidx) {
            file.index = {static_cast<int64_t>(p), static_cast<int64_t>(p + size - 1)};
            haveSidx = true;
        }
        p += size;
    }
    if (!haveMoov || !haveSidx)
        throw std::runtime_error("no moov or sidx in " + path.string());
    return file;
}

struct Presentation {
    FragmentedFile video;
    FragmentedFile audio;
};

// A folder of this test process, removed when the process ends.
struct ProcessFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path()
                                 / ("orvane-dash-" + std::to_string(static_cast<long>(::getpid())));
    ProcessFolder() { std::filesystem::create_directories(path); }
    ~ProcessFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

inline const std::filesystem::path& processFolder()
{
    static const ProcessFolder folder;
    return folder.path;
}

// Made once per test process.
inline const Presentation& presentation()
{
    static const Presentation made = [] {
        const auto& dir = processFolder();
        const std::string flags = "frag_keyframe+empty_moov+default_base_moof+global_sidx";
        const auto video = dir / "video.mp4";
        const auto audio = dir / "audio.mp4";
        auto run = [](const std::vector<std::string>& argv) {
            if (orvane::testing::runProcess(argv).exitCode != 0)
                throw std::runtime_error("ffmpeg failed");
        };
        run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "4", "-c:v",
             "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-movflags", flags, video.string()});
        run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "4",
             "-c:a", "aac", "-frag_duration", "1000000", "-movflags", flags, audio.string()});
        return Presentation{describe(video), describe(audio)};
    }();
    return made;
}

inline std::string rangeText(const ByteRange& range)
{
    return std::to_string(range.first) + "-" + std::to_string(range.last);
}

// A static one-Period manifest with one video and one audio representation addressed by
// SegmentBase; the ranges and file names may be replaced to make broken ones.
struct ManifestText {
    std::string videoFile = "video.mp4";
    std::string audioFile = "audio.mp4";
    std::string videoInit;
    std::string videoIndex;
    std::string audioInit;
    std::string audioIndex;
    std::string type = "static";

    ManifestText()
    {
        const auto& p = presentation();
        videoInit = rangeText(p.video.initialization);
        videoIndex = rangeText(p.video.index);
        audioInit = rangeText(p.audio.initialization);
        audioIndex = rangeText(p.audio.index);
    }

    std::string text() const
    {
        return R"(<?xml version="1.0" encoding="utf-8"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type=")"
               + type + R"(" mediaPresentationDuration="PT4S" profiles="urn:mpeg:dash:profile:isoff-on-demand:2011">
  <Period>
    <AdaptationSet contentType="video" mimeType="video/mp4">
      <Representation id="v" codecs="avc1.42c00d" bandwidth="200000" width="320" height="240">
        <BaseURL>)" + videoFile
               + R"(</BaseURL>
        <SegmentBase indexRange=")"
               + videoIndex + R"("><Initialization range=")" + videoInit + R"("/></SegmentBase>
      </Representation>
    </AdaptationSet>
    <AdaptationSet contentType="audio" mimeType="audio/mp4" lang="en">
      <Representation id="a" codecs="mp4a.40.2" bandwidth="128000">
        <BaseURL>)" + audioFile
               + R"(</BaseURL>
        <SegmentBase indexRange=")"
               + audioIndex + R"("><Initialization range=")" + audioInit + R"("/></SegmentBase>
      </Representation>
    </AdaptationSet>
  </Period>
</MPD>
)";
    }
};

} // namespace nimbra::dashtest
