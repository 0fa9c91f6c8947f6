#pragma once

#include "bitstream/nal_framing_latch.h"
#include "bitstream/stereo_video_signal.h"
#include "bitstream/timestamp_guards.h"
#include "bitstream/vod_segment_cutter.h"
#include "demux/demuxer.h"
#include "diagnostics/video_frame_progress.h"
#include "mp4mux/mp4_segment_muxer.h"
#include "platform/engine_clock.h"
#include "segment_cache/clock_condition.h"
#include "segment_cache/segment_cache.h"
#include "segment_producer/audio_transcoding_bridge.h"
#include "segment_producer/cfr_frame_grid.h"
#include "segment_producer/h264_init_configuration_check.h"
#include "types/live_recording_writer.h"
#include "types/media_time.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

struct AVCodecParameters;
struct AVPacket;

namespace nimbra {

// The packet pump of the local HLS route. One producer serves one playback epoch of one
// source: its own thread reads packets from the demuxer, repairs and rebases their
// timestamps, holds video back until a usable keyframe and audio until it lines up with that
// keyframe, moves both onto the presentation's output timeline, assigns every packet to a
// segment (the cut plan for on-demand sources, keyframes by duration for live ones) and writes
// it into the fragmented-MP4 muxer whose finished segments land in the segment cache. The
// owner builds it, sets its callbacks, starts it, may stop it, and learns why it ended
// through onPumpFinished (once, on the pump thread).
// Where a written video frame lies on the source timeline and on the presentation's (item)
// timeline.
struct NativeVideoFrameTime {
    MediaTime source;
    MediaTime item;
    int segmentIndex = 0;
    bool isKeyframe = false;
    uint64_t epoch = 0;
};

class HLSSegmentProducer : public std::enable_shared_from_this<HLSSegmentProducer> {
public:
    struct StreamConfig {
        const AVCodecParameters* codecpar = nullptr; // the demuxer's; read only
        AVRational timeBase{1, 90000};
        std::optional<std::string> codecTagOverride;
        MP4SegmentMuxer::DoviConfigPolicy doviConfig = MP4SegmentMuxer::DoviConfigPolicy::keep;
        std::optional<MP4SegmentMuxer::ColorOverride> colorOverride;
        std::optional<std::vector<uint8_t>> extradataOverride;
        bool convertsAnnexBSamples = false;
        std::shared_ptr<NALFramingLatch> nalFramingLatch;
        std::optional<StereoVideoSignal> stereo;
        std::optional<CFRFrameGrid> frameGrid;
        std::vector<CodedSideData> codedSideData;
    };

    struct AudioConfig {
        const AVCodecParameters* codecpar = nullptr; // what the muxer's audio track is built from
        AVRational timeBase{1, 48000};               // of the packets handed to the muxer
        int32_t sourceStreamIndex = -1;
        AVRational inputTimeBase{1, 48000};  // of the packets entering the audio path
        AVRational sourceTimeBase{1, 48000}; // the audio stream's own
        std::shared_ptr<AudioTranscodingBridge> bridge;
        bool stripAacAdts = false;
        std::optional<std::string> language;
    };

    enum class PacketOrigin { main, side };

    // What identifies a delivered live packet: its track, timestamps and a SHA-256 digest of
    // its payload, with its source time.
    struct LiveReplaySample {
        enum class Stream { video, audio };
        Stream stream = Stream::video;
        int64_t dts = kNoTimestamp;
        int64_t pts = kNoTimestamp;
        std::array<uint8_t, 32> digest{};
        double seconds = 0;
        double timeBaseSeconds = 0;
    };

    struct PumpExitReason {
        enum class Kind {
            readError, videoConfigurationChanged, eof, stopRequested, muxerFailed, needsAudioSampleEntryPrime,
            keyframeStarvation, sourceReplay, segmentStall, backpressureWedge
        };
        Kind kind = Kind::eof;
        int32_t code = 0;    // readError
        std::string summary; // videoConfigurationChanged

