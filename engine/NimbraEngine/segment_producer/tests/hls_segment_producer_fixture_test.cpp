// The producer over files made by the ffmpeg command, read back by ffprobe and ffmpeg: the
// segments start on the planned keyframes, and the packets of init.mp4 + seg-*.m4s are the
// source's packets (less the leading pictures the gate drops).
#include "bitstream/video_config_record.h"
#include "diagnostics/engine_log.h"
#include "diagnostics/packet_census.h"
#include "segment_producer/hls_segment_producer.h"

#include <orvane/testing/media_fixtures.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

namespace nimbra {
namespace {

namespace fs = std::filesystem;
using orvane::testing::runProcess;

const fs::path kWork = ORVANE_PRODUCER_TEST_WORK_DIR;

// A fixture made once per build by the ffmpeg command: `arguments` go between the common
// head ("ffmpeg -y ...") and the output file.
fs::path generated(const std::string& name, const std::vector<std::string>& arguments)
{
    const fs::path out = kWork / name;
    if (fs::exists(out))
        return out;
    fs::create_directories(kWork);
    const fs::path temp = kWork / ("tmp-" + std::to_string(::getpid()) + "-" + name);
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(temp.string());
    if (runProcess(argv).exitCode != 0)
        throw std::runtime_error("ffmpeg could not make " + name);
    fs::rename(temp, out);
    return out;
}

// `seconds` of the test pattern at 25 fps in H.264 and a tone: `audioInput` are the tone
// input's options, `codecs` the encoder arguments that follow.
std::vector<std::string> patternAndTone(const std::string& size, const std::vector<std::string>& audioInput,
                                        const std::vector<std::string>& codecs, const std::string& seconds = "8")
{
    std::vector<std::string> argv{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25"};
    argv.insert(argv.end(), audioInput.begin(), audioInput.end());
    argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", seconds, "-pix_fmt",
                             "yuv420p", "-c:v", "libx264", "-preset", "veryfast"});
    argv.insert(argv.end(), codecs.begin(), codecs.end());
    return argv;
}

// 8 s of the test pattern (25 fps, a keyframe every 24 frames, open GOPs: the B-frames before
// each later I-frame in display order follow it in decode order) and a tone.
fs::path openGopMp4()
{
    return generated("open_gop.mp4",
                     patternAndTone("320x240", {}, {"-x264-params", "keyint=24:min-keyint=24:scenecut=0:open_gop=1:bframes=3:b-adapt=0",
                                                    "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart"}));
}

// The open-GOP source remuxed into another container, with more output arguments.
fs::path remuxed(const std::string& name, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> argv{"-i", openGopMp4().string(), "-c", "copy"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return generated(name, argv);
}

// The open-GOP source rewritten as Matroska with its audio stored 1.5 s ahead of the video it
// plays with (some muxers interleave that coarsely).
fs::path audioAheadMkv()
{
    const fs::path out = kWork / "audio_interleaved_ahead.mkv";
    if (fs::exists(out))
        return out;
    const fs::path source = openGopMp4();
    const fs::path temp = kWork / ("tmp-" + std::to_string(::getpid()) + "-audio_interleaved_ahead.mkv");
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, source.string().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in, nullptr) < 0)
        throw std::runtime_error("cannot read the open-GOP fixture");
    AVFormatContext* output = nullptr;
    avformat_alloc_output_context2(&output, nullptr, "matroska", temp.string().c_str());
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar);
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
    }
    if (avio_open(&output->pb, temp.string().c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(output, nullptr) < 0)
        throw std::runtime_error("cannot write the skewed fixture");
    std::vector<std::pair<double, AVPacket*>> packets;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(in, packet) >= 0) {
        AVStream* stream = in->streams[packet->stream_index];
        const int64_t t = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        double key = double(t) * av_q2d(stream->time_base);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            key -= 1.5;
        packets.emplace_back(key, av_packet_clone(packet));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    std::stable_sort(packets.begin(), packets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, p] : packets) {
        av_packet_rescale_ts(p, in->streams[p->stream_index]->time_base, output->streams[p->stream_index]->time_base);
        av_write_frame(output, p);
        av_packet_free(&p);
    }
    av_write_trailer(output);
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&in);
    fs::rename(temp, out);
    return out;
}

struct ProbedPacket {
    double pts = 0;
    double dts = 0;
    bool key = false;
    int size = 0;
    bool hasPts = false;
};

