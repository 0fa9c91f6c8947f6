#include "producer_fixture_support.h"

#include "bitstream/video_config_record.h"
#include "diagnostics/packet_census.h"

#include <orvane/testing/media_fixtures.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace nimbra::producertest {

using orvane::testing::runProcess;

namespace {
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
} // namespace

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
                                        const std::vector<std::string>& codecs, const std::string& seconds)
{
    std::vector<std::string> argv{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25"};
    argv.insert(argv.end(), audioInput.begin(), audioInput.end());
    argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", seconds, "-pix_fmt",
                             "yuv420p", "-c:v", "libx264", "-preset", "veryfast"});
    argv.insert(argv.end(), codecs.begin(), codecs.end());
    return argv;
}

fs::path openGopMp4()
{
    return generated("open_gop.mp4",
                     patternAndTone("320x240", {}, {"-x264-params", "keyint=24:min-keyint=24:scenecut=0:open_gop=1:bframes=3:b-adapt=0",
                                                    "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart"}));
}

fs::path remuxed(const std::string& name, const std::vector<std::string>& extra)
{
    std::vector<std::string> argv{"-i", openGopMp4().string(), "-c", "copy"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return generated(name, argv);
}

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

ProducerRun produce(const fs::path& source, const std::string& name, int keyframesPerSegment,
                    const RunOptions& options)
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

} // namespace nimbra::producertest
