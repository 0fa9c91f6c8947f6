#pragma once

#include "demux/avio_provider.h"
#include "demux/demuxer_error.h"
#include "demux/demuxer_open_profile.h"
#include "demux/io_reader_capabilities.h"
#include "demux/timestamp_repair_session.h"
#include "platform/engine_clock.h"
#include "platform/executor.h"
#include "types/playback_enums.h"
#include "types/probe_control.h"
#include "types/track_info.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVInputFormat;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace nimbra {

// Frees a packet through the packet census.
struct CensusPacketDeleter {
    void operator()(AVPacket* packet) const;
};
// A packet handed out by the demuxer: the caller owns it.
using OwnedPacket = std::unique_ptr<AVPacket, CensusPacketDeleter>;

class DASHSourceOpener;

enum class DemuxerOpenStage { sourceOpened, containerOpened, streamsProbed };

// What FFmpeg's interrupt callback consults: a close request, the probe's deadline, limits and
// cancellation, and a byte ceiling for opens without a custom provider.
class DemuxInterrupt {
public:
    std::shared_ptr<ProbeControl> probeControl;
    std::atomic<AVIOContext*> pb{nullptr};
    std::atomic<int64_t> ceiling{INT64_MAX};
    std::atomic<bool> inputCeilingHit{false};

    void setCloseRequested() { _closeRequested = true; }
    bool closeRequested() const { return _closeRequested; }
    // FFmpeg's interrupt callback: 1 stops the blocking call in progress.
    static int shouldInterrupt(void* opaque);

private:
    std::atomic<bool> _closeRequested{false};
};

// The engine's one wrapper around an FFmpeg format context. Every component that needs
// packets creates its own, opens it on an address or a byte source, reads packets, seeks, asks
// for tracks, chapters and metadata, and closes it. FFmpeg never opens a network address by
// itself: HTTP(S) addresses are read by the network byte reader (AVIOReader, made at the
// NetworkSourceProviders seam), every other byte source through a CustomIOReaderBridge.
class Demuxer {
public:
    using Headers = std::map<std::string, std::string>;

    struct TrackSnapshot {
        int32_t videoStreamIndex = -1;
        int32_t audioStreamIndex = -1;
        int32_t firstAudioStreamIndexByType = -1;
        std::vector<TrackInfo> audioTracks;
        std::vector<TrackInfo> subtitleTracks;
        std::set<int32_t> subtitleStreamIndices;
        std::set<int32_t> splitDisplaySetSubtitleStreamIndices;
    };
    struct RawContainerChapter {
        double start = 0;
        double end = 0;
        std::optional<std::string> title;
        bool operator==(const RawContainerChapter&) const = default;
    };
    struct ContainerChapterSource {
        std::vector<RawContainerChapter> chapters;
        std::optional<double> containerDuration;
        double formatStartSeconds = 0;
        double sourceStartOrigin = 0;
        bool operator==(const ContainerChapterSource&) const = default;
    };
    struct UnresolvableAudioStream {
        int index = 0;
        std::string codec;
        bool operator==(const UnresolvableAudioStream&) const = default;
    };
    enum class RepositionOutcome { landed, stalled, superseded };

    Demuxer();
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // Set by the creator before the open.
    std::function<void(ReaderNetworkPhase)> onNetworkPhaseChanged;
    std::function<bool()> playIntentProvider;
    std::function<void(DemuxerOpenStage)> onOpenProgress;

    // --- opening and closing (each open throws; every open fails with openFailed(-1) once a
    // close was requested) ---
    void openURL(const std::string& url, const Headers& headers = {},
                 const DemuxerOpenProfile& profile = DemuxerOpenProfile::playback(), bool isLive = false,
                 std::optional<int> discTitle = std::nullopt);
    // The reader stays the caller's: the demuxer never closes it.
    void openReader(std::shared_ptr<IOReader> reader, const std::optional<std::string>& formatName = std::nullopt,
                    const DemuxerOpenProfile& profile = DemuxerOpenProfile::playback(), bool isLive = false,
                    std::optional<int> discTitle = std::nullopt, const std::string& sourceName = std::string());
    void openSource(const std::string& url, const Headers& headers, bool isLive, std::optional<int> discTitle);
    void open(std::shared_ptr<AVIOProvider> provider, const AVInputFormat* format, bool isLive);
    // A DASH manifest, opened as one virtual MP4 through the DASH opener.
    void openDASH(const std::string& url, const Headers& headers);
    // Closes and forgets the reader the demuxer made for itself.
    void releaseOwnedSourceReader();
    // Lets FFmpeg open the address itself (local files, schemes other than http and https).
    void openFFmpegURL(const std::string& url);
    // Any thread: makes every blocked FFmpeg call return and every later open fail.
    void requestClose();
    // Closes the container and releases the provider and the owned reader. Repeatable.
    void close();