        static PumpExitReason of(Kind kind) { return {kind, 0, {}}; }
        static PumpExitReason readError(int32_t code) { return {Kind::readError, code, {}}; }
        // "readError(<code>)" for a read error, else the case name.
        std::string text() const;
        bool operator==(const PumpExitReason&) const = default;
    };

    // A packet leaving the source on its way into the pump.
    using Tap = std::function<void(const AVPacket*, AVRational)>;
    using StreamTap = std::function<void(int32_t, const AVPacket*, AVRational)>;

    struct Inputs {
        std::shared_ptr<Demuxer> demuxer;
        // A separately demultiplexed audio rendition; with a known start timestamp its packets
        // get timestamps from a synthesised clock (packed audio).
        std::shared_ptr<Demuxer> sideAudioDemuxer;
        int64_t sideAudioStartPts = kNoTimestamp;
        int64_t sideAudioFallbackDurationPts = 1;
        std::shared_ptr<SegmentCache> cache;
        int baseIndex = 0;
        int32_t videoStreamIndex = -1;
        StreamConfig videoConfig;
        std::optional<AudioConfig> audioConfig;
        // Cut plan from `baseIndex` on: segmentBoundaries[k] is where segment baseIndex + k
        // begins, in source video ticks on the plan axis (the last entry closes the plan);
        // planAnchorVideoPts is the plan's first keyframe, where the output timeline's 0 lies;
        // boundaryReachTicks says per boundary how far before it a keyframe may lie and still
        // open its segment. A restart at segment k passes the boundary's keyframe PTS as
        // restartTargetVideoPts and boundary k - anchor as desiredFirstVideoTfdtPts, with the
        // demuxer already positioned there.
        std::vector<int64_t> segmentBoundaries;
        int64_t planAnchorVideoPts = 0;
        std::vector<int64_t> boundaryReachTicks;
        PlanBoundaryAxis planBoundaryAxis = PlanBoundaryAxis::decode;
        bool isLive = false;
        bool sequentialOrigin = false;
        double targetSegmentDurationSeconds = 6;
        int64_t restartTargetVideoPts = kNoTimestamp;
        bool boundaryClaimsRandomAccess = false;
        int64_t desiredFirstVideoTfdtPts = 0;
        int64_t desiredFirstAudioTfdtPts = 0;
        int bufferAheadSegments = 3;
        int64_t prefetchDiskBudgetBytes = 0;
        double audioDelaySeconds = 0;
        bool servesSegmentsProgressively = false;
        uint64_t epoch = 0;
        std::optional<std::vector<uint8_t>> audioMoovPrimeFrame;
        bool audioMoovPrimeKnownUnobtainable = false;
        bool firstSegmentDiscontinuous = false;
        // Durations assumed when none can be derived; 0: one frame of the stream's rate
        // (video) or of its frame size (audio), else 1 tick.
        int64_t videoFallbackDurationPts = 0;
        int64_t audioFallbackDurationPts = 0;
        int32_t closedCaptionStreamIndex = -1;
        AVRational closedCaptionStreamTimeBase{1, 1};
        std::set<int32_t> subtitleTapStreamIndices;
        std::set<int32_t> subtitlePacketStreamIndices;
        std::map<int32_t, AVRational> subtitleTapTimeBases;
        std::shared_ptr<EngineClock> clock; // none: the engine's shared clock
    };

    // Throws std::invalid_argument without a demuxer, a cache or video codec parameters.
    static std::shared_ptr<HLSSegmentProducer> make(Inputs inputs);
    ~HLSSegmentProducer();
    HLSSegmentProducer(const HLSSegmentProducer&) = delete;
    HLSSegmentProducer& operator=(const HLSSegmentProducer&) = delete;

