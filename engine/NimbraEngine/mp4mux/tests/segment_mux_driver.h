#pragma once

// Test driver: demuxes a media file with the engine's demuxer and cuts it into fMP4 segments
// with MP4SegmentMuxer, one segment per planned boundary at the first keyframe reaching it,
// the way the segment producer feeds the muxer.
#include "bitstream/codec_route.h"
#include "bitstream/codec_strings.h"
#include "bitstream/video_config_record.h"
#include "bitstream/vod_segment_cutter.h"
#include "demux/demuxer.h"
#include "mp4mux/mp4_segment_muxer.h"

#include <orvane/testing/media_fixtures.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nimbra::muxtest {

struct MuxRun {
    std::filesystem::path dir;
    std::vector<uint8_t> init;
    int initCallbacks = 0;
    std::vector<std::filesystem::path> segments;
    CodecRoute route;
    std::optional<std::string> audioCodecs;
    std::filesystem::path concatenated; // init followed by every segment
};

struct MuxOptions {
    double segmentSeconds = 1.0;
    double fragmentSeconds = 0.5;
    std::optional<std::string> tagOverride;
    std::vector<CodedSideData> extraSideData;
    // Annex B sources: write the record made from the Annex B extradata and convert samples.
    bool convertAnnexB = false;
    bool videoOnly = false;
    std::optional<StereoVideoSignal> stereo;
};

