#include "bitstream/packet_ring_buffer.h"

#include "diagnostics/engine_log.h"
#include "platform/blocking_pool.h"
#include "platform/engine_clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace nimbra {

namespace {

constexpr int64_t kMaxPacketBytes = 2147483647;
constexpr int64_t kMaxChunkTarget = 4194304;
constexpr size_t kMaxReadHandles = 4;
constexpr uint8_t kKeyframe = 1;
constexpr uint8_t kVideo = 2;

void logRing(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::swPlayback, EngineLog::Level::info);
}

void positionalWriteAll(int fd, std::span<const uint8_t> bytes, int64_t offset)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            throw std::system_error(EIO, std::generic_category());
        if (n < 0)
            throw std::system_error(errno, std::generic_category());
        done += size_t(n);
    }
}

bool isOutOfSpace(const std::system_error& error)
{
    return error.code().category() == std::generic_category()
           && (error.code().value() == ENOSPC || error.code().value() == EDQUOT);
}

std::string failureText(PacketRingBuffer::Failure failure)
{
    switch (failure) {
    case PacketRingBuffer::Failure::closed: return "the packet ring buffer is closed";
    case PacketRingBuffer::Failure::packetTooLarge: return "the packet is too large for the packet ring buffer";
    case PacketRingBuffer::Failure::capacityExceeded: return "the packet ring buffer has used every chunk id";
    }
    return "packet ring buffer failure";
}

} // namespace

PacketRingBuffer::Error::Error(Failure f) : std::runtime_error(failureText(f)), failure(f) {}

PacketRingBuffer::ChunkHandle::~ChunkHandle()
{
    if (fd >= 0)
        ::close(fd);
}

PacketRingBuffer::PacketRingBuffer(double windowSeconds, int64_t byteGrant,
                                   std::optional<SoftwareDVRRetentionOptions> retention, std::filesystem::path scratch,
                                   int markerFD, RetentionSnapshotSource snapshots, std::shared_ptr<EngineClock> clock,
                                   std::shared_ptr<Executor> closeExecutor)
    : _windowSeconds(windowSeconds), _byteBudget(std::max<int64_t>(byteGrant, 0)),
      _strictRetention(retention.has_value()), _retention(std::move(snapshots)), _scratch(std::move(scratch)),
      _writeAll(positionalWriteAll), _clock(clock ? std::move(clock) : EngineClock::shared()),
      _closeExecutor(closeExecutor ? std::move(closeExecutor) : std::static_pointer_cast<Executor>(BlockingPool::shared())),
      _edge(-std::numeric_limits<double>::infinity()), _markerFD(markerFD)
{
    const int64_t x = retention ? std::min(_byteBudget, retention->startupMaximumBytes) : _byteBudget;
    _startupMaximumBytes = x >= 2 ? x : 1;
    if (retention) {
        _playbackCushionBytes = retention->playbackCushionBytes;
        _playbackCushionSeconds = retention->playbackCushionSeconds;
        _chunkTargetBytes = x < 16 ? 1 : std::min(_startupMaximumBytes / 16, kMaxChunkTarget);
    } else {
        _chunkTargetBytes = byteGrant <= 1048575 ? 65536 : std::min(_byteBudget / 16, kMaxChunkTarget);
    }
}

PacketRingBuffer::~PacketRingBuffer()
{
    if (_markerFD >= 0)
        ::close(_markerFD);
}

std::filesystem::path PacketRingBuffer::chunkPath(uint32_t id) const
{
    return _scratch / ("chunk-" + std::to_string(id) + ".bin");
}

std::optional<size_t> PacketRingBuffer::positionLocked(int64_t sequence) const
{
    if (_closed || sequence < _firstSeq || sequence - _firstSeq >= int64_t(liveCountLocked()))
        return std::nullopt;
    return _head + size_t(sequence - _firstSeq);
}

