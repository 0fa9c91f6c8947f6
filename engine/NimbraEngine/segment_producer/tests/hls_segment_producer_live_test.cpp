// The producer over live MPEG-TS streams made by the ffmpeg command: timeline rebases,
// discontinuities and re-initialisations, read back by ffprobe.
#include "producer_fixture_support.h"

#include <orvane/testing/media_fixtures.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <map>

namespace nimbra {
namespace {

using namespace producertest;
using orvane::testing::runProcess;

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

} // namespace
} // namespace nimbra
