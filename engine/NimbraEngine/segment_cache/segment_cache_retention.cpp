// Which stored segments stay: the player's fetch position, the live and VOD retention rules,
// removal below an index, the live retention floor and the once-a-second live expiry; and
// the read-only residency queries built on the same bookkeeping.
#include "segment_cache/segment_cache.h"

#include "segment_cache/live_dvr_retention_policy.h"

#include <algorithm>
#include <cstdlib>

namespace nimbra {

namespace fs = std::filesystem;

namespace {

constexpr int newestAlwaysKept = 8;

int64_t fileSizeOrZero(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<int64_t>(size);
}

} // namespace

int64_t SegmentCache::entryBytesOrZero(int index) const
{
    auto it = _entryBytes.find(index);
    return it == _entryBytes.end() ? 0 : it->second;
}

bool SegmentCache::isPinned(int index) const
{
    const int t = _currentTargetIndex;
    const bool inPlayWindow = t >= 0 && index >= t - _backwardWindow && index <= t + _forwardWindow;
    return inPlayWindow || index > _highestStoredIndex - newestAlwaysKept;
}

std::pair<int, int> SegmentCache::vodKeepRange() const
{
    const int t = _currentTargetIndex;
    return {t - _backwardWindow, std::max(t + _forwardWindow, _highestStoredIndex)};
}

void SegmentCache::removeEntry(int index, int64_t bytes, std::vector<Path>& evicted)
{
    auto it = _entries.find(index);
    if (it == _entries.end())
        return;
    evicted.push_back(it->second);
    _entries.erase(it);
    _entryBytes.erase(index);
    _videoReaches.erase(index);
    _totalBytes -= bytes;
}

std::vector<SegmentCache::Path> SegmentCache::evictForRetention()
{
    std::vector<Path> evicted;
    std::optional<LiveDVRRetentionPolicy::Snapshot> snapshot;
    if (_nativeLiveDVRPolicy)
        snapshot = _nativeLiveDVRPolicy->snapshot(); // cache lock, then policy lock
    if (snapshot)
        evictLive(snapshot->retentionBytes, evicted);
    else if (_retentionBudgetBytes < 1)
        evictVODWindow(evicted);
    else
        evictVODBudget(evicted);
    return evicted;
}

void SegmentCache::evictLive(int64_t retentionBytes, std::vector<Path>& evicted)
{
    int64_t kept = 0;
    for (const auto& [index, file] : _entries)
        if (isPinned(index))
            kept += entryBytesOrZero(index);
    std::vector<std::pair<int, int64_t>> doomed;
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        const int index = it->first;
        if (isPinned(index))
            continue;
        const int64_t bytes = entryBytesOrZero(index);
        if (index >= _nativeLiveRetentionFloor && bytes <= std::max<int64_t>(0, retentionBytes - kept))
            kept += bytes;
        else
            doomed.emplace_back(index, bytes);
    }
    for (const auto& [index, bytes] : doomed)
        removeEntry(index, bytes, evicted);
}

void SegmentCache::evictVODWindow(std::vector<Path>& evicted)
{
    const auto [low, high] = vodKeepRange();
    std::vector<int> doomed;
    for (const auto& [index, file] : _entries)
        if (index < low || index > high)
            doomed.push_back(index);
    for (int index : doomed) {
        auto bytes = _entryBytes.find(index);
        removeEntry(index, bytes != _entryBytes.end() ? bytes->second : fileSizeOrZero(_entries[index]), evicted);
    }
    _evictionCount += static_cast<int>(doomed.size());
}

void SegmentCache::evictVODBudget(std::vector<Path>& evicted)
{
    if (_currentTargetIndex < 0)
        return; // nothing lies below a target that has not been asked for yet
    const auto [low, high] = vodKeepRange();
    int64_t running = 0;
    std::vector<std::pair<int, int64_t>> candidates;
    for (const auto& [index, file] : _entries) {
        if (index >= low && index <= high)
            running += entryBytesOrZero(index);
        else
            candidates.emplace_back(index, entryBytesOrZero(index));
    }
    const int t = _currentTargetIndex;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [t](const auto& a, const auto& b) { return std::abs(a.first - t) < std::abs(b.first - t); });
    int count = 0;
    for (const auto& [index, bytes] : candidates) {
        if (running + bytes <= _retentionBudgetBytes) {
            running += bytes;
            continue;
        }
        if (_entries.count(index)) {
            removeEntry(index, bytes, evicted);
            ++count;
        }
    }
    _evictionCount += count;
}

