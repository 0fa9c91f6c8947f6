// The producer over on-demand files made by the ffmpeg command, read back by ffprobe and
// framemd5: the segments start on the planned keyframes, and the packets of init.mp4 +
// seg-*.m4s are the source's packets (less the leading pictures the gate drops).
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