    std::optional<int> openTransportFailureCode() const;
    std::map<DemuxerOpenStage, EngineClock::TimePoint> openStageTimes() const;
    void setProbeControl(std::shared_ptr<ProbeControl> control) { _interrupt->probeControl = std::move(control); }

    // --- streams, tracks and metadata ---
    int32_t videoStreamIndex();
    int32_t audioStreamIndex();
    int32_t firstAudioStreamIndex();
    std::vector<TrackInfo> audioTracks();
    std::vector<TrackInfo> subtitleTracks();
    std::set<int32_t> subtitleStreamIndices();
    std::set<int32_t> transportStreamPGSStreamIndices();
    AVStream* stream(int32_t index);
    int32_t primaryStreamIndex();
    bool isVideoStream(int32_t index);
    void keepOnlyStreams(const std::set<int32_t>& indices, int32_t keyframesOnlyIndex);
    double sourceOriginSeconds();
    MediaMetadata mediaMetadata();
    std::vector<FontAttachment> fontAttachments();
    std::optional<ContainerChapterSource> containerChapterSource();
    std::vector<ChapterInfo> chapters();
    std::optional<std::string> formatName() const;
    // The caller holds the access lock.
    std::optional<std::vector<uint8_t>> attachedPictureData();
    int64_t estimatedBitRate() const;
    double durationSeconds();
    std::vector<UnresolvableAudioStream> unresolvableAudioStreams() const { return _unresolvableAudioStreams; }
    std::set<int32_t> generatedPTSStreams() const { return _generatedPTSStreams; }
    int attachedPictureStreamsReclassified() const { return _attachedPictureStreamsReclassified; }
    bool providerIsSeekable();
    // Bytes the AVIO provider fetched so far; 0 without one (FFmpeg reads the source itself).
    int64_t bytesFetched() const;
    void setNetworkPhaseObserver();
    void setPlayIntentProvider();

    static std::vector<TrackInfo> trackList(AVFormatContext* context, int mediaType, Demuxer* demuxer);
    static int64_t streamBitRate(const AVStream* stream);
    static std::vector<ChapterInfo> chapterInfos(std::vector<RawContainerChapter> chapters,
                                                 std::optional<double> containerDuration);
    static std::vector<ChapterInfo> chapterInfos(std::vector<RawContainerChapter> chapters,
                                                 std::optional<double> containerDuration, double origin);
    static std::optional<int64_t> timestamp(double seconds, int num, int den);
    // The timestamp validity rule: within ±(2^62 − 1) and, with a usable time base, below
    // 4,000,000,000 seconds.
    static bool isValidTimestamp(int64_t value, int num, int den);
    static bool isValidDuration(int64_t value, int num, int den);

    // --- reading ---
    // The next packet for a consumer; none at the end of the source. Throws the read's failure.
    OwnedPacket nextPacket();
    // As nextPacket; throws CancellationError when `keepGoing` answers false.
    OwnedPacket nextPacket(const std::function<bool()>& keepGoing);
    // The source read without peeked packets and repair session; the access lock is held.
    OwnedPacket readPacket();
    AVPacket* sanitizeTimestamps(AVPacket* packet);
    std::shared_ptr<H264TimestampRepairSession> compositionRepairSession();
    void primeCompositionRepair();
    void primeCompositionRepairLocked();
    void discardPeekedPackets();
    std::vector<std::pair<int64_t, int64_t>> keyframeIndex(int32_t streamIndex);
    int64_t compositionRepairDecodeLead();
    void surveyPacketFraming(int maxPackets, int32_t streamIndex, int& sampled, int& lengthPrefixed, int& startCodes,
                             int sampleLimit);

    // --- seeking ---
    bool seek(double seconds);
    bool seekStream(int32_t streamIndex, double seconds, double deadlineSeconds);
    // Runs the bounded seek on `queue` and reports the outcome to `completion` there.
    void seekBounded(double seconds, int32_t anchorStreamIndex, double timeout, const std::shared_ptr<Executor>& queue,
                     std::function<bool()> isSuperseded, std::function<void(RepositionOutcome)> completion);
    bool seekForward(int32_t streamIndex, int64_t timestamp);
    bool seekToByte(int64_t position);
    std::optional<double> landingTime();
    bool seekByByteEstimate(double targetSeconds, double durationSeconds, double deadlineSeconds);
    double streamStartSeconds(int32_t streamIndex);
    std::shared_ptr<TimeSeekableIOReader> timeSeekableReader();
    void beginIndexPass();
    void endIndexPass();
    void notePlaybackReposition();
    bool timestampSeekUnreliable();
    void setTimestampSeekUnreliable(bool value);

