#pragma once

#include "demux/demuxer.h"
#include "demux/demuxer_open_profile.h"
#include "hls_video/segment_plan.h"
#include "segment_producer/hls_segment_producer.h"
#include "segment_cache/retention_claims.h"
#include "types/hls_video_range.h"
#include "types/playback_enums.h"
#include "types/session_cache_status.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace nimbra {

class HLSLocalServer;
class RetentionClaims;
class SegmentCache;
class VideoSegmentProvider;

// One loopback session: an on-demand source that the demuxer opened, repackaged on the fly
// into fragmented-MP4 segments and served by the local HLS server. prepare() opens and admits
// the source, plans its segments, claims the disk budget, chooses the audio carriage, builds
// the producer and starts the server; serve() hands out the playback address; the player's
// requests reach the provider, which may move the producer (restartProducer); stop() detaches
// everything at once and closes it in the background.
class HLSVideoEngine : public std::enable_shared_from_this<HLSVideoEngine> {
public:
    struct Options {
        std::string sourceURL;
        Demuxer::Headers requestHeaders;
        DemuxerOpenProfile openProfile = DemuxerOpenProfile::playback();
        // Taken by prepare() instead of opening the source again.
        std::shared_ptr<Demuxer> preopenedDemuxer;
        std::optional<double> initialStartSeconds;
        bool sequentialOrigin = false;
        std::optional<int> forwardWindowSegments;
        std::optional<int64_t> requestedSessionCacheBudgetBytes;
        // The audio stream to carry instead of the demuxer's best one.
        std::optional<int32_t> audioSourceStreamIndexOverride;
        // Playlist routing: the display's and the platform's HDR and Dolby Vision abilities.
        bool displaySupportsHDR = false;
        bool dvModeAvailable = false;
        bool keepsMediaPlaylistRoute = false;
        bool servesSegmentsProgressively = false;
        std::optional<std::filesystem::path> cacheRootDirectory; // none: the cache's default
        std::shared_ptr<RetentionClaims> retentionClaims;         // none: the process-wide ledger
        // Bytes available on the cache's volume; none: asked of the file system.
        std::function<std::optional<int64_t>()> volumeCapacity;
        std::function<void(const SessionCacheStatus&)> onSessionCacheStatusChanged;
        // A producer restart starts (true, its target seconds) or the last one ended (false).
        std::function<void(bool, std::optional<double>)> onSeekStateChanged;
        std::function<void(int32_t code, const std::string& message, const std::string& kind)> onVODSourceFailed;
        // The installed producer met a video configuration the init segment does not describe.
        std::function<void(uint64_t epoch, const std::string& summary)> onVODVideoConfigurationChanged;
        // The playlist shift moved (new shift, the item time it is anchored at).
        std::function<void(double, double)> onPlaylistShiftChanged;
    };

    // The axis at which a producer opened a segment's gate (seconds).
    struct EpochAxis {
        double presented = 0; // the video shift the producer applied
        double carried = 0;   // offset carried into the segment from an earlier cut
        bool isRecut = false;
    };
    // A placement waiting for its measurement on the player's timeline.
    struct PublishedPlacement {
        int index = 0;
        double advertisedStart = 0;
        EpochAxis epoch;
        double assumedBase = 0;
        double offsetInForce = 0;
        int deliverySerialAtCompose = 0;
    };
    struct RecutMark {
        int index = 0;
        std::optional<uint64_t> producerEpoch;
        bool operator==(const RecutMark&) const = default;
    };
    enum class LessonOutcome { changed, unchanged, rebuiltTimeline };

    struct DiagnosticStats {
        int64_t segmentCacheCount = 0;
        int64_t segmentCacheBytes = 0;
        int64_t producerPacketsWritten = 0;
        int64_t avioBytesFetched = 0;
        int64_t audioFifoSamples = 0;
        int64_t audioBridgeFifoBytes = 0;
        int64_t audioBridgeSwrBytes = 0;
        int64_t muxerLifetimeFragmentBytes = 0;
        int64_t muxerFragmentCuts = 0;
        int64_t serverConnectionCount = 0;
        int64_t serverLifetimeBytesSent = 0;
        int64_t serverSendfileBytesSent = 0;
        int64_t packetsAlive = 0;
        int64_t packetsTotalAllocs = 0;
        int64_t producerRestartCount = 0;
        double lastAVGapMs = 0;
        int64_t serverRequestCount = 0;
        int64_t audioBridgeTotalBytes() const { return audioBridgeFifoBytes + audioBridgeSwrBytes; }
    };

    static std::shared_ptr<HLSVideoEngine> create(Options options);
    ~HLSVideoEngine();
    HLSVideoEngine(const HLSVideoEngine&) = delete;
    HLSVideoEngine& operator=(const HLSVideoEngine&) = delete;