    // --- owner's callbacks: set before startPump; all run on the pump thread ---
    std::function<void(PumpExitReason)> onPumpFinished;
    // A segment was finished and adopted into the cache (index, bytes).
    std::function<void(int, int64_t)> onSegmentStored;
    std::function<void(int64_t presentedShift, int64_t desiredFirstVideoTfdt, int64_t videoShift)> onVideoShiftKnown;
    std::function<void(int64_t newShift, double continuationSeconds)> onLiveTimelineRebase;
    std::function<void(int index, double duration, double start, bool discontinuous)> onLiveSegmentFinalized;
    std::function<void(int index, double first, double last)> onLiveSegmentSound;
    // Set for a sequentially advertised on-demand source: segments are reported in index order
    // once both their file and their duration are known.
    std::function<void(int index, double duration)> onSequentialSegmentFinalized;
    // Asked for every written video frame; the observer it returns (if any) hears the frame's
    // times.
    std::function<std::function<void(const NativeVideoFrameTime&)>()> nativeVideoFrameTimeObserverProvider;
    Tap closedCaptionObserver;
    StreamTap subtitleTapObserver;
    StreamTap subtitlePacketSink;

    // Starts the pump thread once; later calls do nothing.
    void startPump();
    // Asks the pump to end; it ends at its next check with stopRequested.
    void requestStop();
    // Waits on the producer's clock until the pump has finished or `seconds` have passed.
    bool waitForFinish(double seconds);
    bool didFinish();

    // Every source packet the pump receives is offered to the attached sink (none detaches);
    // callable from any thread.
    void setRecordingSink(std::shared_ptr<LiveRecordingSink> sink);

    // --- read by the owner from any thread ---
    int64_t packetsWritten();
    int restartCount();
    bool videoGateOpened();
    int64_t lastAVGapMs();
    int64_t lastPregateDroppedKeyframePts();
    int64_t starvedVideoDrops();
    int64_t muxedBytes();
    bool audioMoovPrimeUnobtainable();
    std::optional<std::vector<uint8_t>> capturedAudioMoovPrimeFrame();
    uint64_t epoch() const { return _in.epoch; }
    int baseIndex() const { return _in.baseIndex; }

    // --- segment assignment (pump thread) ---
    int planSlotIndex(int64_t pts) const;
    int liveSegmentIndex(int64_t outputPts, bool isKeyframe);
    std::optional<SegmentCache::VideoReach> videoReach(int segment);

private:
    explicit HLSSegmentProducer(Inputs inputs);

    struct Held {
        OwnedPacket packet;
        PacketOrigin origin = PacketOrigin::main;
    };
    struct PendingVideoConfig {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> extradata;
    };
    struct SeamOut {
        int64_t seamOutAudioTb = 0;
        EngineClock::TimePoint at;
    };
    struct IndependentAudioRebase {
        int64_t boundarySrcDts = 0;
        EngineClock::TimePoint at;
    };
    struct AudioShiftOverride {
        int64_t seamOutAudioTb = 0;
        int64_t boundarySrcDts = 0;
        EngineClock::TimePoint at;
    };
    struct SoundRange {
        bool hasSound = false;
        double first = 0;
        double last = 0;
    };
    // One iteration's verdict: go on with the next packet or end the loop.
    using Exit = std::optional<PumpExitReason>;

    static void* pumpThreadMain(void* argument);
    void log(const std::string& line, bool verbose = false) const;
    bool stopRequested();
    EngineClock::TimePoint now() const { return _clock->now(); }
    double sourceSecondsPerTick() const;

    // pump (hls_segment_producer_pump.cpp)
    void runPump();
    Exit pumpIteration(int64_t& packetsRead, int32_t& lastReadError);
    Exit fetchPacket(Held& held, int64_t& packetsRead, int32_t& lastReadError);
    bool repairMissingTimestamps(AVPacket* packet, bool isVideo);
    Exit rebaseTimeline(AVPacket* packet, bool isVideo);
    bool repairDts(AVPacket* packet, bool isVideo);
    void finishPump(PumpExitReason reason, int64_t packetsRead, int32_t lastReadError, EngineClock::TimePoint start);