void SegmentCache::finishEviction(std::unique_lock<std::mutex>& guard, const std::vector<Path>& evicted, bool changed)
{
    guard.unlock();
    for (const auto& file : evicted) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    if (changed)
        notifyResidentSetChanged();
}

void SegmentCache::declareTarget(int index)
{
    std::unique_lock guard = lock();
    const int front = _fetchFront;
    int newFront;
    if (front + 1 < index || index < front - _backwardWindow) {
        _fetchFloor = index;
        newFront = index;
    } else {
        newFront = std::max(front, index);
    }
    _fetchFront = newFront;
    if (index == _currentTargetIndex)
        return;
    _currentTargetIndex = index;
    const auto evicted = evictForRetention();
    _condition.broadcast();
    finishEviction(guard, evicted, !evicted.empty());
}

void SegmentCache::evictBelow(int index)
{
    std::unique_lock guard = lock();
    std::vector<Path> removed;
    while (!_entries.empty() && _entries.begin()->first < index) {
        const auto [i, file] = *_entries.begin();
        auto bytes = _entryBytes.find(i);
        _totalBytes -= bytes != _entryBytes.end() ? bytes->second : fileSizeOrZero(file);
        if (bytes != _entryBytes.end())
            _entryBytes.erase(bytes);
        removed.push_back(file);
        _entries.erase(_entries.begin());
    }
    _evictionCount += static_cast<int>(removed.size());
    finishEviction(guard, removed, !removed.empty());
}

void SegmentCache::raiseNativeLiveRetentionFloor(int index)
{
    std::unique_lock guard = lock();
    _nativeLiveRetentionFloor = std::max(_nativeLiveRetentionFloor, index);
    const auto evicted = evictForRetention();
    _condition.broadcast();
    finishEviction(guard, evicted, !evicted.empty());
}

void SegmentCache::startNativeLiveExpiry()
{
    auto guard = lock();
    if (_closed || !_nativeLiveDVRPolicy || _nativeLiveExpiryTimer)
        return;
    if (!_nativeLiveExpiryQueue)
        _nativeLiveExpiryQueue = SerialQueue::create("com.nimbraengine.live-expiry", _condition.sharedClock());
    armLiveExpiryTimer(_condition.now() + std::chrono::seconds(1));
}

// Caller holds the lock. Each firing checks the policy and arms the next one a second later.
void SegmentCache::armLiveExpiryTimer(EngineClock::TimePoint at)
{
    std::weak_ptr<SegmentCache> weak = weak_from_this();
    auto queue = _nativeLiveExpiryQueue;
    _nativeLiveExpiryTimer = _condition.clock().scheduleAt(at, [weak, queue, at] {
        queue->post([weak, at] {
            auto cache = weak.lock();
            if (!cache)
                return;
            cache->enforceLiveExpiry(std::nullopt);
            auto guard = cache->lock();
            // Missed ticks are not made up: the next one is due a second after this one was,
            // or at once when that time has passed already.
            if (!cache->_closed && cache->_nativeLiveExpiryTimer)
                cache->armLiveExpiryTimer(std::max(at + std::chrono::seconds(1), cache->_condition.now()));
        });
    });
}

bool SegmentCache::enforceLiveExpiry(std::optional<int> segmentLimit)
{
    std::unique_lock guard = lock();
    if (_closed)
        return false;
    std::vector<Path> evicted;
    if (_nativeLiveDVRPolicy) {
        auto snapshot = _nativeLiveDVRPolicy->snapshot();
        if (snapshot && snapshot->retentionBytes == 0)
            evicted = evictForRetention();
    }
    const bool answer = !segmentLimit || static_cast<int>(_entries.size()) < *segmentLimit;
    if (!evicted.empty())
        _condition.broadcast();
    finishEviction(guard, evicted, !evicted.empty());
    return answer;
}

int64_t SegmentCache::pinnedBytes()
{
    auto guard = lock();
    int64_t sum = 0;
    for (const auto& [index, file] : _entries)
        if (isPinned(index))
            sum += entryBytesOrZero(index);
    return sum;
}

// --- queries ---

int64_t SegmentCache::forwardBytes() const
{
    int64_t sum = 0;
    for (const auto& [index, bytes] : _entryBytes)
        if (index >= _currentTargetIndex)
            sum += bytes;
    return sum;
}