    // --- read byte budget ---
    void setReadByteBudget(int64_t count);
    void clearReadByteBudget();
    bool readByteBudgetExhausted();

    std::recursive_mutex& accessLock() { return _accessLock; }
    AVFormatContext* formatContext() const { return _formatContext; }

private:
    std::shared_ptr<AVIOProvider> provider() const;
    // A close request fails the open at once; otherwise the profile and the open's clock are set.
    void beginOpen(const DemuxerOpenProfile& profile);
    void recordStage(DemuxerOpenStage stage);
    void writeTimings(const std::optional<std::string>& suffix);
    void runStreamInformation(AVFormatContext* context);
    // The stages after avformat_open_input: stream information and the stream table.
    void finishContainerOpen(AVFormatContext* context);
    // Keeps the transport failure a network provider recorded (none for any other provider).
    void recordOpenTransportFailure(const std::shared_ptr<AVIOProvider>& provider);
    // Why a network provider gave its source up (none for any other provider, or before).
    static std::optional<AVIOReaderError> readFailureOf(const std::shared_ptr<AVIOProvider>& provider);
    void refreshStreamTable();
    TrackSnapshot computeSnapshot();
    void detectHLG();
    OwnedPacket containerRead();
    OwnedPacket nextPacketLocked(const std::function<bool()>* keepGoing);
    // The next packet of the source, past the peeked packets, through the composition repair
    // session when one runs, with sanitised timestamps. At the end of the source the session
    // releases what it held back only when `finishAtEnd` is set (the packet walks that fill the
    // peek queue leave it holding). `keepGoing` is asked after every packet the session keeps.
    OwnedPacket nextSourcePacket(const std::function<bool()>* keepGoing, bool finishAtEnd);
    void reclassifyAttachedPictures(AVFormatContext* context);
    std::vector<int> hideUndecodableAudioStreams(AVFormatContext* context);
    void markGeneratedPTSStreams(AVFormatContext* context);
    void prepareSeek();
    void finishSeek();
    // Repositions a time-seekable reader to `seconds` of its media (negative: its start) and
    // resets the I/O context's buffer and end flag after it; false when the reader refuses.
    bool seekReaderToSeconds(TimeSeekableIOReader& reader, double seconds);
    bool crossedUnreadFragment(AVStream* stream, int64_t timestamp);
    double sourceOriginLocked();
    template <typename T, typename F>
    T snapshotAnswer(F compute, T TrackSnapshot::*field);

    AVFormatContext* _formatContext = nullptr;
    std::recursive_mutex _accessLock;
    mutable std::mutex _providerLock;
    std::optional<int> _openTransportFailureCode;
    std::shared_ptr<AVIOProvider> _avioProvider;
    std::shared_ptr<IOReader> _ownedSourceReader;
    // The DASH opener while its open() blocks, so that a close request can cancel it.
    std::shared_ptr<DASHSourceOpener> _pendingDASHOpener;
    mutable std::mutex _closeRequestLock;
    bool _closeRequested = false;
    DemuxerOpenProfile _openProfile = DemuxerOpenProfile::playback();
    std::mutex _streamTableLock;
    std::condition_variable _streamTableCondition;
    std::vector<AVStream*> _streamTable;
    int _streamTableSize = 0;
    int _streamUsers = 0;
    TrackSnapshot _trackSnapshot;
    std::shared_ptr<H264TimestampRepairSession> _compositionRepair;
    bool _compositionRepairEvaluated = false;
    std::deque<OwnedPacket> _peekedPackets;
    std::set<int32_t> _generatedPTSStreams;
    int _attachedPictureStreamsReclassified = 0;
    std::optional<EngineClock::TimePoint> _openStartedAt;
    std::map<DemuxerOpenStage, EngineClock::TimePoint> _openStageTimes;
    std::vector<UnresolvableAudioStream> _unresolvableAudioStreams;
    bool _implausibleTimestampLogged = false;
    bool _timestampSeekUnreliable = false;
    std::unique_ptr<DemuxInterrupt> _interrupt;
};

} // namespace nimbra