    // gates (hls_segment_producer_gates.cpp)
    enum class GateVerdict { pass, drop };
    std::variant<GateVerdict, PumpExitReason> videoGate(AVPacket* packet);
    GateVerdict videoAfterGate(AVPacket* packet);
    GateVerdict audioGate(AVPacket* packet);
    void noteLivePtsDiscontinuity(const AVPacket* packet);
    bool reaimGate(const std::string& reason);
    void resetPregateState();
    void releasePregateAudioBuffer();
    void freeMergeLookahead();

    // output (hls_segment_producer_output.cpp)
    Exit writeAccepted(Held held, bool isVideo, int64_t packetsRead);
    void logLedger(int index, int64_t heldDts);
    int audioPlanIndex(const AVPacket* packet) const;

    // The picture size and an Annex B record (start code, SPS, start code, PPS) of the first
    // SPS and PPS an Annex B H.264 packet carries; with `requireRandomAccess` only when the
    // packet is also an entry point (IDR, recovery point with count 0, or I slices).
    static std::optional<PendingVideoConfig> adProgramVideoConfig(const AVPacket* packet, bool requireRandomAccess);
    bool routeProgramSwitch(AVPacket* packet);

    // writing (hls_segment_producer_writing.cpp)
    void writeVideoPacket(OwnedPacket packet, int64_t successorDts, bool isLast, MP4SegmentMuxer& muxer);
    void writeAudioPacket(OwnedPacket packet, int64_t successorDts, bool isLast, MP4SegmentMuxer& muxer);
    bool writeAudioBatch(std::vector<OwnedPacket> packets);
    int audioSegmentIndex(const AVPacket* packet) const;
    // At the end of an on-demand source: silence from the last audio to the video's end when
    // more than half a second of audio is missing there.
    void padAudioTail();

    // intake (hls_segment_producer_intake.cpp)
    std::optional<Held> readMergedSourcePacket();
    OwnedPacket readSanitized(Demuxer& demuxer);
    // "video" or "audio" for a corrupt packet of a live source's tracks, else none.
    const char* damagedTrackLabel(const AVPacket* packet, PacketOrigin origin) const;
    void logDamagedPacket(const AVPacket* packet, PacketOrigin origin, const char* action);
    // A sample for packets of a live source read without a side demuxer or a transcoding
    // bridge, with both timestamps and a payload.
    std::optional<LiveReplaySample> makeReplaySample(const AVPacket* packet, PacketOrigin origin) const;
    // Run once for every packet the pump receives from the sources.
    void handOverSourcePacket(const AVPacket* packet, PacketOrigin origin, const std::optional<LiveReplaySample>& sample);

    // segments (hls_segment_producer_segments.cpp)
    MP4SegmentMuxer* muxerForSegment(int index);
    MP4SegmentMuxer* allocateMuxer(int index, std::optional<PendingVideoConfig> join, bool versioned, bool adCreative);
    MP4SegmentMuxer* rotateMuxerForProgramSwitch(int index);
    void setCurrentMuxer(std::unique_ptr<MP4SegmentMuxer> muxer);
    static void captureInitSegment(const std::weak_ptr<HLSSegmentProducer>& weak, std::vector<uint8_t> data,
                                   bool versioned, int segment, bool adCreative);
    MP4SegmentMuxer* cutSegment(int index);
    void finalizeCurrentSegment();
    void discardPartialSegment();
    void adopt(int index, const std::filesystem::path& path, int64_t bytes);
    void finalizeLiveSegmentRecord(int index, int nextIndex, bool final);
    void noteLiveSegmentFinalized();
    void reportSequentialSegment(int index, double duration);
    void noteSequentialDuration(int index, double duration);
    // The holds of the pump while it is far enough ahead of its consumer; false ends the pump.
    bool parkForBackpressure(int target, int head, const char* reason);

