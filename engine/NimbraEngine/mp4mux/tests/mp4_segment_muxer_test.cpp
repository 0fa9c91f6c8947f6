// The segment muxer's own rules: cuts, the deferred and primed moov of E-AC-3, the NAL chain
// check, audio delay and timestamp repair, the Dolby Vision sample entry, the probe and the
// set-up helpers. Outputs are read back with ffprobe.
#include "segment_mux_driver.h"

#include "diagnostics/packet_census.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nimbra {
namespace {

namespace fs = std::filesystem;
using namespace nimbra::muxtest;
using orvane::testing::mediaFixture;
using orvane::testing::runProcess;
namespace fixtures = orvane::testing::fixtures;
using Kind = MP4SegmentMuxer::CutOutcome::Kind;

fs::path freshDir(const std::string& name)
{
    const fs::path dir = fs::path(ORVANE_MUX_TEST_WORK_DIR) / (name + "." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// An opened source and its first packets, for driving a muxer by hand.
struct Source {
    Demuxer demuxer;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    std::vector<OwnedPacket> videoPackets;
    std::vector<OwnedPacket> audioPackets;

    explicit Source(const fs::path& path, size_t count = 60)
    {
        demuxer.openURL(path.string());
        video = demuxer.stream(demuxer.videoStreamIndex());
        const int32_t a = demuxer.audioStreamIndex();
        audio = a >= 0 ? demuxer.stream(a) : nullptr;
        while (OwnedPacket p = demuxer.nextPacket()) {
            if (p->stream_index == video->index && videoPackets.size() < count)
                videoPackets.push_back(std::move(p));
            else if (audio && p->stream_index == audio->index && audioPackets.size() < count)
                audioPackets.push_back(std::move(p));
            if (videoPackets.size() >= count && (!audio || audioPackets.size() >= count))
                break;
        }
    }

    MP4SegmentMuxer::VideoConfig videoConfig() const
    {
        MP4SegmentMuxer::VideoConfig config;
        config.codecpar = video->codecpar;
        config.timeBase = video->time_base;
        return config;
    }
    MP4SegmentMuxer::AudioConfig audioConfig() const { return {audio->codecpar, audio->time_base, {}, {}}; }

    // A copy of a packet, retargeted to an output stream and the muxer's time base.
    static OwnedPacket copy(const OwnedPacket& packet, int outputIndex, AVRational from, AVRational to)
    {
        OwnedPacket out(PacketCensus::allocatePacket());
        av_packet_ref(out.get(), packet.get());
        out->stream_index = outputIndex;
        av_packet_rescale_ts(out.get(), from, to);
        return out;
    }
};

nlohmann::json probe(const fs::path& file)
{
    auto r = runProcess({"ffprobe", "-v", "error", "-show_packets", "-show_streams", "-of", "json", file.string()});
    EXPECT_EQ(r.exitCode, 0) << file;
    return r.exitCode == 0 ? nlohmann::json::parse(r.output) : nlohmann::json::object();
}

fs::path writeConcatenation(const fs::path& dir, const std::vector<uint8_t>& init, const std::vector<fs::path>& parts)
{
    const fs::path out = dir / "all.mp4";
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(init.data()), std::streamsize(init.size()));
    for (const auto& part : parts) {
        const auto bytes = readAll(part);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return out;
}

size_t stagingFiles(const fs::path& dir)
{
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        count += entry.path().filename().string().rfind("staging-", 0) == 0;
    return count;
}

TEST(MP4SegmentMuxer, CutWithoutBytesFailsDeletesTheFileAndLaterCutsFail)
{
    Source source(mediaFixture(fixtures::kH264AacFaststart), 1);
    const fs::path dir = freshDir("empty-cut");
    MP4SegmentMuxer muxer(3, dir, source.videoConfig(), std::nullopt, std::nullopt, nullptr, 8, 0, nullptr);
    EXPECT_EQ(muxer.currentSegmentIndex(), 3);
    const std::string name = muxer.currentStagingPath().filename().string();
    EXPECT_EQ(name.rfind("staging-3-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("staging-3-12345678.tmp").size()) << name;
    EXPECT_EQ(muxer.cutSegment(4).kind, Kind::failed);
    EXPECT_EQ(stagingFiles(dir), 0u);
    EXPECT_EQ(muxer.cutSegment(5).kind, Kind::failed);
    EXPECT_FALSE(muxer.finish());
}

TEST(MP4SegmentMuxer, StagingFileThatCannotBeOpenedThrowsWithItsErrno)
{
    Source source(mediaFixture(fixtures::kH264AacFaststart), 1);
    try {
        MP4SegmentMuxer muxer(0, fs::path(ORVANE_MUX_TEST_WORK_DIR) / "no-such-folder" / "deeper",
                              source.videoConfig(), std::nullopt, std::nullopt, nullptr, 8, 0, nullptr);
        FAIL() << "constructed without a staging file";
    } catch (const MP4SegmentMuxer::MuxerError& error) {
        EXPECT_EQ(error.kind, MP4SegmentMuxer::MuxerError::Kind::openStagingFileFailed);
        EXPECT_EQ(error.code, ENOENT);
        EXPECT_STREQ(error.what(), "MP4SegmentMuxer: open() staging file failed errno=2");
    }
}

TEST(MP4SegmentMuxer, EAC3CutsDeferUntilTheFirstAudioPacketWhichWritesTheMoov)
{
    Source source(mediaFixture(fixtures::kH264Eac3), 30);
    const fs::path dir = freshDir("eac3-defer");
    std::vector<uint8_t> init;
    MP4SegmentMuxer muxer(0, dir, source.videoConfig(), source.audioConfig(), std::nullopt, nullptr, 8, 0,
                          [&](std::vector<uint8_t> bytes) { init = std::move(bytes); });
    const AVRational vtb = muxer.muxerVideoTimeBase();
    for (int i = 0; i < 5; ++i)
        ASSERT_GE(muxer.writeVideoPacket(Source::copy(source.videoPackets[size_t(i)], 0, source.video->time_base, vtb).get()).result, 0);
    EXPECT_EQ(muxer.cutSegment(1).kind, Kind::deferredAwaitingAudioSampleEntry);
    EXPECT_EQ(muxer.cutSegment(1).kind, Kind::deferredAwaitingAudioSampleEntry);
    EXPECT_TRUE(init.empty());
    ASSERT_GE(muxer.writeVideoPacket(Source::copy(source.audioPackets[0], 1, source.audio->time_base,
                                                  muxer.muxerAudioTimeBase()).get()).result, 0);
    ASSERT_FALSE(init.empty()) << "the first audio packet flushes the moov once video has started";
    const auto cut = muxer.cutSegment(1);
    ASSERT_EQ(cut.kind, Kind::completed);
    EXPECT_GT(cut.bytesWritten, 0);
    const auto json = probe(writeConcatenation(dir, init, {cut.path}));
    ASSERT_EQ(json["streams"].size(), 2u);
    EXPECT_EQ(json["streams"][1]["codec_name"], "eac3");
    EXPECT_EQ(json["streams"][1]["channels"], 6) << "the sample entry carries the parsed dec3 configuration";
}

TEST(MP4SegmentMuxer, PrimeFrameDeliversTheInitBeforeAnyAudioAndLeavesTheStagingFileEmpty)
{
    Source source(mediaFixture(fixtures::kH264Eac3), 30);
    const fs::path dir = freshDir("eac3-prime");
    std::vector<uint8_t> init;
    const auto& first = source.audioPackets[0];
    std::vector<uint8_t> frame(first->data, first->data + first->size);
    MP4SegmentMuxer muxer(0, dir, source.videoConfig(), source.audioConfig(), frame, nullptr, 8, 0,
                          [&](std::vector<uint8_t> bytes) { init = std::move(bytes); });
    ASSERT_FALSE(init.empty());
    EXPECT_EQ(fs::file_size(muxer.currentStagingPath()), 0u);
    EXPECT_EQ(muxer.byteCounter().bytesWrittenCurrentSegment, 0);
    EXPECT_FALSE(muxer.isWedged());

    // The real media still starts at its own time: frag_discont was armed again.
    const AVRational vtb = muxer.muxerVideoTimeBase();
    const AVRational atb = muxer.muxerAudioTimeBase();
    for (size_t i = 0; i < 25; ++i) {
        auto v = Source::copy(source.videoPackets[i], 0, source.video->time_base, vtb);
        v->pts += av_rescale_q(10, {1, 1}, vtb);
        v->dts += av_rescale_q(10, {1, 1}, vtb);
        ASSERT_GE(muxer.writeVideoPacket(v.get()).result, 0);
        auto a = Source::copy(source.audioPackets[i], 1, source.audio->time_base, atb);
        a->pts += av_rescale_q(10, {1, 1}, atb);
        a->dts += av_rescale_q(10, {1, 1}, atb);
        ASSERT_GE(muxer.writeVideoPacket(a.get()).result, 0);
    }
    const auto cut = muxer.cutSegment(1);
    ASSERT_EQ(cut.kind, Kind::completed);
    const auto json = probe(writeConcatenation(dir, init, {cut.path}));
    ASSERT_FALSE(json["packets"].empty());
    for (const auto& p : json["packets"])
        EXPECT_GE(std::stod(p["pts_time"].get<std::string>()), 9.9) << p.dump();
}

TEST(MP4SegmentMuxer, IncompleteNALChainsAreCutToWholeUnitsOrDropped)
{
    Source source(mediaFixture(fixtures::kH264AacFaststart), 4);
    const fs::path dir = freshDir("nal-chain");
    std::vector<uint8_t> init;
    MP4SegmentMuxer muxer(0, dir, source.videoConfig(), std::nullopt, std::nullopt, nullptr, 8, 0,
                          [&](std::vector<uint8_t> bytes) { init = std::move(bytes); });
    const AVRational vtb = muxer.muxerVideoTimeBase();
    auto packet = [&](size_t i) { return Source::copy(source.videoPackets[i], 0, source.video->time_base, vtb); };

    auto whole = packet(0);
    const int keySize = whole->size;
    ASSERT_GT(muxer.writeVideoPacket(whole.get()).result, -1);

    // A trailing unit whose length field claims more than remains: shrunk to the earlier units.
    auto tail = packet(1);
    const int tailSize = tail->size;
    av_grow_packet(tail.get(), 6);
    const uint8_t overrun[] = {0, 0, 0, 50, 0x41, 0x9a};
    std::memcpy(tail->data + tailSize, overrun, sizeof overrun);
    EXPECT_GE(muxer.writeVideoPacket(tail.get()).result, 0);
    EXPECT_EQ(muxer.truncatedVideoSamples(), 1);

    // A first unit that is already incomplete: the sample is dropped.
    auto broken = packet(2);
    broken->data[0] = 0x7f;
    const auto dropped = muxer.writeVideoPacket(broken.get());
    EXPECT_EQ(dropped.result, 0);
    EXPECT_EQ(dropped.pts, kNoTimestamp);
    EXPECT_EQ(muxer.truncatedVideoSamples(), 2);

    // An Annex B sample passes unchanged.
    auto annexB = packet(3);
    const uint8_t startCode[] = {0, 0, 0, 1};
    std::memcpy(annexB->data, startCode, 4);
    const int annexBSize = annexB->size;
    EXPECT_GE(muxer.writeVideoPacket(annexB.get()).result, 0);
    EXPECT_EQ(muxer.truncatedVideoSamples(), 2);

    const auto last = muxer.finish();
    ASSERT_TRUE(last);
    const auto json = probe(writeConcatenation(dir, init, {last->path}));
    std::vector<int> sizes;
    for (const auto& p : json["packets"])
        sizes.push_back(std::stoi(p["size"].get<std::string>()));
    EXPECT_EQ(sizes, (std::vector<int>{keySize, tailSize, annexBSize}));
}

TEST(MP4SegmentMuxer, AudioDelayAndNonRisingAudioDecodeTimes)
{
    Source source(mediaFixture(fixtures::kH264AacFaststart), 8);
    const fs::path dir = freshDir("audio-delay");
    MP4SegmentMuxer::AudioConfig audio = source.audioConfig();
    audio.timeBase = {1, 48000};
    MP4SegmentMuxer muxer(0, dir, source.videoConfig(), audio, std::nullopt, nullptr, 8, 0.1, nullptr);
    ASSERT_EQ(muxer.muxerAudioTimeBase().den, 48000);
    EXPECT_EQ(muxer.audioDelayTicks(), 4800);
    auto first = Source::copy(source.audioPackets[1], 1, source.audio->time_base, {1, 48000});
    first->pts = first->dts = 1024;
    const auto a = muxer.writeVideoPacket(first.get());
    EXPECT_EQ(a.pts, 1024 + 4800);
    EXPECT_EQ(a.dts, 1024 + 4800);
    auto repeat = Source::copy(source.audioPackets[2], 1, source.audio->time_base, {1, 48000});
    repeat->pts = repeat->dts = 1024;
    const auto b = muxer.writeVideoPacket(repeat.get());
    EXPECT_EQ(b.dts, 1024 + 4800 + 1) << "a decode time that does not rise is moved past the previous one";
    EXPECT_EQ(b.pts, 1024 + 4800 + 1);
    EXPECT_EQ(muxer.segmentSoundFirstPts(), 1024 + 4800);
    EXPECT_EQ(muxer.segmentSoundLastPts(), 1024 + 4800 + 1);
    EXPECT_EQ(muxer.writtenAudioEndPts(), 1024 + 1 + 1024) << "end times are kept without the delay";
}

TEST(MP4SegmentMuxer, DolbyVisionSampleEntryIsWrittenAsDvh1WithItsRecord)
{
    const fs::path source = hevcMain10Fixture(fs::path(ORVANE_MUX_TEST_WORK_DIR) / "sources");
    MuxOptions options;
    options.tagOverride = "dvh1";
    // A Profile 8.1 record (version 1.0, level 6, rpu and bl present, compatibility 1).
    CodedSideData record{kSideDataDoviConf, std::vector<uint8_t>(24, 0)};
    const uint8_t head[] = {1, 0, 8, 6, 1, 0, 1, 1};
    std::memcpy(record.data.data(), head, sizeof head);
    options.extraSideData.push_back(record);
    const MuxRun run = muxFile(source, fs::path(ORVANE_MUX_TEST_WORK_DIR) / ("dvh1." + std::to_string(::getpid())), options);
    EXPECT_EQ(run.route.supplementalCodecs, "dvh1.08.06/db1p");
    auto r = runProcess({"ffprobe", "-v", "error", "-select_streams", "v", "-show_streams", "-of", "json",
                         run.concatenated.string()});
    ASSERT_EQ(r.exitCode, 0);
    const auto json = nlohmann::json::parse(r.output);
    const auto& stream = json["streams"][0];
    EXPECT_EQ(stream["codec_tag_string"], "dvh1");
    EXPECT_EQ(stream["codec_name"], "hevc");
    bool sawRecord = false;
    for (const auto& sd : stream.value("side_data_list", nlohmann::json::array()))
        if (sd.value("side_data_type", "") == "DOVI configuration record") {
            sawRecord = true;
            EXPECT_EQ(sd["dv_profile"], 8);
            EXPECT_EQ(sd["dv_bl_signal_compatibility_id"], 1);
        }
    EXPECT_TRUE(sawRecord) << stream.dump();
}

TEST(MP4SegmentMuxer, FramePackedStereoIsSignalledInTheInitSegmentOnly)
{
    const fs::path source = hevcMain10Fixture(fs::path(ORVANE_MUX_TEST_WORK_DIR) / "sources");
    MuxOptions options;
    options.stereo = StereoVideoSignal::framePacked({StereoVideoSignal::FramePacking::Kind::overUnder, false});
    // The source declares side-by-side stereo 3D: the muxer must not write a signal of its own.
    CodedSideData declared{kSideDataStereo3D, std::vector<uint8_t>(36, 0)};
    declared.data[0] = 1;
    options.extraSideData.push_back(declared);
    const MuxRun run = muxFile(source, fs::path(ORVANE_MUX_TEST_WORK_DIR) / ("stereo." + std::to_string(::getpid())),
                               options);
    const std::string init(run.init.begin(), run.init.end());
    EXPECT_NE(init.find("vexu"), std::string::npos);
    EXPECT_NE(init.find("over"), std::string::npos);
    EXPECT_EQ(init.find("st3d"), std::string::npos);
    auto r = runProcess({"ffmpeg", "-v", "error", "-i", run.concatenated.string(), "-f", "null", "-"});
    EXPECT_EQ(r.exitCode, 0) << "the edited init segment still decodes";

    // Multiview keeps the declared side data (the mp4 muxer writes it) and adds no vexu.
    options.stereo = StereoVideoSignal::multiview();
    const MuxRun multiview = muxFile(source, fs::path(ORVANE_MUX_TEST_WORK_DIR) / ("mv." + std::to_string(::getpid())),
                                     options);
    const std::string mvInit(multiview.init.begin(), multiview.init.end());
    EXPECT_NE(mvInit.find("st3d"), std::string::npos);
    EXPECT_EQ(mvInit.find("vexu"), std::string::npos);
}

TEST(MP4SegmentMuxer, ProbeHeaderAcceptsCarriableAudioAndReportsTheRefusal)
{
    Source source(mediaFixture(fixtures::kH264AacFaststart), 1);
    EXPECT_EQ(MP4SegmentMuxer::probeHeader(source.videoConfig(), source.audioConfig()), 0);
    AVCodecParameters* wma = avcodec_parameters_alloc();
    wma->codec_type = AVMEDIA_TYPE_AUDIO;
    wma->codec_id = AV_CODEC_ID_WMAV2;
    wma->sample_rate = 44100;
    av_channel_layout_default(&wma->ch_layout, 2);
    const int rc = MP4SegmentMuxer::probeHeader(source.videoConfig(), MP4SegmentMuxer::AudioConfig{wma, {1, 44100}, {}, {}});
    EXPECT_LT(rc, 0);
    avcodec_parameters_free(&wma);
}

TEST(ByteCounter, DiskFullStopsTheSegmentsWritesAndReportsIt)
{
    ByteCounter counter;
    int exhausted = 0;
    counter.onStorageExhausted = [&] { ++exhausted; };
    counter.fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(counter.fd, 0);
    const uint8_t bytes[16] = {};
    counter.write(bytes, sizeof bytes);
    EXPECT_TRUE(counter.writeFailed);
    EXPECT_EQ(exhausted, 1);
    EXPECT_EQ(counter.bytesWrittenCurrentSegment, 0);
    counter.write(bytes, sizeof bytes);
    EXPECT_EQ(exhausted, 1) << "nothing more is written once a write failed";
    ::close(counter.fd);

    ByteCounter ok;
    ok.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ok.write(bytes, sizeof bytes);
    ok.write(bytes, 4);
    EXPECT_EQ(ok.bytesWrittenCurrentSegment, 20);
    EXPECT_EQ(ok.lifetimeFragmentBytes, 20);
    ::close(ok.fd);
}

TEST(MP4SegmentMuxer, SetUpHelpers)
{
    EXPECT_EQ(MP4SegmentMuxer::codecTag("hvc1"), MKTAG('h', 'v', 'c', '1'));
    EXPECT_FALSE(MP4SegmentMuxer::codecTag("hvc"));
    EXPECT_FALSE(MP4SegmentMuxer::codecTag("hv\xc3\xa9"));
    EXPECT_EQ(MP4SegmentMuxer::codecTagDescription(MKTAG('m', 'p', '4', 'a')), "'mp4a'");
    EXPECT_EQ(MP4SegmentMuxer::codecTagDescription(0x00000001), "0x00000001");

    std::vector<uint8_t> streamInfo(34, 0);
    streamInfo[1] = 1;    // min_blocksize 1
    streamInfo[2] = 0x10; // max_blocksize 4096
    auto clamped = MP4SegmentMuxer::clampedFlacStreamInfo(AV_CODEC_ID_FLAC, streamInfo);
    ASSERT_TRUE(clamped);
    EXPECT_EQ((*clamped)[0], 0x10);
    EXPECT_EQ((*clamped)[1], 0x00);
    streamInfo[1] = 0;
    streamInfo[2] = 0;
    streamInfo[3] = 15;
    EXPECT_FALSE(MP4SegmentMuxer::clampedFlacStreamInfo(AV_CODEC_ID_FLAC, streamInfo));

    std::vector<uint8_t> shortRecord = {1, 0, 7, 6, 1, 1, 1, 6};
    EXPECT_FALSE(MP4SegmentMuxer::rewriteDoviConfigRecord(shortRecord, DoviConfigPolicy::rewriteToProfile81));
    EXPECT_EQ(shortRecord, (std::vector<uint8_t>{1, 0, 7, 6, 1, 1, 1, 6}));
    std::vector<uint8_t> record = {1, 0, 7, 6, 1, 1, 1, 6, 0};
    EXPECT_TRUE(MP4SegmentMuxer::rewriteDoviConfigRecord(record, DoviConfigPolicy::rewriteToProfile5));
    EXPECT_EQ(record, (std::vector<uint8_t>{1, 0, 5, 6, 1, 0, 1, 0, 0}));

    EXPECT_EQ(MP4SegmentMuxer::ticksRounded(0.1, {1, 48000}), 4800);
    EXPECT_EQ(MP4SegmentMuxer::ticksRounded(-0.00001, {1, 90000}), -1);
    EXPECT_EQ(MP4SegmentMuxer::ticksRounded(0.1, {0, 48000}), 0);
    EXPECT_EQ(MP4SegmentMuxer::ticksTruncated(0.5, {1, 90001}), 45000);
    EXPECT_EQ(MP4SegmentMuxer::ticksTruncated(-1, {1, 90000}), 0);
}

} // namespace
} // namespace nimbra
