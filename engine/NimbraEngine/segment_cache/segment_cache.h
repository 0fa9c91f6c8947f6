#pragma once

#include "platform/engine_clock.h"
#include "platform/serial_queue.h"
#include "segment_cache/clock_condition.h"
#include "segment_cache/segment_body.h"
#include "types/session_cache_status.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace nimbra {

class LiveDVRRetentionPolicy;

enum class SessionCacheFailureReason { sessionDirectoryCreationFailed, writeFailed, adoptFailed, staleSweepFailed, cleanupFailed };
enum class SessionCacheCapability { inactive, active, unsupported };
std::string_view toString(SessionCacheFailureReason reason);
std::string_view toString(SessionCacheCapability capability);

// What the cache knows of a staging file a progressive reader follows.
struct StagingState {
    enum class Kind { writing, sealed, untracked };
    Kind kind = Kind::untracked;
    int64_t bytes = 0; // final size when sealed
    bool operator==(const StagingState&) const = default;
};

// The on-disk segment store of one loopback session. The producer hands it finished
// segments (moved from their staging files into the session folder and indexed by plan
// index); the provider and the engine read whole segments memory-mapped, follow segments
// still being written, and read the init segments. Retention keeps the stored set bounded.
// One mutex (with its condition) guards all bookkeeping; file work runs outside it.
class SegmentCache : public std::enable_shared_from_this<SegmentCache> {
public:
    using Path = std::filesystem::path;
    using Bytes = std::vector<uint8_t>;
    using WallTime = std::chrono::system_clock::time_point;

    struct VideoReach {
        enum class Kind { syncAt, none };
        Kind kind = Kind::none;
        double offsetSeconds = 0; // syncAt: first sync sample after the planned start
        static VideoReach syncAt(double offset) { return {Kind::syncAt, offset}; }
        static VideoReach noSync() { return {}; }
        bool operator==(const VideoReach& other) const
        {
            return kind == other.kind && (kind == Kind::none || offsetSeconds == other.offsetSeconds);
        }
    };

    struct Config {
        int forwardWindow = 0;
        int backwardWindow = 20;
        int64_t retentionBudgetBytes = 0;
        std::optional<Path> rootDirectory; // none: defaultRootDirectory()
        std::string sessionName;
        WallTime now = std::chrono::system_clock::now(); // reference time of the stale sweep
        std::shared_ptr<LiveDVRRetentionPolicy> nativeLiveDVRPolicy;
        std::function<void()> onResidentSetChanged;
        std::shared_ptr<EngineClock> clock; // none: the engine's shared clock
    };

    struct SweepResult {
        int inspected = 0;
        int removed = 0;
        int failures = 0;
        bool operator==(const SweepResult&) const = default;
    };

    static constexpr const char* liveMarkerName = "session.lock";
    static constexpr int staleAgeSeconds = 3600;
    static constexpr int sweepInspectionCap = 128;
    static constexpr int sweepRemovalCap = 16;
    static constexpr std::size_t sealedStagingMemory = 64;

    // Never fails: problems land in the status, the storage latch and the log.
    static std::shared_ptr<SegmentCache> create(Config config);
    ~SegmentCache();
    SegmentCache(const SegmentCache&) = delete;
    SegmentCache& operator=(const SegmentCache&) = delete;

    // The private per-user root: "nimbra-segments" in the user's cache folder
    // ($XDG_CACHE_HOME/orvane, else ~/.cache/orvane).
    static Path defaultRootDirectory();
    // Creates `root` (and missing parents) owner-only; refuses a root that is a link, not a
    // directory or owned by another user, and takes group and other rights off our own.
    static std::error_code preparePrivateRoot(const Path& root);
    // A descriptor holding an exclusive flock on `folder`/session.lock, or -1.
    static int acquireLiveMarker(const Path& folder, std::string_view logPrefix);
    // Removes folders of `root` older than an hour whose live marker nobody holds. Never
    // follows links; a folder's age is its birth time, else its modification time.
    static SweepResult sweepStaleSessions(const Path& root, std::string_view sparing, WallTime now,
                                          int maxInspected, int maxRemoved);
    static bool isOutOfSpaceError(const std::error_code& error);

    // --- writer side (the producer's pump) ---
    void recordSegmentLocation(int index, const Path& staging);
    void clearSegmentLocation(int index);
    bool adoptSegment(int index, const Path& staging, int64_t bytes, VideoReach reach);
    void recordFold(int first, int end);
    void markStorageExhausted();
    void setProducerParked(bool parked);

    // --- reader side ---
    std::optional<SegmentBody> waitForSegment(int index, bool allowProgressive, double timeoutSeconds);
    std::optional<Path> segmentFileURL(int index);
    void dropVanishedEntries(int index, const Path& missing);
    StagingState stagingState(int index, const Path& stagingPath);

    // --- init segments ---
    void setInitSegment(Bytes data);
    void recordInitSegment(Bytes data, int fromSegment);
    int initSegmentVersion(int forSegment);
    std::optional<Bytes> initSegment(int forVersion);
    std::optional<Bytes> waitForInitSegment(double timeoutSeconds);

