#pragma once

#include "bitstream/coded_side_data.h"
#include "bitstream/fragment_splitter.h"
#include "bitstream/nal_framing_latch.h"
#include "bitstream/stereo_video_signal.h"
#include "bitstream/timestamp_guards.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct AVCodecParameters;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace nimbra {

// Write side of one media segment's staging file, shared by the muxer and its splitter.
class ByteCounter {
public:
    int fd = -1;
    int64_t bytesWrittenCurrentSegment = 0;
    bool writeFailed = false;
    std::function<void()> onStorageExhausted;
    int64_t lifetimeFragmentBytes = 0;
    int64_t fragmentCuts = 0;

    // Writes the chunk whole (EINTR retried); any other failure stops the segment's writes.
    void write(const uint8_t* bytes, size_t count);
};

// Turns the packets of one video and at most one audio stream into fragmented-MP4 media
// segments: the initialisation segment goes to the owner once, the fragments of each segment
// into a staging file in the session directory. Used from one thread at a time.
class MP4SegmentMuxer {
public:
    using DoviConfigPolicy = nimbra::DoviConfigPolicy;

    struct ColorOverride {
        int32_t primaries = 2;
        int32_t trc = 2;
        int32_t space = 2;
        int32_t range = 0;
    };

    struct VideoConfig {
        const AVCodecParameters* codecpar = nullptr; // the caller's; copied into the output stream
        AVRational timeBase{1, 90000};
        std::optional<std::string> codecTagOverride; // four characters, e.g. the codec route's
        DoviConfigPolicy doviConfig = DoviConfigPolicy::keep;
        std::optional<ColorOverride> colorOverride;
        std::optional<std::vector<uint8_t>> extradataOverride;
        bool convertsAnnexBSamples = false;
        std::shared_ptr<NALFramingLatch> nalFramingLatch;
        std::optional<StereoVideoSignal> stereo;
        // The source stream's side data (Dolby Vision configuration, stereo 3D, ...).
        std::vector<CodedSideData> codedSideData;
    };

    struct AudioConfig {
        const AVCodecParameters* codecpar = nullptr;
        AVRational timeBase{1, 48000};
        std::optional<std::vector<uint8_t>> soundSampleEntryOverride;
        std::optional<std::string> language;
    };

    struct CutOutcome {
        enum class Kind { completed, deferredAwaitingAudioSampleEntry, failed };
        Kind kind = Kind::failed;
        std::filesystem::path path;
        int64_t bytesWritten = 0;

        static CutOutcome completed(std::filesystem::path p, int64_t bytes) { return {Kind::completed, std::move(p), bytes}; }
        static CutOutcome deferred() { return {Kind::deferredAwaitingAudioSampleEntry, {}, 0}; }
        static CutOutcome failed() { return {Kind::failed, {}, 0}; }
        bool operator==(const CutOutcome&) const = default;
    };

    class MuxerError : public std::runtime_error {
    public:
        enum class Kind { allocFailed, copyParametersFailed, writeHeaderFailed, openStagingFileFailed,
                          streamCreationFailed, avioAllocFailed };
        MuxerError(Kind kind, int code = 0);
        Kind kind;
        int code;
    };

    struct WriteResult {
        int32_t result = -1;
        int64_t pts = kNoTimestamp;
        int64_t dts = kNoTimestamp;
    };

    struct Finished {
        std::filesystem::path path;
        int64_t bytesWritten = 0;
    };

    using InitSegmentHandler = std::function<void(std::vector<uint8_t>)>;

    // Throws MuxerError.
    MP4SegmentMuxer(int segmentIndex, std::filesystem::path sessionDir, VideoConfig video,
                    std::optional<AudioConfig> audio, std::optional<std::vector<uint8_t>> audioPrimeFrame,
                    std::function<void()> onStorageExhausted, double maxFragmentSeconds, double audioDelaySeconds,
                    InitSegmentHandler onInitSegment);
    ~MP4SegmentMuxer();
    MP4SegmentMuxer(const MP4SegmentMuxer&) = delete;
    MP4SegmentMuxer& operator=(const MP4SegmentMuxer&) = delete;

    // Writes a packet of output stream 0 (video) or 1 (audio), in that stream's time base.
    // The packet's payload is handed to the mp4 muxer (the packet is left blank); the caller
    // still frees the packet itself.
    WriteResult writeVideoPacket(AVPacket* packet);
    CutOutcome cutSegment(int nextIndex);
    std::optional<Finished> finish();