void PacketRingBuffer::evictThroughLocked(size_t position)
{
    position = std::min(position, _entries.size());
    if (position <= _head)
        return;
    for (size_t i = _head; i < position; ++i)
        _residentBytes -= _entries[i].length;
    _firstSeq += int64_t(position - _head);
    _head = position;
    while (_keyframeHead < _keyframeSeqs.size() && _keyframeSeqs[_keyframeHead] < _firstSeq)
        ++_keyframeHead;
    if (position >= _entries.size())
        _awaitingKeyframe = true;
}

PacketRingBuffer::Files PacketRingBuffer::dropChunksLocked(bool includingLast)
{
    Files files;
    const std::optional<uint32_t> live = liveCountLocked() > 0 ? std::optional(_entries[_head].chunk) : std::nullopt;
    while (!_chunks.empty()) {
        if (_chunks.size() == 1 && !includingLast)
            break;
        const ChunkRecord oldest = _chunks.front();
        if (live && oldest.id >= *live)
            break;
        _chunks.erase(_chunks.begin());
        _retainedDiskBytes -= oldest.bytes;
        std::erase_if(_readHandles, [&](const auto& h) { return h->id == oldest.id; });
        files.push_back(chunkPath(oldest.id));
    }
    return files;
}

void PacketRingBuffer::compactLocked()
{
    if (_head >= 1024 && liveCountLocked() <= 8 * _head) {
        _entries.erase(_entries.begin(), _entries.begin() + std::ptrdiff_t(_head));
        _head = 0;
    }
    if (_keyframeHead >= 256 && _keyframeSeqs.size() - _keyframeHead <= 8 * _keyframeHead) {
        _keyframeSeqs.erase(_keyframeSeqs.begin(), _keyframeSeqs.begin() + std::ptrdiff_t(_keyframeHead));
        _keyframeHead = 0;
    }
}

PacketRingBuffer::Files PacketRingBuffer::trimLocked(int64_t limit, double horizon)
{
    Files files;
    auto append = [&](Files more) { files.insert(files.end(), more.begin(), more.end()); };
    // Time horizon: keep history from the newest keyframe at or before the cutoff.
    const double cutoff = _edge - horizon;
    if (_keyframeHead < _keyframeSeqs.size()) {
        auto ptsOf = [&](size_t k) { return _entries[*positionLocked(_keyframeSeqs[k])].pts; };
        if (ptsOf(_keyframeHead) <= cutoff) {
            size_t last = _keyframeHead;
            while (last + 1 < _keyframeSeqs.size() && ptsOf(last + 1) <= cutoff)
                ++last;
            const size_t position = *positionLocked(_keyframeSeqs[last]);
            if (position > _head)
                evictThroughLocked(position);
        }
    }
    append(dropChunksLocked(false));
    auto firstKeyframeAfterHead = [&](auto&& accept) -> std::optional<size_t> {
        for (size_t k = _keyframeHead; k < _keyframeSeqs.size(); ++k) {
            auto position = positionLocked(_keyframeSeqs[k]);
            if (position && *position > _head && accept(*position))
                return position;
        }
        return std::nullopt;
    };
    if (_strictRetention) {
        while (_residentBytes > limit || _retainedDiskBytes > limit) {
            auto next = firstKeyframeAfterHead([](size_t) { return true; });
            if (!next) {
                evictThroughLocked(_entries.size());
                append(dropChunksLocked(true));
                _awaitingKeyframe = true;
                break;
            }
            evictThroughLocked(*next);
            append(dropChunksLocked(false));
        }
    } else {
        while (_retainedDiskBytes > _byteBudget && _chunks.size() >= 2) {
            if (liveCountLocked() == 0) {
                append(dropChunksLocked(false));
                break;
            }
            const uint32_t headChunk = _entries[_head].chunk;
            auto k = firstKeyframeAfterHead([&](size_t p) { return _entries[p].chunk > headChunk; });
            if (!k) {
                // Up to twice the budget rather than cutting inside a keyframe group.
                if (_retainedDiskBytes - _byteBudget <= _byteBudget)
                    break;
                for (size_t p = _head + 1; p < _entries.size() && !k; ++p)
                    if (_entries[p].chunk > headChunk)
                        k = p;
                if (!k)
                    break;
            }
            evictThroughLocked(*k);
            Files dropped = dropChunksLocked(false);
            if (dropped.empty())
                break;
            append(std::move(dropped));
        }
    }
    compactLocked();
    return files;
}