    // prime search (hls_segment_producer_prime.cpp)
    std::optional<std::vector<uint8_t>> searchAudioMoovPrime();
    std::pair<std::optional<std::vector<uint8_t>>, bool> scanForAudioPrimeFrame(int32_t stream, int64_t budget,
                                                                               EngineClock::TimePoint deadline,
                                                                               const std::string& label);
    std::optional<std::vector<uint8_t>> huntAudioMoovPrime(int32_t stream);

    // --- fixed configuration ---
    Inputs _in;
    std::shared_ptr<EngineClock> _clock;
    const AVRational _sourceVideoTimeBase;
    const bool _foldsSequentialTimeline;
    const bool _capturesAudioPrimeFrames;
    bool _liveH264AnnexBJoin = false;
    // On-demand length-prefixed H.264: the init segment's parameter sets, watched in band.
    std::optional<H264InitConfigurationCheck> _vodH264Configuration;
    int64_t _videoFallbackDurationPts = 1;
    int64_t _audioFallbackDurationPts = 1;

    // --- lifecycle (stateLock) ---
    std::mutex _stateLock;
    bool _pumpStarted = false;
    bool _shouldStop = false;
    bool _backpressureWedgeBroken = false;
    std::optional<std::vector<uint8_t>> _capturedAudioMoovPrimeFrame;
    bool _audioMoovPrimeUnobtainable = false;
    std::unique_ptr<MP4SegmentMuxer> _currentMuxer;
    int64_t _retiredMuxerBytes = 0;
    int64_t _retiredMuxerFragmentCuts = 0;

    // --- counters (packetCounterLock) ---
    std::mutex _packetCounterLock;
    int64_t _packetsWrittenCount = 0;
    int _restartCount = 0;
    bool _videoGateOpened = false;
    int64_t _lastPregateDroppedKeyframePts = kNoTimestamp;
    int64_t _starvedVideoDrops = 0;
    int64_t _lastAVGapMs = 0;

    ClockCondition _finishCondition;
    bool _didFinishFlag = false;

    // --- pump state (pump thread only) ---
    int32_t _videoStreamIndex;
    bool _pendingDiscontinuityFlag = false;
    bool _pendingForceCutFlag = false;
    bool _pendingVideoProgramSwitch = false;
    bool _pendingReinitIsAdCreative = false;
    std::optional<PendingVideoConfig> _pendingAdVideoConfig;
    std::optional<PendingVideoConfig> _pendingJoinVideoConfig;
    std::optional<std::vector<uint8_t>> _activeMuxerVideoExtradata;
    int _samePIDReinitCount = 0;
    std::optional<std::vector<uint8_t>> _lastSeenVideoExtradata;
    int _codecParamChangeCount = 0;
    bool _loggedFirstVideoNewExtradata = false;
    int64_t _lastRawVideoPts = kNoTimestamp;
    bool _loggedFirstDiscontinuity = false;

    // timestamp repair
    int64_t _lastVideoSourceDts = kNoTimestamp;
    int64_t _lastAudioSourceDts = kNoTimestamp;
    int64_t _lastGenuineVideoSourceDts = kNoTimestamp;
    int64_t _lastGenuineAudioSourceDts = kNoTimestamp;
    int64_t _videoSourceStrideTicks = 0;
    int64_t _audioSourceStrideTicks = 0;
    bool _loggedFirstSynthesizedTimestamp = false;
    int64_t _firstSeenVideoSourceDts = kNoTimestamp;
    int64_t _firstSeenAudioSourceDts = kNoTimestamp;
    bool _loggedFirstDtsBump = false;
    bool _loggedFirstDtsDrop = false;
    bool _loggedFirstAudioDtsBump = false;

    // timeline rebases
    int64_t _videoShiftPts = kNoTimestamp;
    int64_t _audioShiftPts = kNoTimestamp;
    std::optional<SeamOut> _pendingAudioInheritSeamOut;
    std::optional<IndependentAudioRebase> _lastIndependentAudioRebase;
    std::optional<AudioShiftOverride> _pendingAudioShiftOverride;