    int currentSegmentIndex() const { return _currentSegmentIndex; }
    const std::filesystem::path& currentStagingPath() const { return _currentStagingPath; }
    bool isWedged() const { return _isWedged; }
    int truncatedVideoSamples() const { return _truncatedVideoSamples; }
    AVRational muxerVideoTimeBase() const { return _muxerVideoTimeBase; }
    AVRational muxerAudioTimeBase() const { return _muxerAudioTimeBase; }
    int64_t audioDelayTicks() const { return _audioDelayTicks; }
    int64_t writtenVideoEndPts() const { return _writtenVideoEndPts; }
    int64_t writtenAudioEndPts() const { return _writtenAudioEndPts; }
    int64_t segmentVideoStartPts() const { return _segmentVideoStartPts; }
    int64_t segmentSoundFirstPts() const { return _segmentSoundFirstPts; }
    int64_t segmentSoundLastPts() const { return _segmentSoundLastPts; }
    void resetSegmentSoundPts()
    {
        _segmentSoundFirstPts = kNoTimestamp;
        _segmentSoundLastPts = kNoTimestamp;
    }
    const ByteCounter& byteCounter() const { return *_byteCounter; }

    // Stream set-up and header on a given mp4 context (throws MuxerError); also the probe.
    struct HeaderSetup {
        std::optional<std::string> sampleEntryRename; // dvh1/dvhe written as hvc1/hev1
    };
    static HeaderSetup addStreamsAndWriteHeader(AVFormatContext* context, const VideoConfig& video,
                                                const std::optional<AudioConfig>& audio);
    // 0 when the mp4 muxer accepts the stream set-up, else the failing libavformat code (-1
    // for other failures).
    static int probeHeader(const VideoConfig& video, const std::optional<AudioConfig>& audio);
    static std::string codecTagDescription(uint32_t tag);
    static std::optional<uint32_t> codecTag(const std::string& text);
    static bool rewriteDoviConfigRecord(std::vector<uint8_t>& record, DoviConfigPolicy policy);
    static std::optional<std::vector<uint8_t>> clampedFlacStreamInfo(int codecID, std::span<const uint8_t> extradata);
    static int64_t ticksRounded(double seconds, AVRational timeBase);
    static int64_t ticksTruncated(double seconds, AVRational timeBase);
    // The initialisation segment as the owner receives it.
    static std::vector<uint8_t> finishInitSegment(std::vector<uint8_t> header,
                                                  const std::optional<std::vector<uint8_t>>& soundSampleEntryOverride,
                                                  const std::optional<StereoVideoSignal>& stereo,
                                                  const std::optional<std::string>& sampleEntryRename);

private:
    static int avioWrite(void* opaque, uint8_t* buffer, int size);
    std::filesystem::path stagingURL(int index) const;
    void flushFragment();
    bool canFlushFragment() const;
    void primeMoov(const std::vector<uint8_t>& frame);
    void discardPrimedFragment();
    bool armFragDiscont();
    void releaseContexts();
    void closeDescriptor();

    int _currentSegmentIndex = 0;
    std::filesystem::path _sessionDir;
    std::filesystem::path _currentStagingPath;
    int _fd = -1;
    AVFormatContext* _formatContext = nullptr;
    AVIOContext* _pb = nullptr;
    bool _headerWritten = false;
    OutputTimestampSanitizer _timestampSanitizer;
    bool _moovFlushed = false;
    bool _audioPacketWritten = false;
    bool _audioNeedsParsedPacketForMoov = false;
    std::optional<int> _videoNALLengthPrefixSize;
    bool _convertsAnnexBVideoSamples = false;
    int _truncatedVideoSamples = 0;
    std::shared_ptr<NALFramingLatch> _videoNALFraming;
    bool _isWedged = false;
    AVRational _muxerVideoTimeBase{1, 1};
    AVRational _muxerAudioTimeBase{1, 1};
    bool _haveAudio = false;
    double _audioDelaySeconds = 0;
    int64_t _audioDelayTicks = 0;
    int64_t _maxBufferedFragmentTicks = 0;
    int64_t _fragmentWindowFirstVideoDts = kNoTimestamp;
    int64_t _segmentSoundFirstPts = kNoTimestamp;
    int64_t _segmentSoundLastPts = kNoTimestamp;
    int64_t _writtenVideoEndPts = kNoTimestamp;
    int64_t _writtenAudioEndPts = kNoTimestamp;
    int64_t _segmentVideoStartPts = kNoTimestamp;
    static constexpr int32_t kVideoOutputStreamIndex = 0;
    static constexpr int32_t kAudioOutputStreamIndex = 1;
    std::shared_ptr<ByteCounter> _byteCounter;
    std::unique_ptr<FragmentSplitter> _splitter;
    InitSegmentHandler _onInitSegment;
};

} // namespace nimbra
