#include "segment_cache/segment_cache.h"

#include "diagnostics/engine_log.h"
#include "segment_cache/progressive_segment_reader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace nimbra {

namespace fs = std::filesystem;

namespace {

std::error_code moveFile(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (error.value() != EXDEV)
        return error;
    // Staging on another volume: copy, then drop the original.
    error.clear();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        return error;
    std::error_code ignored;
    fs::remove(from, ignored);
    return {};
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace

std::string_view toString(SessionCacheFailureReason reason)
{
    switch (reason) {
    case SessionCacheFailureReason::sessionDirectoryCreationFailed: return "sessionDirectoryCreationFailed";
    case SessionCacheFailureReason::writeFailed: return "writeFailed";
    case SessionCacheFailureReason::adoptFailed: return "adoptFailed";
    case SessionCacheFailureReason::staleSweepFailed: return "staleSweepFailed";
    case SessionCacheFailureReason::cleanupFailed: return "cleanupFailed";
    }
    return "";
}

std::string_view toString(SessionCacheCapability capability)
{
    switch (capability) {
    case SessionCacheCapability::inactive: return "inactive";
    case SessionCacheCapability::active: return "active";
    case SessionCacheCapability::unsupported: return "unsupported";
    }
    return "";
}

void SegmentCache::log(const std::string& line) { EngineLog::log(line, EngineLog::Category::session); }

bool SegmentCache::isOutOfSpaceError(const std::error_code& error)
{
    if (!error)
        return false;
    const auto generic = error.default_error_condition();
    return generic == std::errc::no_space_on_device || error.value() == ENOSPC || error.value() == EDQUOT;
}

SegmentCache::~SegmentCache()
{
    if (_nativeLiveExpiryTimer)
        _nativeLiveExpiryTimer->cancel();
    releaseLiveMarker();
}

void SegmentCache::releaseLiveMarker()
{
    int fd;
    {
        auto guard = lock();
        fd = std::exchange(_lockFD, -1);
    }
    if (fd >= 0)
        ::close(fd);
}

void SegmentCache::notifyResidentSetChanged()
{
    if (_onResidentSetChanged)
        _onResidentSetChanged();
}

// --- writer side ---

void SegmentCache::recordSegmentLocation(int index, const Path& staging)
{
    auto guard = lock();
    if (_closed)
        return;
    _inProgress[index] = staging;
    _condition.broadcast();
}

void SegmentCache::clearSegmentLocation(int index)
{
    auto guard = lock();
    if (_inProgress.erase(index) > 0)
        _condition.broadcast();
}

SegmentCache::Path SegmentCache::makeSegmentFileURL(int index)
{
    uint64_t generation;
    {
        auto guard = lock();
        generation = ++_fileGeneration;
    }
    return _sessionDir / ("seg-" + std::to_string(index) + "-" + std::to_string(generation) + ".m4s");
}

bool SegmentCache::adoptSegment(int index, const Path& staging, int64_t bytes, VideoReach reach)
{
    const Path destination = makeSegmentFileURL(index);
    std::error_code error = moveFile(staging, destination);
    bool moved = !error;
    if (!moved) {
        if (restoreSessionDirIfMissing())
            moved = !moveFile(staging, destination);
        if (!moved) {
            log("[SegmentCache] adopt failed seg-" + std::to_string(index) + ": " + error.message());
            removeQuietly(staging);
            auto guard = lock();
            _lastFailure = SessionCacheFailureReason::adoptFailed;
        }
    }

    std::unique_lock guard = lock();
    if (auto it = _inProgress.find(index); it != _inProgress.end() && it->second == staging)
        _inProgress.erase(it);

    bool isNew = false;
    std::optional<Path> replaced;
    if (moved) {
        if (_sealedFromStaging.insert_or_assign(staging, bytes).second)
            _sealedStagingOrder.push_back(staging);
        while (_sealedStagingOrder.size() > sealedStagingMemory) {
            _sealedFromStaging.erase(_sealedStagingOrder.front());
            _sealedStagingOrder.erase(_sealedStagingOrder.begin());
        }
        if (_closed) {
            _condition.broadcast();
            guard.unlock();
            removeQuietly(destination);
            return false;
        }
        if (auto old = _entryBytes.find(index); old != _entryBytes.end())
            _totalBytes -= old->second;
        if (auto old = _entries.find(index); old != _entries.end())
            replaced = old->second;
        isNew = !replaced;
        _entries[index] = destination;
        _entryBytes[index] = bytes;
        _totalBytes += bytes;
        _highestStoredIndex = std::max(_highestStoredIndex, index);
        _foldCounts.erase(index);
        _videoReaches[index] = reach;
    } else if (_closed) {
        _condition.broadcast();
        guard.unlock();
        removeQuietly(destination);
        return false;
    }

    const std::vector<Path> evicted = evictForRetention();
    _condition.broadcast();
    guard.unlock();
    if (replaced)
        removeQuietly(*replaced);
    for (const auto& file : evicted)
        removeQuietly(file);
    if (isNew || !evicted.empty())
        notifyResidentSetChanged();
    return moved;
}

void SegmentCache::recordFold(int first, int end)
{
    auto guard = lock();
    for (int i = first; i < end; ++i)
        if (!_entries.count(i))
            ++_foldCounts[i];
}

void SegmentCache::markStorageExhausted()
{
    {
        auto guard = lock();
        if (std::exchange(_storageExhaustedLatch, true))
            return;
    }
    log("[SegmentCache] the segment volume is out of space at " + _sessionDir.string());
}

void SegmentCache::setProducerParked(bool parked)
{
    auto guard = lock();
    _producerParked = parked;
}

// --- reader side ---

std::optional<SegmentBody> SegmentCache::waitForSegment(int index, bool allowProgressive, double timeoutSeconds)
{
    const auto deadline = _condition.deadlineAfter(timeoutSeconds);
    std::unique_lock guard = lock();
    while (true) {
        if (auto it = _entries.find(index); it != _entries.end()) {
            const Path file = it->second;
            guard.unlock();
            std::error_code error;
            auto mapped = MappedFile::map(file, error);
            if (mapped)
                return SegmentBody(std::move(mapped));
            log("[SegmentCache] mmap read failed " + file.filename().string() + ": " + error.message());
            dropVanishedEntries(index, file);
            return std::nullopt;
        }
        if (_closed)
            break;
        if (allowProgressive) {
            if (auto it = _inProgress.find(index); it != _inProgress.end()) {
                const Path staging = it->second;
                guard.unlock();
                int fd;
                do {
                    fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC);
                } while (fd < 0 && errno == EINTR);
                if (fd >= 0)
                    return SegmentBody(std::make_shared<ProgressiveSegmentReader>(index, staging, fd, weak_from_this(),
                                                                                  _condition.sharedClock()));
                guard.lock();
                if (auto again = _inProgress.find(index); again != _inProgress.end() && again->second == staging)
                    _inProgress.erase(again);
                continue;
            }
        }
        if (!_condition.waitUntil(guard, deadline)) {
            // The deadline passed: one last look in case the segment landed with the timeout.
            if (_entries.count(index) || _closed || (allowProgressive && _inProgress.count(index)))
                continue;
            break;
        }
    }
    return std::nullopt;
}

std::optional<SegmentCache::Path> SegmentCache::segmentFileURL(int index)
{
    Path file;
    {
        auto guard = lock();
        auto it = _entries.find(index);
        if (it == _entries.end())
            return std::nullopt;
        file = it->second;
    }
    std::error_code error;
    if (fs::exists(file, error))
        return file;
    dropVanishedEntries(index, file);
    return std::nullopt;
}

void SegmentCache::dropVanishedEntries(int index, const Path& missing)
{
    {
        auto guard = lock();
        auto it = _entries.find(index);
        if (it == _entries.end() || it->second != missing)
            return;
        _entries.erase(it);
        if (auto bytes = _entryBytes.find(index); bytes != _entryBytes.end()) {
            _totalBytes -= bytes->second;
            _entryBytes.erase(bytes);
        }
        _videoReaches.erase(index);
        _condition.broadcast();
    }
    log("[SegmentCache] seg-" + std::to_string(index) + ": #451 the stored file vanished from disk; dropped its entry");
}

StagingState SegmentCache::stagingState(int index, const Path& stagingPath)
{
    auto guard = lock();
    if (auto it = _inProgress.find(index); it != _inProgress.end() && it->second == stagingPath)
        return {StagingState::Kind::writing, 0};
    if (auto it = _sealedFromStaging.find(stagingPath); it != _sealedFromStaging.end())
        return {StagingState::Kind::sealed, it->second};
    return {};
}

// --- init segments ---

void SegmentCache::setInitSegment(Bytes data)
{
    auto guard = lock();
    _initSegment = std::move(data);
    _condition.broadcast();
}

void SegmentCache::recordInitSegment(Bytes data, int fromSegment)
{
    auto guard = lock();
    auto same = std::find_if(_initVersions.begin(), _initVersions.end(),
                             [&](const InitVersion& v) { return v.fromSegment == fromSegment; });
    if (same != _initVersions.end()) {
        same->data = std::move(data);
    } else {
        int key = 1;
        for (const auto& v : _initVersions)
            key = std::max(key, v.versionID + 1);
        _initVersions.push_back({key, fromSegment, std::move(data)});
        std::stable_sort(_initVersions.begin(), _initVersions.end(),
                         [](const InitVersion& a, const InitVersion& b) { return a.fromSegment < b.fromSegment; });
    }
    _condition.broadcast();
}

int SegmentCache::initSegmentVersion(int forSegment)
{
    auto guard = lock();
    int version = 0;
    for (const auto& v : _initVersions)
        if (v.fromSegment <= forSegment)
            version = v.versionID;
    return version;
}

std::optional<SegmentCache::Bytes> SegmentCache::initSegment(int forVersion)
{
    auto guard = lock();
    if (forVersion == 0)
        return _initSegment;
    for (const auto& v : _initVersions)
        if (v.versionID == forVersion)
            return v.data;
    return std::nullopt;
}

std::optional<SegmentCache::Bytes> SegmentCache::waitForInitSegment(double timeoutSeconds)
{
    std::unique_lock guard = lock();
    if (_initSegment)
        return _initSegment;
    if (_closed)
        return std::nullopt;
    const auto deadline = _condition.deadlineAfter(timeoutSeconds);
    while (!_closed && !_initSegment)
        if (!_condition.waitUntil(guard, deadline))
            break;
    return _initSegment;
}

// --- lifecycle ---

bool SegmentCache::restoreSessionDirIfMissing()
{
    {
        auto guard = lock();
        if (_closed)
            return false;
    }
    std::error_code error;
    if (fs::symlink_status(_sessionDir, error).type() != fs::file_type::not_found)
        return false;
    error.clear();
    fs::create_directories(_sessionDir, error);
    if (!error)
        fs::permissions(_sessionDir, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) {
        log("[SegmentCache] session dir restore failed at " + _sessionDir.string() + ": " + error.message());
        if (isOutOfSpaceError(error))
            markStorageExhausted();
        return false;
    }
    releaseLiveMarker();
    const int fd = acquireLiveMarker(_sessionDir, "[SegmentCache]");
    {
        auto guard = lock();
        _lockFD = fd;
    }
    log("[SegmentCache] #451 the session folder was deleted underneath a live session and has been restored");
    return true;
}

SessionCacheCleanupResult SegmentCache::close(SessionCacheCleanupReason reason)
{
    std::optional<TimerHandle> timer;
    bool hadEntries;
    {
        auto guard = lock();
        if (_closed)
            return _lastCleanupResult;
        _closed = true;
        _lastCleanupReason = reason;
        timer = std::exchange(_nativeLiveExpiryTimer, std::nullopt);
        hadEntries = !_entries.empty();
        _entries.clear();
        _entryBytes.clear();
        _videoReaches.clear();
        _inProgress.clear();
        _sealedFromStaging.clear();
        _sealedStagingOrder.clear();
        _initVersions.clear();
        _initSegment.reset();
        _totalBytes = 0;
        _highestStoredIndex = -1;
        _producerParked = false;
        _condition.broadcast();
    }
    if (timer)
        timer->cancel();
    releaseLiveMarker();

    SessionCacheCleanupResult result = SessionCacheCleanupResult::succeeded;
    std::error_code error;
    if (fs::symlink_status(_sessionDir, error).type() != fs::file_type::not_found) {
        error.clear();
        fs::remove_all(_sessionDir, error);
        if (error) {
            log("[SegmentCache] session cleanup failed: " + error.message());
            result = SessionCacheCleanupResult::failed;
        }
    }
    {
        auto guard = lock();
        _lastCleanupResult = result;
        if (result == SessionCacheCleanupResult::failed)
            _lastFailure = SessionCacheFailureReason::cleanupFailed;
    }
    if (hadEntries)
        notifyResidentSetChanged();
    return result;
}

} // namespace nimbra