void PacketRingBuffer::rememberHandleLocked(const std::shared_ptr<ChunkHandle>& handle)
{
    std::erase_if(_readHandles, [&](const auto& h) { return h->id == handle->id; });
    _readHandles.insert(_readHandles.begin(), handle);
    if (_readHandles.size() > kMaxReadHandles)
        _readHandles.pop_back();
}

void PacketRingBuffer::deleteFiles(const Files& files)
{
    for (const auto& file : files) {
        if (::unlink(file.c_str()) == 0 || errno == ENOENT || !_strictRetention)
            continue;
        const int error = errno;
        {
            std::lock_guard l(_lock);
            _writesSuspended = true;
        }
        throw std::system_error(error, std::generic_category());
    }
}

void PacketRingBuffer::openNewChunk()
{
    if (_nextChunkID == std::numeric_limits<uint32_t>::max())
        throw Error(Failure::capacityExceeded);
    const uint32_t id = _nextChunkID;
    const int fd = ::open(chunkPath(id).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category());
    ++_nextChunkID;
    auto handle = std::make_shared<ChunkHandle>();
    handle->id = id;
    handle->fd = fd;
    _tail = handle;
    _tailOffset = 0;
    Files files;
    {
        std::lock_guard l(_lock);
        if (_closed)
            throw Error(Failure::closed);
        _chunks.push_back({id, 0});
        rememberHandleLocked(handle);
        files = dropChunksLocked(false);
    }
    deleteFiles(files);
}

std::pair<uint32_t, uint32_t> PacketRingBuffer::writeToTail(std::span<const uint8_t> bytes)
{
    if (!_tail || (_tailOffset > 0 && _tailOffset + int64_t(bytes.size()) > _chunkTargetBytes))
        openNewChunk();
    if (!_tail)
        throw Error(Failure::closed);
    if (_tailOffset + int64_t(bytes.size()) > int64_t(std::numeric_limits<uint32_t>::max()))
        throw Error(Failure::capacityExceeded);
    _writeAll(_tail->fd, bytes, _tailOffset);
    return {_tail->id, uint32_t(_tailOffset)};
}

bool PacketRingBuffer::freeSpaceForRetry(bool isVideoKeyframe)
{
    Files files;
    bool releaseTail = false;
    {
        std::lock_guard l(_lock);
        std::optional<size_t> later;
        if (liveCountLocked() > 0) {
            const uint32_t headChunk = _entries[_head].chunk;
            for (size_t k = _keyframeHead; k < _keyframeSeqs.size() && !later; ++k)
                if (auto p = positionLocked(_keyframeSeqs[k]); p && _entries[*p].chunk > headChunk)
                    later = p;
        }
        if (later) {
            evictThroughLocked(*later);
            files = dropChunksLocked(false);
        } else if (isVideoKeyframe) {
            evictThroughLocked(_entries.size());
            files = dropChunksLocked(true);
            releaseTail = _chunks.empty();
        }
        compactLocked();
    }
    if (releaseTail) {
        _tail.reset();
        _tailOffset = 0;
    }
    deleteFiles(files);
    if (files.empty())
        return false;
    logRing("[PacketRingBuffer] write failed; freed " + std::to_string(files.size()) + " chunk(s) and retrying "
            + "(the rewind window shrinks instead of the live feed stopping)");
    return true;
}