inline std::vector<uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline MuxRun muxFile(const std::filesystem::path& source, const std::filesystem::path& dir,
                      const MuxOptions& options = {})
{
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    fs::create_directories(dir);
    MuxRun run;
    run.dir = dir;
    Demuxer demuxer;
    demuxer.openURL(source.string());
    const int32_t v = demuxer.videoStreamIndex();
    const int32_t a = demuxer.audioStreamIndex();
    AVStream* vs = demuxer.stream(v);
    if (!vs)
        throw std::runtime_error("no video stream in " + source.string());
    AVStream* as = a >= 0 && !options.videoOnly ? demuxer.stream(a) : nullptr;

    std::vector<CodedSideData> sideData = codedSideDataOf(vs);
    sideData.insert(sideData.end(), options.extraSideData.begin(), options.extraSideData.end());
    run.route = codecRoute(*vs->codecpar, sideData, {});
    MP4SegmentMuxer::VideoConfig video;
    video.codecpar = vs->codecpar;
    video.timeBase = vs->time_base;
    video.codecTagOverride = options.tagOverride ? options.tagOverride : run.route.codecTagOverride;
    video.doviConfig = run.route.doviConfig;
    video.codedSideData = sideData;
    video.stereo = options.stereo;
    if (options.convertAnnexB) {
        const std::span<const uint8_t> extradata(vs->codecpar->extradata, size_t(vs->codecpar->extradata_size));
        video.extradataOverride = VideoConfigRecord::recordFromAnnexB(extradata, vs->codecpar->codec_id,
                                                                      vs->codecpar->width, vs->codecpar->height);
        if (!video.extradataOverride)
            throw std::runtime_error("no configuration record from the Annex B extradata");
        video.convertsAnnexBSamples = true;
    }
    std::optional<MP4SegmentMuxer::AudioConfig> audio;
    if (as) {
        audio = MP4SegmentMuxer::AudioConfig{as->codecpar, as->time_base, std::nullopt, std::nullopt};
        run.audioCodecs = audioCodecString(*as->codecpar);
    }
    MP4SegmentMuxer muxer(0, dir, video, audio, std::nullopt, nullptr, options.fragmentSeconds, 0,
                          [&](std::vector<uint8_t> init) {
                              run.init = std::move(init);
                              ++run.initCallbacks;
                          });

    // Planned boundaries every segmentSeconds, in the video time base, over a long enough plan.
    std::vector<int64_t> boundaries;
    const int64_t step = av_rescale_q(int64_t(options.segmentSeconds * 1000), {1, 1000}, vs->time_base);
    for (int k = 0; k <= 600; ++k)
        boundaries.push_back(step * k);
    VODSegmentCutter cutter(boundaries, 0, {});

    // The producer's timestamp origin: the earliest decode time of either stream, so that no
    // written timestamp is negative (the muxer writes them as they come).
    std::vector<OwnedPacket> packets;
    while (OwnedPacket packet = demuxer.nextPacket())
        if (packet->stream_index == v || (as && packet->stream_index == a))
            packets.push_back(std::move(packet));
    double originSeconds = 0;
    bool haveOrigin = false;
    for (const auto& packet : packets) {
        const AVRational tb = packet->stream_index == v ? vs->time_base : as->time_base;
        const int64_t t = packet->dts != kNoTimestamp ? packet->dts : packet->pts;
        if (t == kNoTimestamp)
            continue;
        const double seconds = double(t) * tb.num / tb.den;
        if (!haveOrigin || seconds < originSeconds)
            originSeconds = seconds;
        haveOrigin = true;
    }
    auto shift = [&](AVPacket* packet, AVRational tb) {
        const int64_t ticks = int64_t(std::llround(originSeconds * tb.den / tb.num));
        if (packet->pts != kNoTimestamp)
            packet->pts -= ticks;
        if (packet->dts != kNoTimestamp)
            packet->dts -= ticks;
    };

    auto keep = [&](const MP4SegmentMuxer::CutOutcome& outcome, int index) {
        if (outcome.kind != MP4SegmentMuxer::CutOutcome::Kind::completed)
            throw std::runtime_error("cut failed");
        const fs::path target = dir / ("seg-" + std::string(index < 10 ? "00" : index < 100 ? "0" : "") +
                                       std::to_string(index) + ".m4s");
        fs::rename(outcome.path, target);
        run.segments.push_back(target);
    };

    for (OwnedPacket& packet : packets) {
        if (packet->stream_index == v) {
            shift(packet.get(), vs->time_base);
            const int before = cutter.current;
            const int after = cutter.advance(packet->dts, packet->flags & AV_PKT_FLAG_KEY);
            if (after != before)
                keep(muxer.cutSegment(after), before);
            packet->stream_index = 0;
            av_packet_rescale_ts(packet.get(), vs->time_base, muxer.muxerVideoTimeBase());
        } else {
            shift(packet.get(), as->time_base);
            packet->stream_index = 1;
            av_packet_rescale_ts(packet.get(), as->time_base, muxer.muxerAudioTimeBase());
        }
        const auto written = muxer.writeVideoPacket(packet.get());
        if (written.result < 0)
            throw std::runtime_error("write failed " + std::to_string(written.result));
    }
    const int last = cutter.current;
    if (auto finished = muxer.finish())
        keep(MP4SegmentMuxer::CutOutcome::completed(finished->path, finished->bytesWritten), last);

    run.concatenated = dir / "all.mp4";
    std::ofstream out(run.concatenated, std::ios::binary);
    out.write(reinterpret_cast<const char*>(run.init.data()), std::streamsize(run.init.size()));
    for (const auto& segment : run.segments) {
        const auto bytes = readAll(segment);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return run;
}

// Sources the shared fixtures lack, made here once with the ffmpeg command: 3 s of the test
// pattern and a tone, with the given codec arguments.
inline std::filesystem::path encodedFixture(const std::filesystem::path& dir, const std::string& name,
                                            const std::vector<std::string>& codecArguments)
{
    namespace fs = std::filesystem;
    const fs::path out = dir / name;
    if (fs::exists(out))
        return out;
    fs::create_directories(dir);
    const fs::path temp = dir / (std::to_string(::getpid()) + "." + name);
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                                     "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=48000", "-t", "3"};
    argv.insert(argv.end(), codecArguments.begin(), codecArguments.end());
    argv.push_back(temp.string());
    if (orvane::testing::runProcess(argv).exitCode != 0)
        throw std::runtime_error("ffmpeg could not make " + name);
    fs::rename(temp, out);
    return out;
}

// H.264 with FLAC in Matroska.
inline std::filesystem::path flacFixture(const std::filesystem::path& dir)
{
    return encodedFixture(dir, "h264_flac.mkv",
                          {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a",
                           "flac", "-ac", "2", "-f", "matroska"});
}

// HEVC Main 10 with a 1 s GOP and AAC, in MP4.
inline std::filesystem::path hevcMain10Fixture(const std::filesystem::path& dir)
{
    return encodedFixture(dir, "hevc_main10_aac.mp4",
                          {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-x265-params",
                           "log-level=error:keyint=25:min-keyint=25:scenecut=0", "-tag:v", "hvc1", "-c:a", "aac",
                           "-b:a", "96k", "-f", "mp4"});
}

} // namespace nimbra::muxtest
