#pragma once

// Shared by the producer's fixture tests: sources made by the ffmpeg command, readings by
// ffprobe and ffmpeg's framemd5 muxer, and one producer run over a source with a keyframe plan.
#include "diagnostics/engine_log.h"
#include "segment_producer/hls_segment_producer.h"
#include "types/live_recording_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::producertest {

namespace fs = std::filesystem;

inline const fs::path kWork = ORVANE_PRODUCER_TEST_WORK_DIR;

// A fixture made once per build by the ffmpeg command: `arguments` go between the common head
// ("ffmpeg -y ...") and the output file.
fs::path generated(const std::string& name, const std::vector<std::string>& arguments);
// `seconds` of the test pattern at 25 fps in H.264 and a tone: `audioInput` are the tone
// input's options, `codecs` the encoder arguments that follow.
std::vector<std::string> patternAndTone(const std::string& size, const std::vector<std::string>& audioInput,
                                        const std::vector<std::string>& codecs, const std::string& seconds = "8");
// 8 s of the test pattern (25 fps, a keyframe every 24 frames, open GOPs: the B-frames before
// each later I-frame in display order follow it in decode order) and a tone.
fs::path openGopMp4();
// The open-GOP source remuxed into another container, with more output arguments.
fs::path remuxed(const std::string& name, const std::vector<std::string>& extra = {});
// The open-GOP source rewritten as Matroska with its audio stored 1.5 s ahead of the video it
// plays with (some muxers interleave that coarsely).
fs::path audioAheadMkv();
// Two MPEG-TS files back to back, as one stream.
fs::path concatenated(const std::string& name, const fs::path& first, const fs::path& second);

struct ProbedPacket {
    double pts = 0;
    double dts = 0;
    bool key = false;
    int size = 0;
    bool hasPts = false;
};
// ffprobe -show_packets of one kind of stream ("v" or "a").
std::vector<ProbedPacket> probePackets(const fs::path& file, const std::string& kind);
// "size,hash" of every packet of the first stream of a kind, from ffmpeg's framemd5 muxer.
std::vector<std::string> frameHashes(const fs::path& file, const std::string& kind);
std::vector<uint8_t> readBytes(const fs::path& path);
void writeBytes(std::ofstream& out, const std::vector<uint8_t>& bytes);

class LogLines {
public:
    LogLines()
    {
        EngineLog::setHandler([this](const std::string& line) {
            std::lock_guard guard(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogLines() { EngineLog::setHandler(nullptr); }
    int count(const std::string& piece)
    {
        std::lock_guard guard(_mutex);
        return int(std::count_if(_lines.begin(), _lines.end(),
                                 [&](const std::string& l) { return l.find(piece) != std::string::npos; }));
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

struct LiveSegment {
    int index = 0;
    double duration = 0;
    double start = 0;
    bool discontinuous = false;
};

struct ProducerRun {
    std::shared_ptr<SegmentCache> cache;
    HLSSegmentProducer::PumpExitReason reason;
    int finishedCalls = 0;
    std::vector<int> stored;
    fs::path all;                   // init.mp4 + every seg-*.m4s
    std::vector<fs::path> segments; // init.mp4 + one seg-*.m4s each
    std::vector<ProbedPacket> sourceKeyframes;
    std::vector<int64_t> boundaries; // the whole plan, source ticks on the plan axis
    int planSegments = 0;
    int64_t restartPts = kNoTimestamp;
    std::optional<std::vector<uint8_t>> primeFrame;
    std::vector<LiveSegment> liveSegments;
    std::vector<std::pair<int, double>> sequentialReports;
    std::vector<NativeVideoFrameTime> frameTimes;
    int bridgeFlushes = 0;
    std::shared_ptr<std::vector<int>> progressiveSeen; // segments found growing while written
};

struct RunOptions {
    int startSegment = 0;
    std::optional<std::vector<uint8_t>> audioPrimeFrame{};
    bool stopBeforeStart = false;
    bool live = false;
    bool sequential = false;
    // A restart target that is not a keyframe (source ticks), with the plan claiming that its
    // boundaries are random-access points.
    std::optional<int64_t> restartAt{};
    bool bridged = false;
    bool videoOnly = false;
    bool progressive = false;
    std::shared_ptr<LiveRecordingSink> recordingSink{};
};

// One producer run over a source with a plan of one segment per `keyframesPerSegment`
// keyframes, starting at the plan's segment `startSegment`.
ProducerRun produce(const fs::path& source, const std::string& name, int keyframesPerSegment,
                    const RunOptions& options = {});

} // namespace nimbra::producertest