SessionCacheStatus SegmentCache::residencySnapshot(SessionCacheRoute route, std::optional<int64_t> requestedBudgetBytes,
                                                   std::optional<int64_t> volumeSafetyLimitBytes,
                                                   int64_t baseEffectiveBudgetBytes, SessionCacheCapability capability)
{
    SessionCacheStatus status;
    {
        auto guard = lock();
        const auto [low, high] = vodKeepRange();
        int64_t floorBytes = 0;
        for (const auto& [index, bytes] : _entryBytes)
            if (index >= low && index <= high)
                floorBytes += bytes;
        status.playbackSafeFloorBytes = floorBytes;
        status.currentForwardBytes = forwardBytes();
        status.currentResidentBytes = _totalBytes;
        status.producerParked = _producerParked;
        status.evictionCount = _evictionCount;
        status.cleanupReason = _lastCleanupReason;
        status.cleanupResult = _lastCleanupResult;
        if (_lastFailure)
            status.lastFailure = std::string(toString(*_lastFailure));
        if (_closed)
            capability = SessionCacheCapability::inactive;
    }
    status.route = route;
    status.capability = std::string(toString(capability));
    status.requestedBudgetBytes = requestedBudgetBytes;
    status.volumeSafetyLimitBytes = volumeSafetyLimitBytes;
    status.baseEffectiveBudgetBytes = baseEffectiveBudgetBytes;
    status.effectiveBudgetBytes = std::max(baseEffectiveBudgetBytes, status.playbackSafeFloorBytes);
    status.forwardWindowSegments = _forwardWindow;
    status.backwardWindowSegments = _backwardWindow;
    status.hardWindowFloorExceeded = baseEffectiveBudgetBytes < status.playbackSafeFloorBytes;
    return status;
}

std::vector<std::pair<int, int>> SegmentCache::residentRanges()
{
    auto guard = lock();
    std::vector<std::pair<int, int>> ranges;
    for (const auto& [index, file] : _entries) {
        if (!ranges.empty() && ranges.back().second + 1 == index)
            ranges.back().second = index;
        else
            ranges.emplace_back(index, index);
    }
    return ranges;
}

int SegmentCache::storedSegmentCount()
{
    auto guard = lock();
    return static_cast<int>(_entries.size());
}

std::optional<int64_t> SegmentCache::averageSegmentBytes()
{
    auto guard = lock();
    if (_totalBytes <= 0 || _entries.empty())
        return std::nullopt;
    return _totalBytes / static_cast<int64_t>(_entries.size());
}

int SegmentCache::storedRunEnd(int from) const
{
    int index = from;
    while (_entries.count(index))
        ++index;
    return index - 1;
}

int SegmentCache::storedRunStart(int endingAt)
{
    auto guard = lock();
    int index = endingAt;
    while (_entries.count(index))
        --index;
    return index + 1;
}

std::optional<SegmentCache::VideoReach> SegmentCache::videoReach(int forSegment)
{
    auto guard = lock();
    if (!_entries.count(forSegment))
        return std::nullopt;
    auto it = _videoReaches.find(forSegment);
    if (it == _videoReaches.end())
        return std::nullopt;
    return it->second;
}

int64_t SegmentCache::measuredDiskBytes()
{
    std::vector<Path> files;
    {
        auto guard = lock();
        for (const auto& [index, file] : _entries)
            files.push_back(file);
    }
    int64_t sum = 0;
    for (const auto& file : files)
        sum += fileSizeOrZero(file);
    return sum;
}

int64_t SegmentCache::totalBytes()
{
    auto guard = lock();
    return _totalBytes;
}

bool SegmentCache::storageExhausted()
{
    auto guard = lock();
    return _storageExhaustedLatch;
}

std::optional<SessionCacheFailureReason> SegmentCache::lastFailure()
{
    auto guard = lock();
    return _lastFailure;
}

int SegmentCache::foldCount(int index) const
{
    auto it = _foldCounts.find(index);
    return it == _foldCounts.end() ? 0 : it->second;
}

std::optional<std::pair<int, int>> SegmentCache::storedRange() const
{
    if (_entries.empty())
        return std::nullopt;
    return std::make_pair(_entries.begin()->first, _entries.rbegin()->first);
}

} // namespace nimbra