// ffprobe -show_packets of one kind of stream ("v" or "a").
std::vector<ProbedPacket> probePackets(const fs::path& file, const std::string& kind)
{
    const auto result = runProcess({"ffprobe", "-v", "error", "-select_streams", kind, "-show_entries",
                                    "packet=pts_time,dts_time,flags,size", "-of", "csv=p=0", file.string()});
    if (result.exitCode != 0)
        throw std::runtime_error("ffprobe failed on " + file.string());
    std::vector<ProbedPacket> packets;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ','))
            fields.push_back(field);
        if (fields.size() < 4)
            continue;
        ProbedPacket p;
        p.hasPts = fields[0] != "N/A";
        p.pts = p.hasPts ? std::stod(fields[0]) : 0;
        p.dts = fields[1] != "N/A" ? std::stod(fields[1]) : p.pts;
        p.size = std::stoi(fields[2]);
        p.key = fields[3].find('K') != std::string::npos;
        packets.push_back(p);
    }
    return packets;
}

// "size,hash" of every packet of the first stream of a kind, from ffmpeg's framemd5 muxer.
std::vector<std::string> frameHashes(const fs::path& file, const std::string& kind)
{
    const auto result = runProcess({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", file.string(),
                                    "-map", "0:" + kind + ":0", "-c", "copy", "-f", "framemd5", "-"});
    if (result.exitCode != 0)
        throw std::runtime_error("framemd5 failed on " + file.string());
    std::vector<std::string> hashes;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ','))
            fields.push_back(field);
        if (fields.size() >= 6) {
            auto trim = [](std::string s) { return s.substr(s.find_first_not_of(' ')); };
            hashes.push_back(trim(fields[4]) + "," + trim(fields[5]));
        }
    }
    return hashes;
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(std::ofstream& out, const std::vector<uint8_t>& bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Two MPEG-TS files back to back, as one stream.
fs::path concatenated(const std::string& name, const fs::path& first, const fs::path& second)
{
    const fs::path out = kWork / name;
    if (!fs::exists(out)) {
        const fs::path temp = kWork / ("tmp-" + std::to_string(::getpid()) + "-" + name);
        {
            std::ofstream file(temp, std::ios::binary);
            writeBytes(file, readBytes(first));
            writeBytes(file, readBytes(second));
        }
        fs::rename(temp, out);
    }
    return out;
}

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

// One producer run over a source with a plan of one segment per `keyframesPerSegment`
// keyframes, starting at the plan's segment `startSegment`.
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

// A transcoding bridge that hands the source packets back unchanged (one behind, the last one
// at the end of the source), so the bridged path must write exactly the source's audio.
class PassThroughBridge : public AudioTranscodingBridge {
public:
    std::vector<OwnedPacket> feed(const AVPacket* packet) override
    {
        std::vector<OwnedPacket> out;
        if (_held)
            out.push_back(std::move(_held));
        _held.reset(av_packet_clone(packet));
        PacketCensus::noteAllocated();
        ++fed;
        return out;
    }
    std::vector<OwnedPacket> flushAtEOF() override
    {
        std::vector<OwnedPacket> out;
        if (_held)
            out.push_back(std::move(_held));
        ++flushes;
        return out;
    }
    void applyTimelineJump(double) override {}
    std::string statsSummary() const override { return "fed=" + std::to_string(fed); }

    int fed = 0;
    int flushes = 0;

private:
    OwnedPacket _held;
};


ProducerRun produce(const fs::path& source, const std::string& name, int keyframesPerSegment,
                    const RunOptions& options = {})
{
    const int startSegment = options.startSegment;
    ProducerRun run;
    const fs::path dir = kWork / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    SegmentCache::Config config;
    config.forwardWindow = 1000;
    config.backwardWindow = 1000;
    config.rootDirectory = dir / "cache";
    config.sessionName = name;
    run.cache = SegmentCache::create(config);

    auto demuxer = std::make_shared<Demuxer>();
    demuxer->openURL(source.string());
    const int32_t v = demuxer->videoStreamIndex();
    const int32_t a = demuxer->audioStreamIndex();
    AVStream* vs = demuxer->stream(v);
    AVStream* as = demuxer->stream(a);
    const PlanBoundaryAxis axis = planBoundaryAxisForContainer(demuxer->formatName());

    // The plan: every `keyframesPerSegment`-th keyframe on the plan axis, closed by the end.
    std::vector<std::pair<int64_t, int64_t>> keyframes; // (pts, dts) in source ticks
    for (const auto& p : probePackets(source, "v"))
        if (p.key) {
            run.sourceKeyframes.push_back(p);
            keyframes.emplace_back(std::llround(p.pts * vs->time_base.den / vs->time_base.num),
                                   std::llround(p.dts * vs->time_base.den / vs->time_base.num));
        }
    for (size_t k = 0; k < keyframes.size(); k += size_t(keyframesPerSegment))
        run.boundaries.push_back(axis == PlanBoundaryAxis::decode ? keyframes[k].second : keyframes[k].first);
    run.boundaries.push_back(std::llround(demuxer->durationSeconds() * vs->time_base.den / vs->time_base.num) + 1);
    run.planSegments = int(run.boundaries.size()) - 1;
    const int64_t anchor = run.boundaries.front();

    HLSSegmentProducer::Inputs in;
    in.demuxer = demuxer;
    in.cache = run.cache;
    in.videoStreamIndex = v;
    in.videoConfig.codecpar = vs->codecpar;
    in.videoConfig.timeBase = vs->time_base;
    const std::span<const uint8_t> extradata(vs->codecpar->extradata, size_t(vs->codecpar->extradata_size));
    if (extradata.size() > 4 && extradata[0] == 0 && extradata[1] == 0 &&
        (extradata[2] == 1 || (extradata[2] == 0 && extradata[3] == 1))) {
        // Annex B (MPEG-TS): the muxer gets the record and converts the samples.
        in.videoConfig.extradataOverride = VideoConfigRecord::recordFromAnnexB(
            extradata, vs->codecpar->codec_id, vs->codecpar->width, vs->codecpar->height);
        in.videoConfig.convertsAnnexBSamples = true;
        in.videoConfig.codecTagOverride = "avc1";
    }
    in.isLive = options.live;
    in.sequentialOrigin = options.sequential;
    HLSSegmentProducer::AudioConfig audio;
    audio.codecpar = as->codecpar;
    audio.timeBase = as->time_base;
    audio.inputTimeBase = as->time_base;
    audio.sourceTimeBase = as->time_base;
    audio.sourceStreamIndex = a;
    std::shared_ptr<PassThroughBridge> bridge;
    if (options.bridged) {
        bridge = std::make_shared<PassThroughBridge>();
        audio.bridge = bridge;
    }
    if (!options.videoOnly)
        in.audioConfig = audio;
    in.planBoundaryAxis = axis;
    in.planAnchorVideoPts = anchor;
    in.baseIndex = startSegment;
    in.segmentBoundaries.assign(run.boundaries.begin() + startSegment, run.boundaries.end());
    in.targetSegmentDurationSeconds = 2;
    in.servesSegmentsProgressively = options.progressive;
    if (options.progressive)
        run.progressiveSeen = std::make_shared<std::vector<int>>();
    if (startSegment > 0) {
        const auto& key = keyframes[size_t(startSegment * keyframesPerSegment)];
        run.restartPts = key.first;
        in.restartTargetVideoPts = key.first;
        in.boundaryClaimsRandomAccess = true;
        in.desiredFirstVideoTfdtPts = run.boundaries[size_t(startSegment)] - anchor;
        // The owner positions the demuxer at the boundary before it starts the producer.
        if (!demuxer->seek(double(key.first) * vs->time_base.num / vs->time_base.den))
            throw std::runtime_error("seek failed");
    }
    if (options.restartAt) {
        in.restartTargetVideoPts = *options.restartAt;
        in.boundaryClaimsRandomAccess = true;
        if (!demuxer->seek(double(*options.restartAt) * vs->time_base.num / vs->time_base.den))
            throw std::runtime_error("seek failed");
    }
    in.audioMoovPrimeFrame = options.audioPrimeFrame;
    auto producer = HLSSegmentProducer::make(in);
    // The owner hears of the end on the pump thread, after the finish flag is up.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> told = finished->get_future();
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto reason = std::make_shared<HLSSegmentProducer::PumpExitReason>();
    producer->onPumpFinished = [finished, calls, reason](HLSSegmentProducer::PumpExitReason r) {
        *reason = r;
        if (calls->fetch_add(1) == 0)
            finished->set_value();
    };
    producer->onSegmentStored = [&](int index, int64_t) { run.stored.push_back(index); };
    producer->onLiveSegmentFinalized = [&](int index, double duration, double start, bool discontinuous) {
        run.liveSegments.push_back({index, duration, start, discontinuous});
    };
    producer->nativeVideoFrameTimeObserverProvider = [&] {
        return [&](const NativeVideoFrameTime& time) {
            run.frameTimes.push_back(time);
            // A segment being written can be read while it grows.
            auto& seen = run.progressiveSeen;
            if (seen && (seen->empty() || seen->back() != time.segmentIndex) &&
                run.cache->waitForSegment(time.segmentIndex, true, 0).has_value())
                seen->push_back(time.segmentIndex);
        };
    };
    if (options.sequential)
        producer->onSequentialSegmentFinalized = [&](int index, double duration) {
            run.sequentialReports.emplace_back(index, duration);
        };
    producer->setRecordingSink(options.recordingSink);
    if (options.stopBeforeStart)
        producer->requestStop();
    producer->startPump();
    producer->startPump();
    if (!producer->waitForFinish(120) || told.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        throw std::runtime_error("the pump did not finish");
    run.reason = *reason;
    run.finishedCalls = calls->load();
    if (bridge)
        run.bridgeFlushes = bridge->flushes;
    run.primeFrame = producer->capturedAudioMoovPrimeFrame();
    producer.reset();

    const auto init = run.cache->initSegment(0);
    if (!init)
        return run;
    run.all = dir / "all.mp4";
    std::ofstream all(run.all, std::ios::binary);
    writeBytes(all, *init);
    for (int index : run.stored) {
        const auto file = run.cache->segmentFileURL(index);
        if (!file)
            throw std::runtime_error("segment " + std::to_string(index) + " not stored");
        const auto bytes = readBytes(*file);
        writeBytes(all, bytes);
        const fs::path one = dir / ("seg-" + std::to_string(index) + ".mp4");
        std::ofstream out(one, std::ios::binary);
        writeBytes(out, *init);
        writeBytes(out, bytes);
        run.segments.push_back(one);
    }
    return run;
}

struct SourceCase {
    const char* name;
    fs::path (*make)();
};

fs::path mp4Source() { return openGopMp4(); }
fs::path audioAheadSource() { return audioAheadMkv(); }
fs::path mkvSource() { return remuxed("open_gop.mkv"); }
// FLV keeps decode times: frame 40 repeats the previous one's.
fs::path badDtsSource()
{
    return remuxed("bad_dts.flv", {"-bsf:v", "setts=dts=if(eq(N\\,40)\\,PREV_INDTS\\,DTS)"});
}

class ProducerOverSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ProducerOverSource, SegmentsStartOnThePlannedKeyframesAndCarryTheSourcePackets)
{
    const fs::path source = GetParam().make();
    const ProducerRun run = produce(source, std::string("whole-") + GetParam().name, 2);

    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(run.finishedCalls, 1);
    std::vector<int> expected(size_t(run.planSegments));
    for (int i = 0; i < run.planSegments; ++i)
        expected[size_t(i)] = i;
    ASSERT_EQ(run.stored, expected);

    // Each segment opens on the keyframe its boundary names.
    const std::vector<std::string> sourceVideo = frameHashes(source, "v");
    const std::vector<ProbedPacket> sourcePackets = probePackets(source, "v");
    for (size_t i = 0; i < run.segments.size(); ++i) {
        const auto first = probePackets(run.segments[i], "v");
        ASSERT_FALSE(first.empty()) << i;
        EXPECT_TRUE(first.front().key) << "seg-" << i;
        const auto hashes = frameHashes(run.segments[i], "v");
        const auto& keyframe = run.sourceKeyframes[i * 2];
        const auto at = std::find_if(sourcePackets.begin(), sourcePackets.end(), [&](const ProbedPacket& p) {
            return p.key && std::abs(p.pts - keyframe.pts) < 1e-6;
        });
        ASSERT_NE(at, sourcePackets.end());
        EXPECT_EQ(hashes.front(), sourceVideo[size_t(at - sourcePackets.begin())]) << "seg-" << i;
    }

    // The whole presentation: every source video packet in decode order, and the audio from
    // the video's start on.
    EXPECT_EQ(frameHashes(run.all, "v"), sourceVideo);
    const auto outVideo = probePackets(run.all, "v");
    ASSERT_EQ(outVideo.size(), sourcePackets.size());
    const double shift = outVideo.front().pts - sourcePackets.front().pts;
    for (size_t i = 0; i < outVideo.size(); ++i) {
        EXPECT_NEAR(outVideo[i].pts - sourcePackets[i].pts, shift, 0.0011) << i;
        EXPECT_EQ(outVideo[i].key, sourcePackets[i].key) << i;
        EXPECT_EQ(outVideo[i].size, sourcePackets[i].size) << i;
    }
    // The frame-time reports: one per written picture, source and item times one shift apart.
    ASSERT_EQ(run.frameTimes.size(), outVideo.size());
    auto seconds = [](const MediaTime& t) { return double(t.value) / t.timescale; };
    std::vector<double> reportedSource;
    for (const auto& time : run.frameTimes) {
        EXPECT_NEAR(seconds(time.item) - seconds(time.source), shift, 0.0011);
        reportedSource.push_back(seconds(time.source));
    }
    std::vector<double> probedSource;
    for (const auto& p : sourcePackets)
        probedSource.push_back(p.pts);
    for (size_t i = 0; i < probedSource.size(); ++i)
        EXPECT_NEAR(reportedSource[i], probedSource[i], 0.0011) << i;
    EXPECT_EQ(std::count_if(run.frameTimes.begin(), run.frameTimes.end(), [](const auto& t) { return t.isKeyframe; }),
              std::count_if(sourcePackets.begin(), sourcePackets.end(), [](const auto& p) { return p.key; }));

    const auto sourceAudio = frameHashes(source, "a");
    const auto outAudio = frameHashes(run.all, "a");
    ASSERT_FALSE(outAudio.empty());
    ASSERT_LE(outAudio.size(), sourceAudio.size());
    EXPECT_LE(sourceAudio.size() - outAudio.size(), 2u); // at most the priming packets before the video
    EXPECT_TRUE(std::equal(outAudio.begin(), outAudio.end(), sourceAudio.end() - std::ptrdiff_t(outAudio.size())));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProducerOverSource,
                         ::testing::Values(SourceCase{"mp4", &mp4Source}, SourceCase{"mkv", &mkvSource},
                                           SourceCase{"flv_bad_dts", &badDtsSource},
                                           SourceCase{"mkv_audio_ahead", &audioAheadSource}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HLSSegmentProducerRestart, OpensOnTheBoundaryKeyframeAndDropsItsLeadingPictures)
{
    for (SourceCase sourceCase : {SourceCase{"mp4", &mp4Source}, SourceCase{"mkv", &mkvSource}}) {
        SCOPED_TRACE(sourceCase.name);
        LogLines log;
        const fs::path source = sourceCase.make();
        const ProducerRun run = produce(source, std::string("restart-") + sourceCase.name, 2, {.startSegment = 1});
        EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
        ASSERT_FALSE(run.stored.empty());
        EXPECT_EQ(run.stored.front(), 1);

        // Expected: the source's packets from the boundary keyframe on in decode order, less
        // those presenting before it (the open GOP's leading B-frames).
        const auto sourcePackets = probePackets(source, "v");
        const auto sourceHashes = frameHashes(source, "v");
        const auto& keyframe = run.sourceKeyframes[2];
        const auto start = std::find_if(sourcePackets.begin(), sourcePackets.end(), [&](const ProbedPacket& p) {
            return p.key && std::abs(p.pts - keyframe.pts) < 1e-6;
        });
        ASSERT_NE(start, sourcePackets.end());
        std::vector<std::string> expected;
        int leading = 0;
        for (auto it = start; it != sourcePackets.end(); ++it) {
            if (it->pts < keyframe.pts - 1e-6) {
                ++leading;
                continue;
            }
            expected.push_back(sourceHashes[size_t(it - sourcePackets.begin())]);
        }
        EXPECT_GT(leading, 0) << "the fixture has no leading pictures";
        EXPECT_EQ(frameHashes(run.all, "v"), expected);
        const auto out = probePackets(run.all, "v");
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(out.front().key);
        for (const auto& p : out)
            EXPECT_GE(p.pts, out.front().pts - 1e-6);
        EXPECT_EQ(log.count("drop pre-keyframe leading B-frame"), 1);
    }
}

struct CountingSink : LiveRecordingSink {
    void recordPacket(const AVPacket* packet) override
    {
        std::lock_guard guard(mutex);
        ++byStream[packet->stream_index];
    }
    std::mutex mutex;
    std::map<int, int> byStream;
};

// Two MPEG-TS runs of the source back to back, the second 60 s later on the source clock: a
// live producer rebases both streams onto one continuous output timeline, and the segment
// after the jump is marked discontinuous.
TEST(HLSSegmentProducerLive, ATimestampJumpIsRebasedOntoOneContinuousTimeline)
{
    // MP3 audio: ADTS AAC would need its AudioSpecificConfig made by the owner first.
    const fs::path first = remuxed("part1.ts", {"-t", "4", "-c:a", "libmp3lame"});
    const fs::path second = remuxed("part2.ts", {"-t", "4", "-c:a", "libmp3lame", "-output_ts_offset", "60"});
    const fs::path source = concatenated("jump.ts", first, second);
    LogLines log;
    auto sink = std::make_shared<CountingSink>();
    const ProducerRun run = produce(source, "live-jump", 2, {.live = true, .recordingSink = sink});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(log.count("video timeline rebase (live)"), 1);
    EXPECT_EQ(log.count("audio timeline rebase (live)"), 1);
    EXPECT_EQ(log.count("(video-derived)"), 1);
    // The MPEG-TS demuxer flags the video packet cut off at the seam as corrupt.
    EXPECT_EQ(log.count("live damaged packet: stream=video action=forwarded count=1 "), 1);
    // The recording sink saw every packet of both tracks as read.
    EXPECT_EQ(sink->byStream[0], int(probePackets(source, "v").size()));
    EXPECT_EQ(sink->byStream[1], int(probePackets(source, "a").size()));
    // The source's own video clock leaps at the seam: the delivery cadence notes it once.
    EXPECT_EQ(log.count("[VideoPacketProgress] event=gap route=native"), 1);

    ASSERT_GE(run.liveSegments.size(), 3u);
    int discontinuous = 0;
    for (size_t i = 0; i < run.liveSegments.size(); ++i) {
        EXPECT_EQ(run.liveSegments[i].index, int(i));
        discontinuous += run.liveSegments[i].discontinuous;
        if (i + 1 < run.liveSegments.size()) {
            EXPECT_NEAR(run.liveSegments[i].duration, run.liveSegments[i + 1].start - run.liveSegments[i].start, 1e-9);
        }
    }
    EXPECT_EQ(discontinuous, 1);

    // Both streams advance without a jump; all the source's video is there.
    const auto video = probePackets(run.all, "v");
    EXPECT_EQ(frameHashes(run.all, "v").size(), frameHashes(source, "v").size());
    double previous = -1;
    for (const auto& p : video) {
        if (previous >= 0) {
            EXPECT_LT(p.dts - previous, 0.2) << p.dts;
        }
        previous = p.dts;
    }
    const auto audio = probePackets(run.all, "a");
    ASSERT_FALSE(audio.empty());
    for (size_t i = 1; i < audio.size(); ++i)
        EXPECT_LT(std::abs(audio[i].pts - audio[i - 1].pts), 0.2) << i;
    EXPECT_NEAR(audio.back().pts, video.back().dts, 0.5);
}

fs::path liveTsPart(const std::string& name, const std::string& size, const std::string& offset)
{
    return generated(name, patternAndTone(size, {},
                                          {"-x264-params", "keyint=24:min-keyint=24:scenecut=0", "-c:a", "libmp3lame",
                                           "-output_ts_offset", offset},
                                          "4"));
}

// A live stream whose picture size changes on the same PID: the keyframe that brings the new
// SPS/PPS opens a discontinuous segment with a new initialisation-segment version, and each
// side decodes with its own init.
TEST(HLSSegmentProducerLive, ParameterSetsChangingOnTheSamePidOpenAVersionedInit)
{
    const fs::path source = concatenated("same_pid.ts", liveTsPart("same_pid_a.ts", "320x240", "0"),
                                         liveTsPart("same_pid_b.ts", "640x360", "4"));
    LogLines log;
    const ProducerRun run = produce(source, "same-pid", 2, {.live = true});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(log.count("same-PID in-band parameter-set change #1"), 1);
    EXPECT_EQ(log.count("muxer rotation (same-PID parameter-set change)"), 1);
    EXPECT_EQ(log.count("versioned init captured"), 1);

    const auto changed = std::find_if(run.liveSegments.begin(), run.liveSegments.end(),
                                      [](const LiveSegment& s) { return s.discontinuous; });
    ASSERT_NE(changed, run.liveSegments.end());
    const int version = run.cache->initSegmentVersion(changed->index);
    ASSERT_GE(version, 1);
    EXPECT_EQ(run.cache->initSegmentVersion(changed->index - 1), 0);

    auto width = [&](int index, int initVersion) {
        const fs::path file = kWork / "same-pid" / ("check-" + std::to_string(index) + ".mp4");
        std::ofstream out(file, std::ios::binary);
        writeBytes(out, *run.cache->initSegment(initVersion));
        writeBytes(out, readBytes(*run.cache->segmentFileURL(index)));
        out.close();
        const auto probe = runProcess({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                       "stream=width", "-of", "csv=p=0", file.string()});
        const auto frames = runProcess({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:v", "-f", "null", "-"});
        EXPECT_EQ(frames.exitCode, 0) << index;
        return std::stoi(probe.output);
    };
    EXPECT_EQ(width(changed->index - 1, 0), 320);
    EXPECT_EQ(width(changed->index, version), 640);
}

// An on-demand H.264 file whose second half carries other parameter sets in band than its
// avcC record: the pump stops the epoch as soon as they appear, keeping the segments before.
TEST(HLSSegmentProducerVod, InBandParameterSetsThatDifferFromTheInitEndTheEpoch)
{
    const std::vector<std::string> headers{"-x264-params", "keyint=24:min-keyint=24:scenecut=0:repeat-headers=1", "-c:a",
                                           "aac", "-b:a", "64k"};
    const fs::path small = generated("headers_a.mkv", patternAndTone("320x240", {}, headers, "4"));
    const fs::path large = generated("headers_b.mkv", patternAndTone("640x360", {}, headers, "4"));
    const fs::path list = kWork / "headers.txt";
    {
        std::ofstream out(list);
        out << "file '" << small.string() << "'\nfile '" << large.string() << "'\n";
    }
    const fs::path source = generated("headers_changed.mkv", {"-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy"});

    LogLines log;
    const ProducerRun run = produce(source, "headers-changed", 1);
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::videoConfigurationChanged);
    EXPECT_EQ(run.reason.summary.rfind("H264 active SPS/PPS differs from native init: SPS 640x360", 0), 0u)
        << run.reason.summary;
    EXPECT_EQ(log.count("; stopping stale-init VOD epoch=0"), 1);
    // The first part's keyframes open segments 0 to 4 (0 s to 3.84 s); 0 to 3 were stored, the
    // open one was discarded when the second part's first keyframe arrived.
    EXPECT_EQ(run.stored, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(log.count("partial at teardown"), 1);
}

TEST(HLSSegmentProducerBridge, BridgedAudioIsWrittenInBatchesAndFlushedAtTheEnd)
{
    const fs::path source = mp4Source();
    const ProducerRun run = produce(source, "bridged", 2, {.bridged = true});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(run.bridgeFlushes, 1);
    EXPECT_EQ(int(run.stored.size()), run.planSegments);
    EXPECT_EQ(frameHashes(run.all, "v"), frameHashes(source, "v"));
    const auto sourceAudio = frameHashes(source, "a");
    const auto outAudio = frameHashes(run.all, "a");
    ASSERT_FALSE(outAudio.empty());
    ASSERT_LE(outAudio.size(), sourceAudio.size());
    EXPECT_TRUE(std::equal(outAudio.begin(), outAudio.end(), sourceAudio.end() - std::ptrdiff_t(outAudio.size())));
}

TEST(HLSSegmentProducerVideoOnly, WithoutAnAudioTrackTheVideoIsCutAlone)
{
    const fs::path source = mkvSource();
    const ProducerRun run = produce(source, "video-only", 2, {.videoOnly = true});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(int(run.stored.size()), run.planSegments);
    EXPECT_EQ(frameHashes(run.all, "v"), frameHashes(source, "v"));
    EXPECT_TRUE(probePackets(run.all, "a").empty());
}

TEST(HLSSegmentProducerProgressive, SegmentsServedWhileGrowingEndUpAsTheWholeOnes)
{
    const fs::path source = mp4Source();
    const ProducerRun run = produce(source, "progressive", 2, {.progressive = true});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(int(run.stored.size()), run.planSegments);
    std::vector<int> growing;
    for (int i = 0; i < run.planSegments; ++i)
        growing.push_back(i);
    EXPECT_EQ(*run.progressiveSeen, growing);
    EXPECT_EQ(frameHashes(run.all, "v"), frameHashes(source, "v"));
    EXPECT_EQ(frameHashes(run.all, "a").size(), frameHashes(source, "a").size());
}

// 90 s of noise in FLAC (about 12 MB) before the first picture: the audio held for the
// video gate stops at 8 MiB, the rest before the picture is dropped, and the output starts with
// the picture. (Without B-frames: the container library guesses the decode times of this
// Matroska file's first B-frames ahead of their presentation times, and the decode-time repair
// drops such pictures.)
TEST(HLSSegmentProducerVod, AudioFarAheadOfTheFirstPictureIsHeldOnlyUpToTheCap)
{
    const fs::path source =
        generated("audio_ahead.mkv", {"-itsoffset", "90", "-f", "lavfi", "-t", "2", "-i", "testsrc2=size=160x120:rate=25",
                                      "-f", "lavfi", "-t", "92", "-i", "anoisesrc=sample_rate=48000:amplitude=0.5",
                                      "-ac", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast",
                                      "-bf", "0", "-c:a", "flac"});
    LogLines log;
    const ProducerRun run = produce(source, "audio-ahead", 2);
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(log.count("pre-gate audio buffer hit the 8388608-byte / 65536-entry cap"), 1);
    EXPECT_EQ(frameHashes(run.all, "v"), frameHashes(source, "v"));
    const auto video = probePackets(run.all, "v");
    const auto audio = probePackets(run.all, "a");
    ASSERT_FALSE(audio.empty());
    EXPECT_GE(audio.front().pts, video.front().dts - 0.05);
    EXPECT_NEAR(audio.back().pts, video.back().pts, 0.2);
}

TEST(HLSSegmentProducerSequential, SegmentsAreReportedInOrderWithTheirLengths)
{
    const ProducerRun run = produce(mp4Source(), "sequential", 2, {.sequential = true});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    ASSERT_EQ(int(run.sequentialReports.size()), run.planSegments);
    double total = 0;
    for (size_t i = 0; i < run.sequentialReports.size(); ++i) {
        EXPECT_EQ(run.sequentialReports[i].first, int(i));
        total += run.sequentialReports[i].second;
        // The first segment starts at the output's 0 (its keyframe's decode time), the next
        // ones at the decode times of their keyframes 48 frames apart.
        if (i > 0 && i + 1 < run.sequentialReports.size()) {
            EXPECT_NEAR(run.sequentialReports[i].second, 1.92, 1e-6) << i;
        }
        EXPECT_GT(run.sequentialReports[i].second, 0.3) << i;
    }
    EXPECT_NEAR(total, 8.0, 0.1);
}

// A restart whose target is not a keyframe: the first keyframe after it presents too late, so
// the gate is re-aimed below the target and the segment covers its own start.
TEST(HLSSegmentProducerRestart, ATargetWithoutKeyframeIsReaimedBelowIt)
{
    LogLines log;
    const fs::path source = mp4Source();
    AVRational tb{1, 12800};
    const double target = 2.2; // keyframes at 1.92 s and 2.88 s
    const ProducerRun run = produce(source, "reaim", 2, {.startSegment = 0, .restartAt = int64_t(target * tb.den)});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(log.count("is not a random-access point (its first sync sample presents"), 1);
    const auto out = probePackets(run.all, "v");
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.front().key);
    // The gate opened on a keyframe below the target: every picture from the target on is there.
    const auto sourcePackets = probePackets(source, "v");
    const auto fromTarget = std::count_if(sourcePackets.begin(), sourcePackets.end(),
                                          [&](const ProbedPacket& p) { return p.pts >= target; });
    EXPECT_GT(std::ptrdiff_t(out.size()), fromTarget);
}

// E-AC-3 whose first packet comes 5 s after the video starts: the muxer cannot write the audio
// sample entry before it has seen one, so the first cut is deferred; the pump finds a frame
// ahead in the source and asks to be rebuilt with it, and the rebuilt producer cuts the plan.
TEST(HLSSegmentProducerPrime, ADeferredCutFindsAnAudioFrameAheadAndTheRebuildCutsThePlan)
{
    const fs::path source =
        generated("late_eac3.mkv", patternAndTone("320x240", {"-itsoffset", "5"},
                                                  {"-x264-params", "keyint=24:min-keyint=24:scenecut=0", "-c:a", "eac3",
                                                   "-b:a", "96k"}));
    LogLines log;
    const ProducerRun first = produce(source, "prime-first", 1);
    EXPECT_EQ(first.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::needsAudioSampleEntryPrime);
    EXPECT_TRUE(first.stored.empty());
    ASSERT_TRUE(first.primeFrame);
    EXPECT_EQ(log.count("cut deferred: audio sample entry needs a parsed packet"), 1);
    EXPECT_EQ(log.count("prime scan captured a"), 1);

    const ProducerRun rebuilt = produce(source, "prime-rebuilt", 1, {.audioPrimeFrame = first.primeFrame});
    EXPECT_EQ(rebuilt.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(int(rebuilt.stored.size()), rebuilt.planSegments);
    EXPECT_EQ(frameHashes(rebuilt.all, "v"), frameHashes(source, "v"));
    EXPECT_EQ(frameHashes(rebuilt.all, "a"), frameHashes(source, "a"));
}

// Audio that stops 4 s before the video: at the end of the source the last segment (5.76 s
// to 8 s) is filled with silence from its start to the video's end, so players do not stall
// on a missing track.
TEST(HLSSegmentProducerEnd, AnAudioTrackEndingEarlyIsPaddedWithSilenceToTheVideosEnd)
{
    const fs::path source = // audio 0-4 s, video 0-8 s
        generated("short_audio.mp4", patternAndTone("320x240", {"-t", "4"},
                                                     {"-x264-params", "keyint=24:min-keyint=24:scenecut=0", "-c:a",
                                                      "aac", "-b:a", "64k"}));
    LogLines log;
    const ProducerRun run = produce(source, "short-audio", 3);
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::eof);
    EXPECT_EQ(log.count("silent aac frame(s) from"), 1);
    const auto audio = probePackets(run.all, "a");
    const auto video = probePackets(run.all, "v");
    ASSERT_FALSE(audio.empty());
    ASSERT_FALSE(video.empty());
    double videoEnd = 0;
    for (const auto& p : video)
        videoEnd = std::max(videoEnd, p.pts + 0.04);
    EXPECT_NEAR(audio.back().pts, videoEnd, 0.1);
    // Every source audio packet is still there ahead of the silence.
    const auto sourceAudio = frameHashes(source, "a");
    const auto outAudio = frameHashes(run.all, "a");
    ASSERT_GT(outAudio.size(), sourceAudio.size());
    EXPECT_TRUE(std::equal(sourceAudio.begin(), sourceAudio.end(), outAudio.begin()));
}

TEST(HLSSegmentProducerLifecycle, AStopBeforeThePumpBeginsEndsItWithoutReadingOrStoring)
{
    LogLines log;
    const ProducerRun run = produce(mp4Source(), "stopped", 2, {.stopBeforeStart = true});
    EXPECT_EQ(run.reason.kind, HLSSegmentProducer::PumpExitReason::Kind::stopRequested);
    EXPECT_EQ(run.finishedCalls, 1);
    EXPECT_TRUE(run.stored.empty());
    EXPECT_EQ(log.count("pump finished: reason=stopRequested packetsRead=0 packetsWritten=0"), 1);
    EXPECT_EQ(HLSSegmentProducer::PumpExitReason::readError(-5).text(), "readError(-5)");
    EXPECT_EQ(HLSSegmentProducer::PumpExitReason::of(HLSSegmentProducer::PumpExitReason::Kind::segmentStall).text(),
              "segmentStall");
}

} // namespace
} // namespace nimbra