void PacketRingBuffer::append(double pts, bool isKeyframe, bool isVideo, std::span<const uint8_t> bytes)
{
    const int64_t length = int64_t(bytes.size());
    if (length > kMaxPacketBytes)
        throw Error(Failure::packetTooLarge);
    std::lock_guard write(_writeLock);
    {
        std::unique_lock l(_lock);
        if (_closed) {
            l.unlock();
            _tail.reset();
            if (_strictRetention)
                return;
            throw Error(Failure::closed);
        }
    }
    int64_t limit = _byteBudget;
    std::optional<RetentionSnapshot> snapshot;
    if (_strictRetention) {
        snapshot = _retention ? _retention() : std::nullopt;
        const int64_t e = snapshot ? std::max(_playbackCushionBytes, snapshot->retentionBytes) : _startupMaximumBytes;
        limit = std::min(e, _byteBudget);
        {
            std::lock_guard l(_lock);
            if (_writesSuspended || (_awaitingKeyframe && !(isKeyframe && isVideo)))
                return;
        }
        if (length > limit) {
            Files files;
            {
                std::lock_guard l(_lock);
                evictThroughLocked(_entries.size());
                files = dropChunksLocked(true);
                _awaitingKeyframe = true;
                compactLocked();
            }
            _tail.reset();
            _tailOffset = 0;
            deleteFiles(files);
            return;
        }
    }
    std::pair<uint32_t, uint32_t> site;
    try {
        site = writeToTail(bytes);
    } catch (const std::system_error& error) {
        if (!isOutOfSpace(error)) {
            if (!_loggedOtherWriteFailure) {
                _loggedOtherWriteFailure = true;
                logRing(std::string("[PacketRingBuffer] write failed (") + error.what()
                        + "); packet dropped, history kept (logged once)");
            }
            throw;
        }
        if (!freeSpaceForRetry(isKeyframe && isVideo))
            throw;
        site = writeToTail(bytes);
    } catch (const Error& error) {
        if (error.failure != Failure::closed && !_loggedOtherWriteFailure) {
            _loggedOtherWriteFailure = true;
            logRing(std::string("[PacketRingBuffer] write failed (") + error.what()
                    + "); packet dropped, history kept (logged once)");
        }
        throw;
    }
    _tailOffset = int64_t(site.second) + length;

    Files files;
    bool releaseTail = false;
    {
        std::unique_lock l(_lock);
        if (_closed) {
            l.unlock();
            _tail.reset();
            throw Error(Failure::closed);
        }
        if (isKeyframe)
            _keyframeSeqs.push_back(_firstSeq + int64_t(liveCountLocked()));
        _entries.push_back({pts, site.second, uint32_t(length), site.first,
                            uint8_t((isKeyframe ? kKeyframe : 0) | (isVideo ? kVideo : 0))});
        _residentBytes += length;
        _awaitingKeyframe = false;
        if (pts > _edge)
            _edge = pts;
        if (!_chunks.empty() && _chunks.back().id == site.first) {
            _retainedDiskBytes += _tailOffset - _chunks.back().bytes;
            _chunks.back().bytes = _tailOffset;
        }
        double horizon = _windowSeconds;
        if (_strictRetention && snapshot)
            horizon = snapshot->windowSeconds ? *snapshot->windowSeconds : _playbackCushionSeconds;
        files = trimLocked(limit, horizon);
        releaseTail = _strictRetention && _chunks.empty();
    }
    if (releaseTail) {
        _tail.reset();
        _tailOffset = 0;
    }
    deleteFiles(files);
}

