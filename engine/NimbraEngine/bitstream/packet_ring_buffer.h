#pragma once

#include "types/load_options.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace nimbra {

class EngineClock;
class Executor;

// The software path's live packet store: packet bytes back to back in numbered chunk files in
// a scratch folder, a compact in-memory index with the video keyframes, history held inside a
// time horizon and byte limits by evicting the oldest packets at keyframe boundaries.
// Budget mode (no retention options) holds only the disk bytes near the byte grant; strict
// mode also bounds the indexed bytes by the live DVR retention and waits for a keyframe after
// emptying. One appending thread; readers from any thread.
class PacketRingBuffer {
public:
    struct RetentionSnapshot {
        std::optional<double> windowSeconds;
        int64_t retentionBytes = 0;
    };
    // The live DVR retention policy's current snapshot; none when unset or expired.
    using RetentionSnapshotSource = std::function<std::optional<RetentionSnapshot>()>;
    // Writes all bytes at an offset; throws std::system_error with the POSIX error.
    using WriteAll = std::function<void(int fd, std::span<const uint8_t> bytes, int64_t offset)>;

    enum class Failure { closed, packetTooLarge, capacityExceeded };
    class Error : public std::runtime_error {
    public:
        explicit Error(Failure f);
        Failure failure;
    };

    struct Packet {
        double pts = 0;
        bool isKeyframe = false;
        bool isVideo = false;
        std::vector<uint8_t> bytes;
    };

    PacketRingBuffer(double windowSeconds, int64_t byteGrant, std::optional<SoftwareDVRRetentionOptions> retention,
                     std::filesystem::path scratch, int markerFD, RetentionSnapshotSource snapshots = {},
                     std::shared_ptr<EngineClock> clock = nullptr, std::shared_ptr<Executor> closeExecutor = nullptr);
    ~PacketRingBuffer();
    PacketRingBuffer(const PacketRingBuffer&) = delete;
    PacketRingBuffer& operator=(const PacketRingBuffer&) = delete;

    // Stores one packet; `isKeyframe` only for video keyframes. Throws Error or std::system_error.
    void append(double pts, bool isKeyframe, bool isVideo, std::span<const uint8_t> bytes);

    std::optional<Packet> entry(int64_t sequence);
    // A keyframe-anchored run of video packets around `time` (see the software path's stills).
    std::optional<std::vector<Packet>> readFromKeyframe(double time, int maxPackets, int videoPacketsAfter,
                                                        double maxLookbackSeconds,
                                                        const std::function<bool()>& isCancelled = {});
    std::optional<double> oldestKeyframeTime();
    std::optional<int64_t> oldestKeyframeSequence();
    std::optional<int64_t> keyframeSequence(double atOrBefore);
    std::optional<std::pair<int64_t, double>> firstKeyframe(int64_t atOrAfter);
    std::optional<bool> isVideo(int64_t sequence);
    std::pair<int64_t, int64_t> sequenceRange();
    int64_t retainedDiskBytes();
    int64_t residentBytes();
    void close();

    int64_t chunkTargetBytes() const { return _chunkTargetBytes; }
    void setWriteAll(WriteAll writer) { _writeAll = std::move(writer); }

private:
    struct Entry {
        double pts = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t chunk = 0;
        uint8_t flags = 0; // 1 keyframe, 2 video
    };
    struct ChunkRecord {
        uint32_t id = 0;
        int64_t bytes = 0;
    };
    struct ChunkHandle {
        uint32_t id = 0;
        int fd = -1;
        ~ChunkHandle();
    };
    using Files = std::vector<std::filesystem::path>;

    std::filesystem::path chunkPath(uint32_t id) const;
    std::optional<size_t> positionLocked(int64_t sequence) const;
    size_t liveCountLocked() const { return _entries.size() - _head; }
    void evictThroughLocked(size_t position);
    Files dropChunksLocked(bool includingLast);
    Files trimLocked(int64_t limit, double horizon);
    void compactLocked();
    void rememberHandleLocked(const std::shared_ptr<ChunkHandle>& handle);
    void deleteFiles(const Files& files);
    std::pair<uint32_t, uint32_t> writeToTail(std::span<const uint8_t> bytes);
    void openNewChunk();
    bool freeSpaceForRetry(bool isVideoKeyframe);
    std::optional<Packet> readEntry(const Entry& entry);

    std::mutex _lock;
    std::mutex _writeLock;
    const double _windowSeconds;
    const int64_t _byteBudget;
    const bool _strictRetention;
    int64_t _startupMaximumBytes = 1;
    int64_t _playbackCushionBytes = 0;
    double _playbackCushionSeconds = 0;
    RetentionSnapshotSource _retention;
    int64_t _chunkTargetBytes = 65536;
    const std::filesystem::path _scratch;
    WriteAll _writeAll;
    std::shared_ptr<EngineClock> _clock;
    std::shared_ptr<Executor> _closeExecutor;

    std::vector<Entry> _entries;
    size_t _head = 0;
    int64_t _firstSeq = 0;
    std::vector<int64_t> _keyframeSeqs;
    size_t _keyframeHead = 0;
    double _edge;
    bool _closed = false;
    std::vector<ChunkRecord> _chunks;
    int64_t _retainedDiskBytes = 0;
    int64_t _residentBytes = 0;
    bool _awaitingKeyframe = false;
    bool _writesSuspended = false;
    std::vector<std::shared_ptr<ChunkHandle>> _readHandles;
    int _markerFD = -1;

    std::shared_ptr<ChunkHandle> _tail;
    int64_t _tailOffset = 0;
    uint32_t _nextChunkID = 0;
    bool _loggedOtherWriteFailure = false;
};

} // namespace nimbra
