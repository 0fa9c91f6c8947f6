#pragma once

#include "hls_server/segment_provider.h"
#include "platform/engine_clock.h"
#include "segment_cache/clock_condition.h"
#include "segment_cache/live_policy.h"
#include "segment_cache/segment_body.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

class LiveDVRRetentionPolicy;
class SegmentCache;

// Where the I-frame rendition's init segment and fragments come from.
class IFrameSegmentSource {
public:
    virtual ~IFrameSegmentSource() = default;
    virtual IFrameRenditionFormat format() const = 0;
    virtual std::optional<std::vector<uint8_t>> initSegment() = 0;
    virtual std::optional<std::vector<uint8_t>> fragment(int entryIndex) = 0;
};

// What the local HLS server reads one loopback session through: playlist attributes, the
// segment list, init segment versions, media segment bytes (from the segment cache, waiting
// for the producer or moving it where the player went), the I-frame rendition and the live
// window's decisions. Any thread may call any requirement.
class VideoSegmentProvider final : public HLSSegmentProvider, public std::enable_shared_from_this<VideoSegmentProvider> {
public:
    struct Segment {
        double startSeconds = 0;
        double durationSeconds = 0;
        bool discontinuous = false;
    };

    struct Config {
        std::shared_ptr<SegmentCache> cache;
        std::vector<Segment> segments;
        bool isLive = false;
        bool servesSegmentsProgressively = false;
        bool sequentialAppendPlaylist = false;
        LiveWindowSizing baseLiveWindowSizing;
        std::shared_ptr<LiveDVRRetentionPolicy> nativeLiveDVRPolicy;
        bool allowsBoundedDegradedStart = false;
        std::optional<double> startupGraceSeconds;
        std::optional<double> singleSegmentStartupMinimumSeconds;
        bool boundedStartFloorsAtHoldback = LiveStartupPolicy::processWide().boundedStartFloorsAtHoldback;
        bool firstServeLatchCoversEngineCut = LiveStartupPolicy::processWide().firstServeLatchCoversEngineCut;
        std::optional<bool> blockingReloadOverride;
        std::string codecsString;
        std::optional<std::string> supplementalCodecsString;
        std::pair<int, int> resolution{0, 0};
        HLSVideoRange videoRange = HLSVideoRange::sdr;
        std::optional<std::string> videoLayout;
        std::optional<double> frameRate;
        std::optional<std::string> hdcpLevel;
        int64_t sourceBitrate = 0;
        std::optional<int64_t> sourcePeakBitrate;
        int64_t bridgedAudioPeakBitrate = 0;
        std::optional<std::string> audioLanguage;
        std::optional<int> audioChannelCount;
        bool audioIsAtmosStreamCopy = false;
        bool nativeSubtitleWholeProgram = false;
        std::function<double()> currentShiftSeconds;
        std::function<void(int)> segmentPlacedHandler;
        std::function<void(int, bool)> segmentServedHandler;
        std::function<void(int)> restartHandler;
        std::function<void(int)> unrecoverableGapHandler;
        std::function<bool()> restartActivity;
        std::function<std::optional<int>()> activeProducerBase;
        std::function<bool()> producerFinished;
        int lastRestartIndex = 0;
        double repositionWaitSlice = 8;
        double sparseHoleWaitSlice = 2;
        double repositionRideCapSeconds = 90;
        double forwardBackpressureWaitSeconds = 30;
        double slowServeThresholdSeconds = 2;
        // The display name of a language code in the user's language; none: show the code.
        std::function<std::optional<std::string>(const std::string&)> languageDisplayName;
        std::shared_ptr<EngineClock> clock; // none: the cache's clock
    };

    static constexpr int nearRestartSlack = 2;
    static constexpr int producerReach = 8;
    static constexpr int restartAttempts = 3;
    static constexpr int liveSoundMemory = 1024;
    static constexpr int liveRecentDurationsKept = 20;

    static std::shared_ptr<VideoSegmentProvider> create(Config config);