    // Throws HLSVideoEngineError, or the demuxer's and the local server's own start errors.
    void prepare();
    // The playback address (the master playlist); throws HLSVideoEngineError.
    std::string serve(bool panelIsInHDRMode = false);
    std::string prepareAndServe(bool panelIsInHDRMode = false);
    // Never fails; returns at once and closes the session's objects on the blocking pool.
    void stop(SessionCacheCleanupReason reason = SessionCacheCleanupReason::sessionStopped);

    // --- seek landing ---
    // The plan segment that holds `seconds` (0 for an empty plan).
    int segmentIndex(double seconds);
    std::optional<double> segmentStartSeconds(int index);
    // The one way to move production: replaces the producer by one that starts at plan segment
    // `index`. Requests during a running restart are merged into one follow-up (an
    // authoritative target is never overridden by the provider's own request).
    void restartProducer(int index, bool authoritative = true);
    // Tells the owner once that the source failed (code, message, kind).
    void surfaceSourceFailure(int32_t code, const std::string& message, const std::string& kind);
    double cachedSecondsAhead(double seconds);

    // --- read by the owner ---
    std::optional<std::string> playbackURL();
    std::optional<std::string> mediaPlaylistURL();
    // Whether serve() handed out the master playlist (else the media playlist).
    bool servingMasterPlaylist() const;
    bool hasServedMedia();
    SegmentPlan segmentPlan();
    int64_t mediaFetchCount();
    int liveSegmentCount() { return 0; }
    // The producer epoch and summary of the last video configuration change the installed
    // producer met; none while the init segment describes the source.
    std::optional<std::pair<uint64_t, std::string>> vodVideoConfigurationMismatch();
    void clearLiveOutageEndlistLatch();
    uint64_t sessionEpoch();
    // The producer's pump ended at the source's end (the whole plan was produced).
    bool producerReachedEnd();
    // Waits until the installed producer's pump ended or `seconds` passed.
    bool waitForProducer(double seconds);

    // --- placement on the player's timeline ---
    // A producer (of `epoch`) opened the gate of the segment at `startTicks` (ticks; INT64_MIN: unknown).
    void recordVideoShift(int64_t shiftTicks, int64_t startTicks, int64_t carriedTicks, uint64_t epoch);
    void recordSegmentDelivery(int index, bool delivered);
    // The player now targets segment `index`: publishes its placement and moves the playlist shift.
    void composePlacement(int index);
    // The displacement learned from a measured base, and whether it changed.
    std::pair<double, bool> learnDisplacement(const PublishedPlacement& placement, double measuredBase);
    static std::string describeLesson(double distance, LessonOutcome outcome);
    static std::optional<double> nearestObservedStart(const std::vector<std::pair<double, double>>& runs, double target);
    static bool observedRunsContain(const std::vector<std::pair<double, double>>& runs, double seconds);
    double playlistShiftSeconds();
    std::optional<PublishedPlacement> lastPublishedPlacement();

    // --- diagnostics ---
    DiagnosticStats diagnosticStats();
    int64_t demuxerBytesRead();
    int64_t producerRestartCount();
    int64_t muxedBytes();
    SessionCacheStatus sessionCacheStatus();
    int forwardWindowSegments() const { return _forwardWindowSegments; }

    // Producer construction for a plan index (restart mode), not installed or started.
    std::shared_ptr<HLSSegmentProducer> makeProducer(int startIndex);

private:
    explicit HLSVideoEngine(Options options);

    struct OwnedCodecParameters {
        explicit OwnedCodecParameters(AVCodecParameters* parameters) : ptr(parameters) {}
        ~OwnedCodecParameters();
        AVCodecParameters* ptr;
        // A copy of `source`, or none when it cannot be made.
        static std::shared_ptr<OwnedCodecParameters> copying(const AVCodecParameters* source);
    };

    // prepare() steps (hls_video_engine_prepare.cpp)
    void openDemuxer();
    void admitVideo();
    void buildPlan(std::map<int64_t, int64_t>& byteMap);
    void configureVideo();
    void finishPlan(const std::map<int64_t, int64_t>& byteMap);
    void claimCacheBudget();
    void configureAudio();
    void noAudioBridge(const std::string& codec);
    void startServing();
    void positionDemuxerForInitialProducer();
    static void log(const std::string& line);

    // producers (hls_video_engine_producer.cpp)
    void installProducer(std::shared_ptr<HLSSegmentProducer> producer); // restartLock held
    void retireProducerCounters(const std::shared_ptr<HLSSegmentProducer>& producer);
    // The installed producer's counter plus what retired producers counted (retiredCounterLock).
    int64_t producerTotal(const std::function<int64_t(HLSSegmentProducer&)>& counter, const int64_t& retired);
    void performProducerRestart(int index);
    // A fresh demuxer on the source for a restart whose old producer hangs; none once stopped.
    std::shared_ptr<Demuxer> reopenDemuxer(uint64_t epoch);
    void producerFinished(const std::weak_ptr<HLSSegmentProducer>& producer, HLSSegmentProducer::PumpExitReason reason);