    // --- lifecycle ---
    bool restoreSessionDirIfMissing();
    SessionCacheCleanupResult close(SessionCacheCleanupReason reason);

    // --- retention ---
    void declareTarget(int index);
    void evictBelow(int index);
    void raiseNativeLiveRetentionFloor(int index);
    void startNativeLiveExpiry();
    bool enforceLiveExpiry(std::optional<int> segmentLimit);
    int64_t pinnedBytes();

    // --- queries ---
    SessionCacheStatus residencySnapshot(SessionCacheRoute route, std::optional<int64_t> requestedBudgetBytes,
                                         std::optional<int64_t> volumeSafetyLimitBytes,
                                         int64_t baseEffectiveBudgetBytes, SessionCacheCapability capability);
    std::vector<std::pair<int, int>> residentRanges();
    int storedSegmentCount();
    std::optional<int64_t> averageSegmentBytes();
    int storedRunStart(int endingAt);
    std::optional<VideoReach> videoReach(int forSegment);
    int64_t measuredDiskBytes();
    int64_t totalBytes();
    bool storageExhausted();
    std::optional<SessionCacheFailureReason> lastFailure();

    // --- reads combined with other reads in one critical section: hold lock() ---
    std::unique_lock<std::mutex> lock() { return std::unique_lock(_condition.mutex()); }
    int64_t forwardBytes() const;
    int storedRunEnd(int from) const;
    int currentTargetIndex() const { return _currentTargetIndex; }
    int fetchFloor() const { return _fetchFloor; }
    int fetchFront() const { return _fetchFront; }
    int highestStoredIndex() const { return _highestStoredIndex; }
    void resetHighestStoredIndex() { _highestStoredIndex = -1; }
    int foldCount(int index) const;
    bool isStored(int index) const { return _entries.count(index) != 0; }
    std::optional<std::pair<int, int>> storedRange() const;
    std::size_t entryCount() const { return _entries.size(); }
    bool isClosed() const { return _closed; }
    int evictionCount() const { return _evictionCount; }
    int nativeLiveRetentionFloor() const { return _nativeLiveRetentionFloor; }

    const Path& sessionDir() const { return _sessionDir; }
    const std::shared_ptr<EngineClock>& clock() const { return _condition.sharedClock(); }
    int forwardWindow() const { return _forwardWindow; }
    int backwardWindow() const { return _backwardWindow; }

private:
    explicit SegmentCache(Config& config);
    void construct(WallTime now, const std::optional<Path>& rootDirectory, const std::string& sessionName);

    Path makeSegmentFileURL(int index);
    std::vector<Path> evictForRetention();
    void evictLive(int64_t retentionBytes, std::vector<Path>& evicted);
    void evictVODWindow(std::vector<Path>& evicted);
    void evictVODBudget(std::vector<Path>& evicted);
    void removeEntry(int index, int64_t bytes, std::vector<Path>& evicted);
    bool isPinned(int index) const;
    std::pair<int, int> vodKeepRange() const;
    int64_t entryBytesOrZero(int index) const;
    void armLiveExpiryTimer(EngineClock::TimePoint at);
    void finishEviction(std::unique_lock<std::mutex>& lock, const std::vector<Path>& evicted, bool changed);
    void notifyResidentSetChanged();
    // Takes the live marker's descriptor out under the lock and closes it outside.
    void releaseLiveMarker();

    static void log(const std::string& line);

    ClockCondition _condition;
    const std::function<void()> _onResidentSetChanged;
    const int _forwardWindow;
    const int _backwardWindow;
    const int64_t _retentionBudgetBytes;
    const std::shared_ptr<LiveDVRRetentionPolicy> _nativeLiveDVRPolicy;
    int _nativeLiveRetentionFloor = 0;
    std::shared_ptr<SerialQueue> _nativeLiveExpiryQueue;
    std::optional<TimerHandle> _nativeLiveExpiryTimer;
    std::map<int, Path> _entries;
    std::map<int, int64_t> _entryBytes;
    std::map<int, Path> _inProgress;
    std::map<Path, int64_t> _sealedFromStaging;
    std::vector<Path> _sealedStagingOrder;
    std::optional<Bytes> _initSegment;
    struct InitVersion {
        int versionID;
        int fromSegment;
        Bytes data;
    };
    std::vector<InitVersion> _initVersions;
    bool _closed = false;
    bool _producerParked = false;
    int _evictionCount = 0;
    std::optional<SessionCacheFailureReason> _lastFailure;
    std::optional<SessionCacheCleanupReason> _lastCleanupReason;
    SessionCacheCleanupResult _lastCleanupResult = SessionCacheCleanupResult::notRun;
    int _currentTargetIndex = -1;
    int _fetchFloor = -1;
    int _fetchFront = -1;
    Path _sessionDir;
    int _lockFD = -1;
    int64_t _totalBytes = 0;
    int _highestStoredIndex = -1;
    uint64_t _fileGeneration = 0;
    std::map<int, int> _foldCounts;
    std::map<int, VideoReach> _videoReaches;
    bool _storageExhaustedLatch = false;
};

} // namespace nimbra