    // --- HLSSegmentProvider ---
    std::optional<std::vector<uint8_t>> initSegment() override;
    SegmentFetch fetchSegment(int index, std::function<void()> onSlowServe) override;
    std::optional<std::filesystem::path> segmentFileURL(int index) override;
    void segmentServed(int index, bool delivered) override;
    void noteProgressiveChunkServed(int index) override;
    int segmentCount() override;
    double segmentDuration(int index) override;
    bool startsDiscontinuity(int index) override;
    int initVersion(int segment) override;
    std::optional<std::vector<uint8_t>> initSegment(int version) override;
    std::optional<bool> vodListingComplete() override;
    bool canBlockReload() override;
    int livePlaylistEpoch() override;
    std::optional<int> retiredPlaylistEnd(int epoch) override;
    int liveTargetDuration(int epoch, double longestSegment) override;
    std::optional<std::string> masterPlaylistOverride() override { return std::nullopt; }
    std::optional<std::string> masterCodecs() override { return _codecsString; }
    std::optional<std::pair<int, int>> resolution() override { return _resolution; }
    std::optional<HLSVideoRange> videoRange() override { return _videoRange; }
    std::optional<std::string> videoLayout() override { return _videoLayout; }
    std::optional<int64_t> peakBandwidth() override;
    std::optional<std::string> supplementalCodecs() override { return _supplementalCodecsString; }
    std::optional<double> frameRate() override { return _frameRate; }
    std::optional<int64_t> averageBandwidth() override;
    std::optional<std::string> hdcpLevel() override { return _hdcpLevel; }
    std::optional<std::string> closedCaptions() override { return std::string("NONE"); }
    std::optional<AudioRendition> audioRendition() override;
    std::optional<std::string> audioChannels() override;
    std::vector<SubtitleRendition> subtitleRenditions() override { return {}; }
    bool subtitleWholeProgram() override { return _nativeSubtitleWholeProgram; }
    std::optional<std::string> subtitleSegmentText(int, int) override { return std::nullopt; }
    bool hasIFrameRendition() override;
    std::optional<IFrameRenditionFormat> iFrameRenditionFormat() override;
    std::optional<std::vector<uint8_t>> iFrameInitSegment() override;
    std::optional<std::vector<uint8_t>> iFrameSegment(int index) override;
    MediaPlaylistWindow mediaPlaylistWindow() override;
    void awaitLiveStartup(double timeout) override;
    std::optional<double> liveHoldBackFloor() override { return _baseLiveWindowSizing.edgeCushionSeconds; }
    bool awaitMediaSequence(int sequence, double timeout) override;
    bool awaitFirstListedSegment(double timeout) override;
    bool liveWindowClosed() override;
    std::optional<LiveRejoinStart> liveRejoinStart() override;
    void noteServedRejoinPlacement(int firstIndex, double timeOffset) override;
    void noteServedLiveAxis(int firstIndex) override;
    double blockingReloadTimeout() override;

    // --- segment fetch ---
    // The fetch without a slow-serve signal: the cache's answer, a wait for the producer, or
    // a producer restart at the index, bounded by the provider's wait slices.
    std::optional<SegmentBody> fetchSegmentBody(int index);
    void declareTarget(int index);
    bool isWithinReach(int index);

    enum class ServeOutcome { bytes, progressive, nothing };
    // Writes the serve line of one answered media segment request.
    void logSegmentServe(int index, ServeOutcome outcome, int64_t bytes, EngineClock::TimePoint startedAt,
                         bool restarted);

    // --- the engine's side ---
    // Appends live segment `index` (which must equal the count) and wakes the waiters.
    bool appendLiveSegment(int index, bool discontinuous, double startSeconds, double durationSeconds);
    void appendSequentialSegment(int index, double durationSeconds);
    void recordLiveSegmentSound(int index, double first, double last);
    struct LiveSound {
        int segmentIndex;
        double secondsIntoSegment;
        double segmentStartSeconds;
        std::optional<std::pair<double, double>> sound;
    };
    std::optional<LiveSound> liveSegmentSound(double atSeconds);
    std::optional<LiveRejoinStart> liveRejoin(double atSeconds);
    int segmentIndex(double atSeconds);
    std::optional<double> earliestHeldSegmentStart();
    std::optional<double> latestHeldSegmentEnd();
    struct StoredSegment {
        int index;
        double startSeconds;
        double durationSeconds;
        std::filesystem::path file;
    };
    std::optional<StoredSegment> storedSegment(double containing);
    bool isSegmentStored(int index);
    std::pair<int, int> currentTargetFoldCount();
    int liveResidentCap();
    void cancelWaiters();
    void haltLiveProduction();
    void endSequentialSource();
    void abortSequentialStartup();
    void attachIFrameSource(std::shared_ptr<IFrameSegmentSource> source);
    void detachIFrameSource();
    void clearLiveOutageEndlistLatch();
    // While the window is served as finished, the player still has listed segments ahead.
    bool hasOutageRunway();
    // The window was closed for an outage and the source is on time again.
    bool sourceResumedAfterEndlist();
    // Seconds the player holds ahead of its position (set by the engine after construction).
    void setConsumerBufferedSecondsProvider(std::function<std::optional<double>()> provider);
    void sealTargetDuration(int seconds);

    uint64_t mediaFetchCount();
    uint64_t progressiveChunkCount();
    int lastRestartIndex();
    const std::shared_ptr<SegmentCache>& cache() const { return _cache; }

private:
    explicit VideoSegmentProvider(Config& config);