    // gates
    int64_t _effectiveGateTargetPts;
    int64_t _gateProvenEmptyFromPts;
    int _gateBackoffAttempts = 0;
    int64_t _restartTargetAudioDts = kNoTimestamp;
    bool _audioWaitForVideo = true;
    int64_t _firstActualVideoDts = kNoTimestamp;
    int64_t _firstActualAudioDts = kNoTimestamp;
    int64_t _firstActualVideoPts = kNoTimestamp;
    bool _loggedFirstLeadingDrop = false;
    int64_t _droppedLeadingAudioCount = 0;
    int64_t _pregateVideoDropCount = 0;
    int64_t _pregateKeyDropCount = 0;
    int64_t _pregateAudioDropCount = 0;
    int64_t _lastPregateVideoLog = 0;
    int64_t _lastPregateAudioLog = 0;
    std::optional<EngineClock::TimePoint> _pregateWaitStart;
    std::optional<EngineClock::TimePoint> _audioGateWaitStart;
    std::vector<Held> _pregateAudioBuffer;
    int64_t _pregateAudioBufferBytes = 0;
    bool _pregateAudioReplaySorted = false;
    size_t _pregateAudioReplayIndex = 0;
    bool _pregateAudioOverflowLogged = false;

    // segments
    VODSegmentCutter _vodCutter;
    bool _liveFirstSegmentOpened = false;
    int _liveCurrentSegmentIndex;
    double _liveSegmentStartPtsSeconds = 0;
    std::map<int, double> _liveSegmentStartByIndex;
    std::map<int, bool> _liveSegmentDiscontinuousByIndex;
    std::map<int, SoundRange> _liveSegmentSoundByIndex;
    std::optional<EngineClock::TimePoint> _lastLiveSegmentFinalizeAt;
    static constexpr int kNoSegment = INT32_MIN;
    int _currentMuxerSegmentIndex = kNoSegment;
    bool _initCaptured = false;
    std::optional<std::vector<uint8_t>> _audioMoovPrimeFrame;
    bool _cutDeferredAwaitingAudioSampleEntry = false;
    int _pumpEpochHighestStored = kNoSegment;
    std::map<int, int64_t> _firstSyncItemPtsBySegment;
    std::map<int, double> _vodSegmentStartByIndex;
    std::set<int> _seqCapturedAwaitingDuration;
    std::map<int, double> _seqDurationAwaitingCapture;
    int _lastSeqLedgerSeg = kNoSegment;
    int _lastSeqLedgerSegRun = kNoSegment; // the ledger line's last segment in this run
    std::optional<int> _seqNextReportIndex;
    std::map<int, double> _seqReadyReports;
    int _seqHighestAdvertisedIndex = kNoSegment;
    bool _loggedSequentialParkSkip = false;
    double _lastMuxedItemAxisSeconds = 0;

    // writing
    OwnedPacket _pendingVideoPkt;
    int _pendingVideoSegIndex = 0;
    OwnedPacket _pendingAudioPkt;
    int _pendingAudioSegIndex = 0;
    bool _loggedVideoWriteFailure = false;
    bool _loggedFirstVideoPktInfo = false;
    int64_t _griddedVideoPackets = 0;
    int64_t _offGridVideoPackets = 0;

    // intake
    OwnedPacket _mergeMainLookahead;
    OwnedPacket _mergeSideLookahead;
    bool _mergeMainEOF = false;
    bool _mergeSideEOF = false;
    std::optional<int64_t> _packedSideAudioNextPts;
    bool _implausibleTimestampLogged = false;
    std::map<std::string, int64_t> _damagedPacketLogCounts;
    std::mutex _recordingSinkLock;
    std::shared_ptr<LiveRecordingSink> _recordingSink;
    VideoPacketProgress _admittedVideoProgress;
};

} // namespace nimbra
