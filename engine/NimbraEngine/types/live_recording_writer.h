#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_queue.h"
#include "types/format_description.h"
#include "types/recording_state.h"

struct AVFormatContext;
struct AVPacket;

namespace nimbra {

// One stream a live recording copies. A descriptor without codec parameters is skipped.
struct RecordingStreamDescriptor {
    int32_t sourceStreamIndex = 0;
    int32_t timeBaseNum = 1;
    int32_t timeBaseDen = 90000;
    FormatDescription codecParameters; // empty: none
    bool isVideo = false;
};

// Receives the packets of a live source to record. The caller keeps ownership of the packet;
// the sink copies what it keeps.
class LiveRecordingSink {
public:
    virtual ~LiveRecordingSink() = default;
    virtual void recordPacket(const AVPacket* packet) = 0;
};

// Something that can be recorded: lists its streams (empty: nothing to record) and feeds an
// attached sink.
class LiveRecordingHost {
public:
    virtual ~LiveRecordingHost() = default;
    virtual std::vector<RecordingStreamDescriptor> recordingStreams() = 0;
    virtual void attachRecordingSink(std::shared_ptr<LiveRecordingSink> sink) = 0;
};

// The bounded queue between the packet feed and the file: packets wait here, up to a ceiling
// of bytes, and are written one by one on the queue's own serial queue.
class LiveRecordingQueue {
public:
    struct QueuedPacket {
        std::vector<uint8_t> bytes;
        int32_t sourceStreamIndex = 0;
        int64_t pts = 0;
        int64_t dts = 0;
        int64_t duration = 0;
        bool isKeyframe = false;
    };

    LiveRecordingQueue(
        int64_t ceilingBytes, std::shared_ptr<SerialQueue> queue, std::function<void(QueuedPacket&&)> write);

    // False when the queue is finished, or when the pending bytes plus this packet would pass
    // the ceiling (its size is then added to the dropped bytes); otherwise queues it.
    bool enqueue(QueuedPacket packet);
    // Refuses further packets; `drained` runs on the serial queue once every queued packet is
    // written.
    void finish(std::function<void()> drained);
    int64_t droppedBytes() const;
    int64_t pendingBytes() const;

private:
    void drainOne();

    const int64_t ceiling_;
    std::shared_ptr<SerialQueue> queue_;
    std::function<void(QueuedPacket&&)> write_;
    mutable std::mutex mutex_;
    std::deque<QueuedPacket> pending_;
    int64_t pendingBytes_ = 0;
    int64_t droppedBytes_ = 0;
    bool finished_ = false;
};

// Records a live source into an MPEG-TS file by remuxing the packets it is given (no
// re-encode). Recording starts at the first keyframe of the video stream (any keyframe when
// no video stream is recorded). Never blocks the feeding thread on disk I/O.
class LiveRecordingWriter : public LiveRecordingSink, public std::enable_shared_from_this<LiveRecordingWriter> {
public:
    using FailureHandler = std::function<void(const RecordingFailure&)>;

    // Opens the file and writes the MPEG-TS header. Throws RecordingFailure (noStreamsToCopy,
    // cannotCreateFile) when it cannot. `onFailure` may be called once, from the writer's own
    // queue, when a later write fails.
    static std::shared_ptr<LiveRecordingWriter> create(const std::string& path,
        const std::vector<RecordingStreamDescriptor>& streams, int64_t queueCeilingBytes, FailureHandler onFailure);
    ~LiveRecordingWriter() override;

    void recordPacket(const AVPacket* packet) override;

    // Stops accepting packets, drains the queue, writes the trailer and closes the file on the
    // writer's queue, then logs "[Recording] finished reason=...". waitForTeardown() blocks
    // until that is done.
    void finish(RecordingEndReason reason);
    void waitForTeardown();

    // Once per writer and only while open: stores the failure, tears the writer down off the
    // caller's thread and hands the failure to the failure handler.
    void reportFailure(const RecordingFailure& failure);

    int64_t bytesWritten() const;
    std::optional<RecordingFailure> pendingFailure() const;
    bool isClosed() const;
    bool sawFirstKeyframe() const;
    std::optional<int32_t> videoSourceStreamIndex() const { return videoSourceStreamIndex_; }
    const std::string& path() const { return path_; }

private:
    LiveRecordingWriter(std::string path, FailureHandler onFailure);
    void writeQueued(LiveRecordingQueue::QueuedPacket&& packet);
    void teardown(const std::string& reason); // on the queue
    void leaveTeardown();

    struct OutputStream {
        int outputIndex = 0;
        AVRational sourceTimeBase{1, 90000};
    };

    const std::string path_;
    FailureHandler onFailure_;
    std::shared_ptr<SerialQueue> serialQueue_;

    mutable std::mutex ctxLock_;
    AVFormatContext* ctx_ = nullptr;
    std::map<int32_t, OutputStream> mapping_;
    bool closed_ = false;
    bool sawFirstKeyframe_ = false;
    std::optional<int32_t> videoSourceStreamIndex_;
    int64_t bytesWritten_ = 0;
    std::optional<RecordingFailure> pendingFailure_;
    bool failureReported_ = false;
    std::unique_ptr<LiveRecordingQueue> queue_;

    std::mutex teardownMutex_;
    std::condition_variable teardownDone_;
    bool teardownStarted_ = false;
    bool teardownFinished_ = false;
};

} // namespace nimbra