    std::vector<Segment> liveSegmentsCopy();
    std::optional<Segment> segmentAt(int index);
    int marchFront();
    void restartAt(int index);
    std::optional<SegmentBody> waitFor(int index, double seconds, bool allowProgressive);
    std::optional<SegmentBody> answer(int index, std::optional<SegmentBody> body, EngineClock::TimePoint startedAt,
                                      bool restarted);
    std::optional<SegmentBody> restartLoop(int index, bool escalated, EngineClock::TimePoint startedAt);
    LiveWindowSizing sizingInForce() const;
    std::optional<double> meanRecentDuration() const; // stateLock held
    void applyLiveFloor(int firstVisible);
    void noteWindowSlid(int firstVisible, int consumerTarget);
    bool liveDeliveryStalled();
    int retiredPlaylistCount();
    struct OutageReading {
        std::optional<double> target;  // sealed target duration
        std::optional<double> silence; // since the last finalized segment
        bool late = false;
        double silenceLimit = 0;
    };
    OutageReading readOutage() const; // stateLock held
    void wakeAll();
    std::shared_ptr<IFrameSegmentSource> iFrameSource();
    static void log(const std::string& line);
    // A number in a C format ("%.1f", "%.3f", ...), as the log lines write them.
    static std::string formatted(const char* format, double value);

    const std::shared_ptr<SegmentCache> _cache;
    std::vector<Segment> _segments;
    std::mutex _iFrameSourceLock;
    std::shared_ptr<IFrameSegmentSource> _iFrameSource;
    const bool _isLive;
    const bool _servesSegmentsProgressively;
    const bool _sequentialAppendPlaylist;
    const LiveWindowSizing _baseLiveWindowSizing;
    const std::shared_ptr<LiveDVRRetentionPolicy> _nativeLiveDVRPolicy;
    const bool _allowsBoundedDegradedStart;
    const std::optional<double> _startupGraceSeconds;
    const std::optional<double> _singleSegmentStartupMinimumSeconds;
    bool _didLogStartupPolicy = false;
    const bool _boundedStartFloorsAtHoldback;
    const bool _firstServeLatchCoversEngineCut;
    bool _didAccountForFirstServe = false;
    bool _didAccountForRepeatServe = false;
    bool _firstManifestServed = false;
    const std::optional<bool> _blockingReloadOverride;
    const std::string _codecsString;
    const std::optional<std::string> _supplementalCodecsString;
    const std::pair<int, int> _resolution;
    const HLSVideoRange _videoRange;
    const std::optional<std::string> _videoLayout;
    const std::optional<double> _frameRate;
    const std::optional<std::string> _hdcpLevel;
    const int64_t _sourceBitrate;
    const std::optional<int64_t> _sourcePeakBitrate;
    const int64_t _bridgedAudioPeakBitrate;
    const std::optional<std::string> _audioLanguage;
    const std::optional<int> _audioChannelCount;
    const bool _audioIsAtmosStreamCopy;
    const bool _nativeSubtitleWholeProgram;
    const std::function<double()> _currentShiftSeconds;
    const std::function<void(int)> _segmentPlacedHandler;
    const std::function<void(int, bool)> _segmentServedHandler;
    const std::function<void(int)> _restartHandler;
    const std::function<void(int)> _unrecoverableGapHandler;
    const std::function<bool()> _restartActivity;
    const std::function<std::optional<int>()> _activeProducerBase;
    const std::function<bool()> _producerFinished;
    const std::function<std::optional<std::string>(const std::string&)> _languageDisplayName;
    const double _repositionWaitSlice;
    const double _sparseHoleWaitSlice;
    const double _repositionRideCapSeconds;
    const double _forwardBackpressureWaitSeconds;
    const double _slowServeThresholdSeconds;

    std::mutex _stateLock; // taken inside the first-segment condition's mutex, never around it
    ClockCondition _firstSegmentCondition;
    int _parkedWaiters = 0;
    bool _waitersCancelled = false;

    int _forwardMissIndex = std::numeric_limits<int>::min();
    int _forwardMissFront = std::numeric_limits<int>::min();
    int _lastRestartIndex;
    bool _liveProductionHalted = false;
    std::optional<int> _sealedTargetDuration;
    std::vector<std::pair<int, int>> _retiredLivePlaylists; // (target duration, end index)
    std::optional<EngineClock::TimePoint> _lastLiveSegmentFinalizedAt;
    bool _liveDeliveryStalledLatched = false;
    bool _liveOutageEndlistLatched = false;
    bool _liveOutageSourceLateNoted = false;
    double _liveOutageEpisodeMaxSilence = 0;
    double _liveOutageEpisodeMinDepth = std::numeric_limits<double>::max();
    std::function<std::optional<double>()> _consumerBufferedSecondsProvider;
    std::optional<LiveRejoinStart> _liveRejoinStart;
    std::optional<std::pair<double, double>> _servedLiveRejoinPlacement;
    std::optional<double> _servedLiveItemAxisOutputSeconds;
    int _refreshCounter = 0;
    int _liveFirstVisible = 0;
    int _discontinuitySequence = 0;
    std::vector<double> _liveRecentDurations;
    bool _loggedLiveWindowClamp = false;
    bool _liveConsumerOutsideWindowLatched = false;
    std::vector<double> _seqDurations;
    bool _seqEnded = false;
    bool _seqStartupAborted = false;
    int _seqAdvertisableCount = 0;
    std::map<int, std::pair<double, double>> _liveSegmentSound;
    uint64_t _progressiveChunkCount = 0;
    uint64_t _mediaFetchCount = 0;
};

} // namespace nimbra