    const Options _options;
    const int _forwardWindowSegments;
    const std::shared_ptr<RetentionClaims> _ledger;

    // Set while preparing, read-only once served (prepare runs before anyone else calls in).
    AVRational _videoTimeBase{1, 90000};
    double _sourceVideoTbSeconds = 0;
    double _durationSeconds = 0;
    int64_t _sourceBitrate = 0;
    std::optional<int64_t> _sourcePeakBitrate;
    int64_t _firstKeyframePts = 0;
    bool _planBoundariesClaimRandomAccess = false;
    PlanBoundaryAxis _planBoundaryAxis = PlanBoundaryAxis::decode;
    int64_t _planKeyframeAdvanceTicks = 0;
    std::vector<int64_t> _planKeyframeReachTicks;
    std::vector<int64_t> _indexKeyframes;
    int _initialProducerBaseIndex = 0;
    int32_t _videoStreamIndex = -1;
    std::string _codecsString;
    std::optional<std::string> _supplementalCodecs;
    HLSVideoRange _videoRange = HLSVideoRange::sdr;
    std::optional<double> _frameRate;
    AVRational _frameRateRational{0, 1};
    std::pair<int, int> _resolution{0, 0};
    std::optional<std::string> _audioLanguage;
    std::optional<int> _audioChannelCount;
    bool _audioIsAtmosStreamCopy = false;
    bool _yieldsStills = true;
    int64_t _videoFallbackDurationPts = 0;
    int64_t _audioFallbackDurationPts = 0;
    bool _preparedServe = false;
    bool _servingMasterPlaylist = false;

    // --- restartLock ---
    std::mutex _restartGate; // serialises whole restarts; taken before restartLock
    std::mutex _restartLock;
    uint64_t _sessionEpoch = 0;
    std::shared_ptr<Demuxer> _demuxer;
    std::shared_ptr<Demuxer> _preopenedDemuxer;
    std::shared_ptr<Demuxer> _restartReopenDemuxer;
    std::vector<std::shared_ptr<Demuxer>> _retiredDemuxers; // replaced by restarts; closed by stop
    bool _restartInFlight = false;
    std::optional<int> _pendingRestart;
    bool _pendingRestartAuthoritative = false;
    std::shared_ptr<SegmentCache> _cache;
    std::shared_ptr<VideoSegmentProvider> _provider;
    std::shared_ptr<HLSLocalServer> _server;
    std::shared_ptr<HLSSegmentProducer> _producer;
    std::unique_ptr<RetentionClaims::Claim> _retentionClaim;
    int64_t _retentionBudgetBytes = 0;
    int64_t _sessionCacheBaseEffectiveBytes = 0;
    std::optional<int64_t> _sessionCacheVolumeSafetyLimitBytes;
    std::optional<HLSSegmentProducer::StreamConfig> _savedVideoConfig;
    std::optional<HLSSegmentProducer::AudioConfig> _savedAudioConfig;
    std::vector<std::shared_ptr<OwnedCodecParameters>> _ownedCodecParams;
    SegmentPlan _segmentPlan;
    std::optional<HLSSegmentProducer::PumpExitReason> _installedProducerExit;
    std::optional<std::pair<uint64_t, std::string>> _vodVideoConfigurationMismatch;

    // --- anchorShiftLock (after restartLock) ---
    std::mutex _anchorShiftLock;
    std::optional<uint64_t> _installedProducerEpoch;
    std::map<int, EpochAxis> _epochAxisByIndex;
    double _placementOffsetSeconds = 0;
    double _lastPlacementDisplacement = 0;
    std::map<int, std::pair<int, bool>> _segmentDeliveryByIndex; // serial, delivered
    int _segmentDeliverySerial = 0;
    std::optional<PublishedPlacement> _lastPublishedPlacement;
    std::optional<int> _firstDeliveredIndexSinceSeek;
    int _lastPlacedIndex = -1;
    std::optional<RecutMark> _recutMark;
    std::mutex _gateOpenLock;
    std::condition_variable _gateOpenCondition;
    std::optional<std::pair<int, EpochAxis>> _lastGateOpen;
    std::mutex _shiftLock;
    double _playlistShiftSeconds = 0;

    // --- retiredCounterLock ---
    std::mutex _retiredCounterLock;
    int64_t _retiredDemuxerBytes = 0;
    int64_t _retiredMuxedBytes = 0;
    int64_t _retiredProducerRestarts = 0;
};

} // namespace nimbra