std::optional<PacketRingBuffer::Packet> PacketRingBuffer::readEntry(const Entry& entry)
{
    std::shared_ptr<ChunkHandle> handle;
    {
        std::lock_guard l(_lock);
        auto it = std::find_if(_readHandles.begin(), _readHandles.end(), [&](const auto& h) { return h->id == entry.chunk; });
        if (it != _readHandles.end()) {
            handle = *it;
            if (it != _readHandles.begin())
                rememberHandleLocked(handle);
        }
    }
    if (!handle) {
        const int fd = ::open(chunkPath(entry.chunk).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        handle = std::make_shared<ChunkHandle>();
        handle->id = entry.chunk;
        handle->fd = fd;
        std::lock_guard l(_lock);
        if (!_closed && !_chunks.empty() && entry.chunk >= _chunks.front().id && entry.chunk <= _chunks.back().id)
            rememberHandleLocked(handle);
    }
    Packet packet{entry.pts, (entry.flags & kKeyframe) != 0, (entry.flags & kVideo) != 0, std::vector<uint8_t>(entry.length)};
    size_t done = 0;
    while (done < entry.length) {
        const ssize_t n = ::pread(handle->fd, packet.bytes.data() + done, entry.length - done, off_t(entry.offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        done += size_t(n);
    }
    return packet;
}

std::optional<PacketRingBuffer::Packet> PacketRingBuffer::entry(int64_t sequence)
{
    Entry copy;
    {
        std::lock_guard l(_lock);
        auto position = positionLocked(sequence);
        if (!position)
            return std::nullopt;
        copy = _entries[*position];
    }
    return readEntry(copy);
}

std::optional<std::vector<PacketRingBuffer::Packet>>
PacketRingBuffer::readFromKeyframe(double time, int maxPackets, int videoPacketsAfter, double maxLookbackSeconds,
                                   const std::function<bool()>& isCancelled)
{
    if (!std::isfinite(time) || (isCancelled && isCancelled()))
        return std::nullopt;
    const auto deadline = _clock->now() + std::chrono::milliseconds(750);
    struct Row {
        double pts;
        bool isKeyframe;
        bool isVideo;
    };
    std::vector<Row> rows;
    int64_t startSeq = 0;
    bool reachedEnd = false;
    {
        std::lock_guard l(_lock);
        std::optional<size_t> start;
        for (size_t k = _keyframeSeqs.size(); k > _keyframeHead && !start; --k) {
            auto p = positionLocked(_keyframeSeqs[k - 1]);
            if (p && _entries[*p].pts <= time)
                start = p;
        }
        if (!start)
            return std::nullopt;
        const size_t end = std::min(*start + size_t(std::max(maxPackets, 0)) + size_t(std::max(videoPacketsAfter, 0)) + 1,
                                    _entries.size());
        reachedEnd = end == _entries.size();
        for (size_t p = *start; p < end; ++p)
            rows.push_back({_entries[p].pts, (_entries[p].flags & kKeyframe) != 0, (_entries[p].flags & kVideo) != 0});
        startSeq = _firstSeq + int64_t(*start - _head);
    }
    if (std::none_of(rows.begin(), rows.end(), [](const Row& r) { return r.isVideo; }))
        return std::nullopt;
    std::optional<size_t> anchor;
    for (size_t r = rows.size(); r > 0 && !anchor; --r)
        if (rows[r - 1].isKeyframe && rows[r - 1].pts <= time)
            anchor = r - 1;
    if (!anchor || time - rows[*anchor].pts > maxLookbackSeconds)
        return std::nullopt;
    std::optional<size_t> last;
    for (size_t r = *anchor; r < rows.size() && !last; ++r)
        if (rows[r].isVideo && rows[r].pts >= time)
            last = r;
    if (last) {
        int remaining = videoPacketsAfter;
        for (size_t r = *last + 1; r < rows.size() && remaining > 0; ++r)
            if (rows[r].isVideo) {
                last = r;
                --remaining;
            }
    } else {
        if (!reachedEnd)
            return std::nullopt;
        for (size_t r = rows.size(); r > 0 && !last; --r)
            if (rows[r - 1].isVideo)
                last = r - 1;
    }
    if (!last || *last < *anchor || int64_t(*last - *anchor + 1) > maxPackets)
        return std::nullopt;
    std::vector<Packet> packets;
    for (size_t r = *anchor; r <= *last; ++r) {
        if (isCancelled && (isCancelled() || _clock->now() > deadline))
            return std::nullopt;
        if (!rows[r].isVideo)
            continue;
        Entry copy;
        {
            std::lock_guard l(_lock);
            auto position = positionLocked(startSeq + int64_t(r));
            if (!position)
                continue;
            copy = _entries[*position];
        }
        if (auto packet = readEntry(copy))
            packets.push_back(std::move(*packet));
    }
    if (packets.empty() || !packets.front().isKeyframe)
        return std::nullopt;
    return packets;
}

std::optional<double> PacketRingBuffer::oldestKeyframeTime()
{
    std::lock_guard l(_lock);
    if (_keyframeHead >= _keyframeSeqs.size())
        return std::nullopt;
    auto p = positionLocked(_keyframeSeqs[_keyframeHead]);
    return p ? std::optional(_entries[*p].pts) : std::nullopt;
}

std::optional<int64_t> PacketRingBuffer::oldestKeyframeSequence()
{
    std::lock_guard l(_lock);
    if (_closed || _keyframeHead >= _keyframeSeqs.size())
        return std::nullopt;
    return _keyframeSeqs[_keyframeHead];
}

std::optional<int64_t> PacketRingBuffer::keyframeSequence(double atOrBefore)
{
    std::lock_guard l(_lock);
    for (size_t k = _keyframeSeqs.size(); k > _keyframeHead; --k) {
        auto p = positionLocked(_keyframeSeqs[k - 1]);
        if (p && _entries[*p].pts <= atOrBefore)
            return _keyframeSeqs[k - 1];
    }
    return std::nullopt;
}

std::optional<std::pair<int64_t, double>> PacketRingBuffer::firstKeyframe(int64_t atOrAfter)
{
    std::lock_guard l(_lock);
    auto it = std::lower_bound(_keyframeSeqs.begin() + std::ptrdiff_t(_keyframeHead), _keyframeSeqs.end(), atOrAfter);
    if (it == _keyframeSeqs.end())
        return std::nullopt;
    auto p = positionLocked(*it);
    return p ? std::optional(std::pair(*it, _entries[*p].pts)) : std::nullopt;
}

std::optional<bool> PacketRingBuffer::isVideo(int64_t sequence)
{
    std::lock_guard l(_lock);
    auto p = positionLocked(sequence);
    return p ? std::optional((_entries[*p].flags & kVideo) != 0) : std::nullopt;
}

std::pair<int64_t, int64_t> PacketRingBuffer::sequenceRange()
{
    std::lock_guard l(_lock);
    return {_firstSeq, _firstSeq + int64_t(liveCountLocked())};
}

int64_t PacketRingBuffer::retainedDiskBytes()
{
    std::lock_guard l(_lock);
    return _retainedDiskBytes;
}

int64_t PacketRingBuffer::residentBytes()
{
    std::lock_guard l(_lock);
    return _residentBytes;
}

void PacketRingBuffer::close()
{
    int marker = -1;
    {
        std::lock_guard l(_lock);
        if (_closed)
            return;
        _closed = true;
        _entries.clear();
        _keyframeSeqs.clear();
        _chunks.clear();
        _readHandles.clear();
        _head = 0;
        _firstSeq = 0;
        _keyframeHead = 0;
        _retainedDiskBytes = 0;
        _residentBytes = 0;
        _edge = -std::numeric_limits<double>::infinity();
        _awaitingKeyframe = false;
        std::swap(marker, _markerFD);
    }
    _closeExecutor->post([scratch = _scratch, marker] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        if (marker >= 0)
            ::close(marker);
    });
}

} // namespace nimbra
