// Reading, repair-session choice, timestamp rules, HLG detection and seeking, on files made
// with the ffmpeg command.
#include "demux/custom_io_reader_bridge.h"
#include "demux/data_io_reader.h"
#include "demux/file_io_reader.h"
#include "demux_test_support.h"
#include "diagnostics/engine_log.h"
#include "platform/cancellation.h"
#include "platform/serial_queue.h"

#include <gtest/gtest.h>
#include <nimbra/testing/engine_log_capture.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <tuple>

extern "C" {
#include <libavformat/avformat.h>
}

namespace nimbra {
namespace {

using namespace nimbra::testsupport;
using nimbra::testing::EngineLogCapture;
using orvane::testing::mediaFixture;
using orvane::testing::runProcess;
namespace fixtures = orvane::testing::fixtures;

class LogLines {
public:
    LogLines()
    {
        EngineLog::setSystemLogWriter([this](EngineLog::Category, EngineLog::Level, const std::string& line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogLines() { EngineLog::setSystemLogWriter({}); }
    std::vector<std::string> containing(const std::string& needle)
    {
        std::lock_guard lock(_mutex);
        std::vector<std::string> out;
        for (const auto& line : _lines) {
            if (line.find(needle) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// A private folder for files this test makes with ffmpeg, removed when the process ends.
const std::filesystem::path& workFolder()
{
    struct Folder {
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "orvane-demux-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("no temporary folder");
            path = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

std::filesystem::path makeMedia(const std::string& name, std::vector<std::string> encode)
{
    const auto path = workFolder() / name;
    if (!std::filesystem::exists(path)) {
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=10"};
        argv.insert(argv.end(), encode.begin(), encode.end());
        argv.push_back(path.string());
        if (runProcess(argv).exitCode != 0)
            throw std::runtime_error("ffmpeg could not make " + name);
    }
    return path;
}

TEST(DemuxerBehaviourTest, FourCCCarriedReorderingStreamsLoseTheirGeneratedPts)
{
    LogLines log;
    const auto avi = makeMedia("bframes.avi", {"-t", "2", "-c:v", "mpeg4", "-bf", "2", "-q:v", "5"});
    Demuxer demuxer;
    demuxer.openURL(avi.string());
    EXPECT_EQ(demuxer.generatedPTSStreams(), std::set<int32_t>{0});
    const auto lines = log.containing("[Demuxer] NE#407 stream=0 in avi is FourCC-carried (tag=FMP4 videoDelay=1)");
    EXPECT_EQ(lines.size(), 1u);
    std::size_t packets = 0;
    while (OwnedPacket packet = demuxer.nextPacket()) {
        EXPECT_EQ(packet->pts, AV_NOPTS_VALUE);
        ++packets;
    }
    EXPECT_EQ(packets, 20u);

    const auto mkv = makeMedia("bframes.mkv", {"-t", "2", "-c:v", "mpeg4", "-bf", "2", "-q:v", "5"});
    Demuxer matroska;
    matroska.openURL(mkv.string());
    EXPECT_TRUE(matroska.generatedPTSStreams().empty()) << "Matroska's own codec id, no FourCC: timestamps kept";

    const auto h264 = makeMedia("bframes_h264.avi", {"-t", "2", "-c:v", "libx264", "-bf", "2", "-pix_fmt", "yuv420p"});
    Demuxer avc;
    avc.openURL(h264.string());
    EXPECT_TRUE(avc.generatedPTSStreams().empty()) << "H.264 keeps its timestamps";
}

TEST(DemuxerBehaviourTest, AlternativeTransferSeiMakesAStreamHlgAndItsPacketsStayForPlayback)
{
    const std::vector<std::string> hevc = {"-t", "1", "-pix_fmt", "yuv420p10le", "-c:v", "libx265", "-tag:v", "hvc1"};
    auto encode = [&](int atc) {
        auto args = hevc;
        args.insert(args.end(), {"-x265-params", "atc-sei=" + std::to_string(atc)
                                                     + ":colorprim=bt2020:transfer=bt2020-10:colormatrix=bt2020nc:log-level=error"});
        return makeMedia("atc" + std::to_string(atc) + ".mp4", args);
    };
    for (int atc : {18, 16}) {
        LogLines log;
        const auto path = encode(atc);
        Demuxer demuxer;
        demuxer.openURL(path.string());
        AVStream* stream = demuxer.stream(demuxer.videoStreamIndex());
        ASSERT_NE(stream, nullptr);
        if (atc == 18) {
            EXPECT_EQ(stream->codecpar->color_trc, AVCOL_TRC_ARIB_STD_B67);
            EXPECT_EQ(log.containing("[Demuxer] NE#839 stream=0: alternative transfer SEI names HLG over a declared "
                                     "trc=bt2020-10; the stream is HLG (videoPackets=1)")
                          .size(),
                      1u);
        } else {
            EXPECT_EQ(stream->codecpar->color_trc, AVCOL_TRC_BT2020_10) << "another value changes nothing";
        }
        const auto probe = ffprobeWithPackets(path.string());
        EXPECT_EQ(readAll(demuxer), packetsOf(probe)) << "the packets read for the detection come first in playback";
    }
}

TEST(DemuxerBehaviourTest, TimestampSanitizerClearsImplausibleValuesAndSaysSoOnce)
{
    LogLines log;
    Demuxer demuxer;
    demuxer.openURL(mediaFixture(fixtures::kH264AacFaststart).string());
    OwnedPacket packet(av_packet_alloc());
    packet->stream_index = 0;
    packet->pts = int64_t(1) << 62;
    packet->dts = 5;
    packet->duration = -1;
    demuxer.sanitizeTimestamps(packet.get());
    EXPECT_EQ(packet->pts, AV_NOPTS_VALUE);
    EXPECT_EQ(packet->dts, 5);
    EXPECT_EQ(packet->duration, 0);
    packet->pts = int64_t(1) << 62;
    demuxer.sanitizeTimestamps(packet.get());
    const auto lines = log.containing("carries an out-of-range timestamp");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[Demuxer] stream 0 carries an out-of-range timestamp (pts=4611686018427387904 dts=5 "
                        "duration=-1), treated as unset");
}

TEST(DemuxerBehaviourTest, FramingSurveyPeeksAndKeepGoingRefusesWithoutLosingThem)
{
    struct Case {
        const char* fixture;
        bool lengthPrefixed;
    };
    for (const Case& c : {Case{fixtures::kH264AacFaststart, true}, Case{fixtures::kH264AacTs, false}}) {
        Demuxer fresh;
        fresh.openURL(mediaFixture(c.fixture).string());
        const PacketView first = viewOf(*fresh.nextPacket());

        Demuxer demuxer;
        demuxer.openURL(mediaFixture(c.fixture).string());
        int sampled = 0, lengthPrefixed = 0, startCodes = 0;
        demuxer.surveyPacketFraming(12, demuxer.videoStreamIndex(), sampled, lengthPrefixed, startCodes, 5);
        EXPECT_GT(sampled, 0) << c.fixture;
        EXPECT_EQ(lengthPrefixed == sampled, c.lengthPrefixed) << c.fixture;
        EXPECT_EQ(startCodes == sampled, !c.lengthPrefixed) << c.fixture;
        EXPECT_THROW(demuxer.nextPacket([] { return false; }), CancellationError);
        EXPECT_EQ(viewOf(*demuxer.nextPacket([] { return true; })), first) << "the peeked packets are still first";
    }
}

TEST(DemuxerBehaviourTest, RepairSessionIsChosenOnceAndNeverForExtraction)
{
    std::atomic<int> asked{0};
    setTimestampRepairSessionFactory([&](const std::optional<std::string>& format, AVStream*, int index,
                                         std::optional<int64_t>) -> std::shared_ptr<H264TimestampRepairSession> {
        ++asked;
        EXPECT_EQ(index, 0);
        EXPECT_EQ(format, "mov,mp4,m4a,3gp,3g2,mj2");
        return nullptr;
    });
    for (const DemuxerOpenProfile* profile : {&DemuxerOpenProfile::stillExtraction(), &DemuxerOpenProfile::iframeExtraction()}) {
        Demuxer demuxer;
        demuxer.openURL(mediaFixture(fixtures::kH264AacFaststart).string(), {}, *profile);
        demuxer.nextPacket();
        demuxer.seek(1.0);
    }
    EXPECT_EQ(asked, 0);
    Demuxer playback;
    playback.openURL(mediaFixture(fixtures::kH264AacFaststart).string());
    playback.nextPacket();
    playback.seek(1.0);
    playback.nextPacket();
    EXPECT_EQ(asked, 1);
    setTimestampRepairSessionFactory({});
}

TEST(DemuxerBehaviourTest, SeeksLandOnKeyframesAndTheIndexMatchesFFprobe)
{
    const auto path = mediaFixture(fixtures::kH264AacFaststart);
    Demuxer demuxer;
    demuxer.openURL(path.string());
    const int video = demuxer.videoStreamIndex();
    const AVRational base = demuxer.stream(video)->time_base;

    std::vector<int64_t> keyframes;
    for (const auto& p : packetsOf(ffprobeWithPackets(path.string()))) {
        if (p.streamIndex == video && p.key)
            keyframes.push_back(*p.dts);
    }
    std::vector<int64_t> indexed;
    for (const auto& [timestamp, position] : demuxer.keyframeIndex(video))
        indexed.push_back(timestamp);
    EXPECT_EQ(indexed, keyframes);

    ASSERT_TRUE(demuxer.seek(2.5));
    OwnedPacket packet;
    do {
        packet = demuxer.nextPacket();
    } while (packet && packet->stream_index != video);
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
    EXPECT_LE(static_cast<double>(packet->pts) * base.num / base.den, 2.5);

    ASSERT_TRUE(demuxer.seekStream(video, 1.0, 5.0));
    const auto landing = demuxer.landingTime();
    ASSERT_TRUE(landing);
    EXPECT_LE(*landing, 1.0 + 1e-9);
    ASSERT_TRUE(demuxer.seekForward(video, keyframes.back()));
    packet = demuxer.nextPacket();
    ASSERT_TRUE(packet);
    EXPECT_FALSE(demuxer.seekToByte(0)) << "MP4 cannot be sought by byte";

    Demuxer transport;
    transport.openURL(mediaFixture(fixtures::kH264AacTs).string());
    const auto first = viewOf(*transport.nextPacket());
    while (transport.nextPacket()) {
    }
    EXPECT_TRUE(transport.seekToByte(0));
    EXPECT_EQ(viewOf(*transport.nextPacket()), first) << "a byte seek to 0 starts the source over";
}

// A reader that cannot seek: sequential sources such as live streams.
class ForwardOnlyReader : public IOReader {
public:
    explicit ForwardOnlyReader(std::shared_ptr<IOReader> inner) : _inner(std::move(inner)) {}
    int32_t read(uint8_t* d, int32_t s) override { return _inner->read(d, s); }
    int64_t seek(int64_t, int32_t) override { return -1; }

private:
    std::shared_ptr<IOReader> _inner;
};

TEST(DemuxerBehaviourTest, ANonSeekableSourceRefusesMovesAndArmsNoDeadline)
{
    Demuxer demuxer;
    demuxer.openReader(std::make_shared<ForwardOnlyReader>(FileIOReader::open(mediaFixture(fixtures::kH264AacTs).string())),
                       std::string("mpegts"));
    EXPECT_FALSE(demuxer.providerIsSeekable());
    EXPECT_FALSE(demuxer.seek(1.0));
    EXPECT_FALSE(demuxer.seekStream(-1, 1.0, 0));
    EXPECT_FALSE(demuxer.seekToByte(100));
    EXPECT_TRUE(demuxer.nextPacket()) << "no deadline was armed: reading goes on";
}

// The bounded seek runs on the queue it is given: superseded before it moves, landed on a
// seekable source, stalled on one that cannot move.
TEST(DemuxerBehaviourTest, BoundedSeekOutcomes)
{
    auto queue = SerialQueue::create("seek-test");
    auto outcomeOf = [&](Demuxer& demuxer, std::function<bool()> superseded) {
        std::promise<Demuxer::RepositionOutcome> outcome;
        demuxer.seekBounded(1.0, -1, 5.0, queue, std::move(superseded),
                            [&](Demuxer::RepositionOutcome o) { outcome.set_value(o); });
        return outcome.get_future().get();
    };
    Demuxer seekable;
    seekable.openURL(mediaFixture(fixtures::kH264AacFaststart).string());
    EXPECT_EQ(outcomeOf(seekable, [] { return true; }), Demuxer::RepositionOutcome::superseded);
    const auto first = seekable.nextPacket();
    ASSERT_TRUE(first);
    EXPECT_LT(first->pts * av_q2d(seekable.stream(first->stream_index)->time_base), 0.5) << "a superseded seek moves nothing";
    EXPECT_EQ(outcomeOf(seekable, [] { return false; }), Demuxer::RepositionOutcome::landed);
    EXPECT_EQ(outcomeOf(seekable, nullptr), Demuxer::RepositionOutcome::landed);

    Demuxer forwardOnly;
    forwardOnly.openReader(std::make_shared<ForwardOnlyReader>(FileIOReader::open(mediaFixture(fixtures::kH264AacTs).string())),
                           std::string("mpegts"));
    EXPECT_EQ(outcomeOf(forwardOnly, nullptr), Demuxer::RepositionOutcome::stalled);
}

// The byte-estimate seek: a landing short of the target within the acceptance window is kept;
// one past the target (a duration that was wrong) is corrected by the landing's proportion; with
// the deadline fired before any landing, the estimate is accepted unverified.
TEST(DemuxerBehaviourTest, ByteEstimateSeekLandsCorrectsAndAcceptsUnverified)
{
    const auto folder = std::filesystem::temp_directory_path() / ("byte-estimate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "forty.ts").string();
    ASSERT_EQ(runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "40",
                          "-c:v", "libx264", "-preset", "ultrafast", "-x264-params", "keyint=25:nal-hrd=cbr",
                          "-b:v", "400k", "-minrate", "400k", "-maxrate", "400k", "-bufsize", "400k", path})
                  .exitCode,
              0);
    EngineLogCapture log;
    auto open = [&](Demuxer& demuxer) { demuxer.openReader(FileIOReader::open(path), std::string("mpegts")); };

    Demuxer rightDuration;
    open(rightDuration);
    EXPECT_TRUE(rightDuration.seekByByteEstimate(30, 40, 10));
    EXPECT_EQ(log.matching("0 correction(s)").size(), 1u) << ::testing::PrintToString(log.matching("byte-estimate"));
    EXPECT_TRUE(log.contains("byte-estimate landed"));

    Demuxer halvedDuration; // the estimate lands near 36 s, past the 30 s target
    open(halvedDuration);
    EXPECT_TRUE(halvedDuration.seekByByteEstimate(30, 20, 10));
    EXPECT_EQ(log.matching("1 correction(s)").size(), 1u) << ::testing::PrintToString(log.matching("byte-estimate"));
    const auto landed = halvedDuration.nextPacket();
    ASSERT_TRUE(landed);
    const double at = landed->pts * av_q2d(halvedDuration.stream(landed->stream_index)->time_base);
    EXPECT_LT(at, 30) << "the corrected estimate lies before the target";
    EXPECT_GT(at, 12) << "and not back at the start";

    Demuxer noTime;
    open(noTime);
    EXPECT_TRUE(noTime.seekByByteEstimate(30, 40, 0));
    EXPECT_TRUE(log.contains("byte-estimate accepted unverified for target 30.00s")) << ::testing::PrintToString(log.matching("byte-estimate"));
    EXPECT_TRUE(log.contains("after 0 correction(s)"));

    Demuxer refused;
    open(refused);
    EXPECT_FALSE(refused.seekByByteEstimate(-1, 40, 10)) << "a negative target";
    EXPECT_FALSE(refused.seekByByteEstimate(30, 0, 10)) << "no duration";
    std::filesystem::remove_all(folder);
}

TEST(DemuxerBehaviourTest, ByteCeilingStopsFFmpegsOwnReads)
{
    Demuxer demuxer;
    demuxer.openURL(mediaFixture(fixtures::kH264AacTs).string());
    demuxer.setReadByteBudget(20000);
    std::size_t packets = 0;
    try {
        while (demuxer.nextPacket())
            ++packets;
    } catch (const DemuxerError& error) {
        EXPECT_EQ(error.errorCase(), DemuxerError::Case::readFailed);
    }
    EXPECT_TRUE(demuxer.readByteBudgetExhausted());
    demuxer.clearReadByteBudget();
    EXPECT_TRUE(demuxer.readByteBudgetExhausted());
    EXPECT_LT(packets, 100u);
}

TEST(DemuxerBehaviourTest, SkippingStreamInformationStillBuildsTheTables)
{
    LogLines log;
    DemuxerOpenProfile profile = DemuxerOpenProfile::playback();
    profile.skipStreamInfo = true;
    Demuxer demuxer;
    std::vector<DemuxerOpenStage> stages;
    demuxer.onOpenProgress = [&](DemuxerOpenStage stage) { stages.push_back(stage); };
    demuxer.openReader(FileIOReader::open(mediaFixture(fixtures::kTwoAudioSubsMkv).string()), std::nullopt, profile);
    EXPECT_EQ(stages, (std::vector<DemuxerOpenStage>{DemuxerOpenStage::sourceOpened, DemuxerOpenStage::containerOpened,
                                                     DemuxerOpenStage::streamsProbed}));
    EXPECT_EQ(demuxer.audioTracks().size(), 2u);
    EXPECT_TRUE(log.containing("open timings").empty());
}

} // namespace
} // namespace nimbra

namespace nimbra {
namespace {

TEST(DemuxerBehaviourTest, ProbeLimitsStopReadsBeforeTheyHappen)
{
    Demuxer demuxer;
    demuxer.openURL(orvane::testing::mediaFixture(orvane::testing::fixtures::kH264AacTs).string());
    ProbeLimits limits;
    limits.maxPackets = 3;
    limits.maxPacketBytes = 1 << 20;
    limits.timeBudget = 60;
    auto control = ProbeControl::create(limits, nullptr, false);
    demuxer.setProbeControl(control);
    // The open's own probe reads were queued before the control was set; count from here.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(demuxer.readPacket()) << i;
    try {
        demuxer.readPacket();
        FAIL() << "the fourth read passes the packet limit";
    } catch (const ProbeError& error) {
        EXPECT_EQ(error.code(), ProbeError::Code::packetLimit);
    }
}

TEST(DemuxerBehaviourTest, TrackQuestionsAreAnsweredFromTheSnapshotWhileAReadHoldsTheLock)
{
    Demuxer demuxer;
    demuxer.openURL(orvane::testing::mediaFixture(orvane::testing::fixtures::kTwoAudioSubsMkv).string());
    const auto tracks = demuxer.audioTracks();
    std::mutex gate;
    std::unique_lock hold(gate);
    std::atomic<bool> locked{false};
    std::thread reader([&] {
        std::lock_guard access(demuxer.accessLock());
        locked = true;
        std::lock_guard wait(gate); // held until the main thread lets go
    });
    while (!locked)
        std::this_thread::yield();
    // The lock stays held until the answers are in: answers that waited for it would never come.
    auto answers = std::async(std::launch::async, [&] {
        return std::make_tuple(demuxer.audioTracks(), demuxer.subtitleTracks().size(), demuxer.videoStreamIndex());
    });
    const bool answered = answers.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    hold.unlock();
    reader.join();
    ASSERT_TRUE(answered) << "the track questions waited for the busy lock";
    const auto [audio, subtitles, video] = answers.get();
    EXPECT_EQ(audio, tracks);
    EXPECT_EQ(subtitles, 2u);
    EXPECT_EQ(video, 0);
}

} // namespace
} // namespace nimbra
