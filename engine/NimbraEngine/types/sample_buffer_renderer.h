#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/serial_queue.h"
#include "types/pixel_buffer.h"
#include "types/subtitle_cue.h"

namespace nimbra {

// Performance figures of a frame sink.
struct RenderMetrics {
    int64_t total = 0;
    int64_t dropped = 0;
    int64_t corrupted = 0;
    double accumulatedDelay = 0; // seconds
    bool operator==(const RenderMetrics&) const = default;
};

// Where the renderer's frames go: the video output that shows them (the display layer).
// Called only on the renderer's display queue.
class FrameSink {
public:
    enum class Status { ok, failed, requiresFlush };
    virtual ~FrameSink() = default;
    // Shows `frame` at `rendererSeconds`; answers whether the frame was accepted.
    virtual bool enqueue(const PixelBuffer& frame, double rendererSeconds, const std::vector<uint8_t>& sideData) = 0;
    // Drops queued frames; `removeDisplayedImage` also clears the picture on screen.
    virtual void flush(bool removeDisplayedImage) = 0;
    virtual bool isReadyForMoreMediaData() const { return true; }
    virtual Status status() const { return Status::ok; }
    virtual std::optional<RenderMetrics> renderMetrics() const { return std::nullopt; }
};

// A sink that keeps what it is given, for tests.
class RecordingFrameSink : public FrameSink {
public:
    struct Delivered {
        double rendererSeconds = 0;
        int width = 0;
        int height = 0;
        size_t sideDataBytes = 0;
    };

    bool enqueue(const PixelBuffer& frame, double rendererSeconds, const std::vector<uint8_t>& sideData) override;
    void flush(bool removeDisplayedImage) override;
    bool isReadyForMoreMediaData() const override { return ready.load(); }
    Status status() const override { return currentStatus.load(); }

    std::vector<Delivered> frames() const;
    int flushCount() const;
    bool lastFlushRemovedImage() const;
    // Waits (real time, bounded) until at least `count` frames were delivered.
    bool waitForFrames(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    std::atomic<bool> ready{true};
    std::atomic<Status> currentStatus{Status::ok};

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Delivered> frames_;
    int flushes_ = 0;
    bool lastRemoved_ = false;
};

// The software route's video output: a reorder buffer and an arrival floor in front of a
// FrameSink, fed from the decoder's thread and handing frames to the sink in presentation
// order on its own display queue. All mutable state is guarded by reorderLock().
class SampleBufferRenderer {
public:
    enum class QueueFlushReason { requiresFlush, failed };

    struct HandoffCounters {
        int64_t enqueued = 0;
        int64_t lost = 0;    // untimed frames and out-of-order frames dropped
        int64_t skipped = 0; // frames below the arrival floor or the skip time
        std::optional<double> minimumGap;
        std::optional<double> maximumGap;
    };

    explicit SampleBufferRenderer(std::shared_ptr<FrameSink> sink,
        std::shared_ptr<SerialQueue> displayQueue = SerialQueue::create("nimbra.display"));
    ~SampleBufferRenderer();

    std::mutex& reorderLock() { return reorderLock_; }

    // Setters of the fields the host owns (each takes the lock).
    void setReorderDepth(int depth);
    // Maps session seconds to renderer seconds (the audio output's timeline); none: unchanged.
    void setTimeline(std::function<double(double)> sessionToRenderer);
    void setDisplaySizeObserver(std::function<void(int width, int height)> observer);
    void setQueueFlushObserver(std::function<void(QueueFlushReason)> observer);

    std::optional<double> newestEnqueuedPtsSeconds() const;
    int64_t acceptedFrameCount() const;
    std::optional<PixelBuffer> lastEnqueuedFrame() const;
    // The last picture size reported to the display size observer (0 x 0 before any frame).
    std::pair<int, int> displaySize() const;

    // A decoded picture at `ptsSeconds` (source seconds) with optional side data (HDR10+).
    void enqueue(const PixelBuffer& frame, double ptsSeconds, std::vector<uint8_t> sideData = {});
    // Whether a packet of `packetTime` may go to the decoder now (NaN when unknown).
    bool admitFrame(bool clockArmed, double packetTime, double clockTime);
    // Hands every frame still in the reorder buffer to the sink, in order.
    void drainReorderBuffer();
    void flush(
        bool removeDisplayedImage, std::optional<double> skipTime = std::nullopt, bool keepsArrivalFloor = false);
    void setFrameRate(bool isDualLayer, std::optional<double> rate);
    void setFelFrameRate(std::optional<double> rate);
    // None for a non-finite time or a live source without a frame rate; false while nothing is
    // queued; otherwise whether the queued frames reach far enough ahead of `clockTime`.
    std::optional<bool> prerollSatisfied(bool isLive, double clockTime);
    // Counts pending presentation times at or before `clockTime` as presented; only grows.
    int64_t presentedFrames(double clockTime);
    HandoffCounters takeHandoffCounters();
    void flushFailedQueueBeforeResume();
    void loadRenderMetrics(std::function<void(std::optional<RenderMetrics>)> completion);
    // The picture-in-picture subtitle state: cues, whether picture-in-picture is active and the
    // subtitle delay (kept unchanged when not finite). The start handler runs once, the first
    // time the state is active.
    void updatePictureInPictureSubtitles(std::vector<SubtitleCue> cues, bool active, double delaySeconds);
    void setPictureInPictureStartHandler(std::function<void()> handler);

    // Waits until every hand-off posted so far has reached the sink.
    void syncDisplayQueue();

    static uint64_t flushGeneration();

private:
    struct PendingFrame {
        PixelBuffer frame;
        double pts = 0;
        std::vector<uint8_t> sideData;
    };
    struct ArrivalFloor {
        double interval = 0;
        double frontier = -std::numeric_limits<double>::infinity();
        std::vector<double> pending;
        std::optional<double> skipThreshold;
    };

    void setArrivalFloor(std::optional<double> time); // reorderLock_ held
    void handOff(std::vector<PendingFrame> frames);   // outside the lock
    void noteHandedOff(double pts);                   // reorderLock_ held

    std::shared_ptr<FrameSink> sink_;
    std::shared_ptr<SerialQueue> displayQueue_;

    mutable std::mutex reorderLock_;
    int reorderDepth_ = 1;
    std::deque<PendingFrame> reorder_; // ascending pts
    std::function<double(double)> timeline_;
    std::function<void(int, int)> displaySizeObserver_;
    std::function<void(QueueFlushReason)> queueFlushObserver_;
    int displayWidth_ = 0, displayHeight_ = 0;
    std::optional<double> newestEnqueuedPts_;
    std::optional<double> lastHandedPts_;
    std::optional<PixelBuffer> lastEnqueuedFrame_;
    std::optional<double> skipUntilPTS_;
    std::optional<ArrivalFloor> arrivalFloor_;
    std::optional<double> felFrameRate_;
    std::optional<double> gateMaxPacketPTS_;
    double gateReorderLead_ = 0;
    std::deque<double> pendingPresentations_;
    int64_t presentedCount_ = 0;
    HandoffCounters counters_;
    std::vector<SubtitleCue> pipCues_;
    bool pipActive_ = false;
    double pipDelay_ = 0;
    bool pipStarted_ = false;
    std::function<void()> pipStartHandler_;

    std::shared_ptr<std::atomic<int64_t>> accepted_ = std::make_shared<std::atomic<int64_t>>(0);
};

} // namespace nimbra
