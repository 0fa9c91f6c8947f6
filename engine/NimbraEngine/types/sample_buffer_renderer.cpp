#include "types/sample_buffer_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/log_hook.h"

namespace nimbra {
namespace {

std::atomic<uint64_t> gFlushGeneration{0};

bool finite(double v)
{
    return std::isfinite(v);
}

} // namespace

// RecordingFrameSink

bool RecordingFrameSink::enqueue(const PixelBuffer& frame, double rendererSeconds, const std::vector<uint8_t>& sideData)
{
    std::lock_guard lock(mutex_);
    frames_.push_back({rendererSeconds, frame.width(), frame.height(), sideData.size()});
    changed_.notify_all();
    return true;
}

void RecordingFrameSink::flush(bool removeDisplayedImage)
{
    std::lock_guard lock(mutex_);
    ++flushes_;
    lastRemoved_ = removeDisplayedImage;
    changed_.notify_all();
}

std::vector<RecordingFrameSink::Delivered> RecordingFrameSink::frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

int RecordingFrameSink::flushCount() const
{
    std::lock_guard lock(mutex_);
    return flushes_;
}

bool RecordingFrameSink::lastFlushRemovedImage() const
{
    std::lock_guard lock(mutex_);
    return lastRemoved_;
}

bool RecordingFrameSink::waitForFrames(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return frames_.size() >= count; });
}

// SampleBufferRenderer

SampleBufferRenderer::SampleBufferRenderer(std::shared_ptr<FrameSink> sink, std::shared_ptr<SerialQueue> displayQueue)
    : sink_(std::move(sink))
    , displayQueue_(displayQueue ? std::move(displayQueue) : SerialQueue::create("nimbra.display"))
{
}

SampleBufferRenderer::~SampleBufferRenderer() = default;

uint64_t SampleBufferRenderer::flushGeneration()
{
    return gFlushGeneration.load();
}

void SampleBufferRenderer::setReorderDepth(int depth)
{
    std::lock_guard lock(reorderLock_);
    reorderDepth_ = std::max(1, depth);
}

void SampleBufferRenderer::setTimeline(std::function<double(double)> sessionToRenderer)
{
    std::lock_guard lock(reorderLock_);
    timeline_ = std::move(sessionToRenderer);
}

void SampleBufferRenderer::setDisplaySizeObserver(std::function<void(int, int)> observer)
{
    std::lock_guard lock(reorderLock_);
    displaySizeObserver_ = std::move(observer);
}

void SampleBufferRenderer::setQueueFlushObserver(std::function<void(QueueFlushReason)> observer)
{
    std::lock_guard lock(reorderLock_);
    queueFlushObserver_ = std::move(observer);
}

std::optional<double> SampleBufferRenderer::newestEnqueuedPtsSeconds() const
{
    std::lock_guard lock(reorderLock_);
    return newestEnqueuedPts_;
}

int64_t SampleBufferRenderer::acceptedFrameCount() const
{
    return accepted_->load();
}

std::optional<PixelBuffer> SampleBufferRenderer::lastEnqueuedFrame() const
{
    std::lock_guard lock(reorderLock_);
    return lastEnqueuedFrame_;
}

std::pair<int, int> SampleBufferRenderer::displaySize() const
{
    std::lock_guard lock(reorderLock_);
    return {displayWidth_, displayHeight_};
}

void SampleBufferRenderer::noteHandedOff(double pts)
{
    ++counters_.enqueued;
    if (lastHandedPts_) {
        const double gap = pts - *lastHandedPts_;
        if (finite(gap)) {
            counters_.minimumGap = counters_.minimumGap ? std::min(*counters_.minimumGap, gap) : gap;
            counters_.maximumGap = counters_.maximumGap ? std::max(*counters_.maximumGap, gap) : gap;
        }
    }
    lastHandedPts_ = pts;
    newestEnqueuedPts_ = newestEnqueuedPts_ ? std::max(*newestEnqueuedPts_, pts) : pts;
    pendingPresentations_.push_back(pts);
}

void SampleBufferRenderer::enqueue(const PixelBuffer& frame, double ptsSeconds, std::vector<uint8_t> sideData)
{
    std::vector<PendingFrame> out;
    std::function<void(int, int)> sizeObserver;
    {
        std::lock_guard lock(reorderLock_);
        if (!finite(ptsSeconds) || frame.isEmpty()) {
            ++counters_.lost;
            return;
        }
        if ((skipUntilPTS_ && ptsSeconds < *skipUntilPTS_) || (arrivalFloor_ && ptsSeconds < arrivalFloor_->frontier)) {
            ++counters_.skipped;
            return;
        }
        if (frame.width() != displayWidth_ || frame.height() != displayHeight_) {
            displayWidth_ = frame.width();
            displayHeight_ = frame.height();
            sizeObserver = displaySizeObserver_;
        }
        auto at = std::upper_bound(
            reorder_.begin(), reorder_.end(), ptsSeconds, [](double t, const PendingFrame& f) { return t < f.pts; });
        reorder_.insert(at, PendingFrame{frame, ptsSeconds, std::move(sideData)});
        while (static_cast<int>(reorder_.size()) >= reorderDepth_) {
            PendingFrame f = std::move(reorder_.front());
            reorder_.pop_front();
            if (lastHandedPts_ && f.pts <= *lastHandedPts_) {
                ++counters_.lost; // arrived after a later frame was already shown
                continue;
            }
            noteHandedOff(f.pts);
            lastEnqueuedFrame_ = f.frame;
            out.push_back(std::move(f));
        }
    }
    if (sizeObserver)
        sizeObserver(frame.width(), frame.height());
    handOff(std::move(out));
}

void SampleBufferRenderer::handOff(std::vector<PendingFrame> frames)
{
    if (frames.empty())
        return;
    std::function<double(double)> timeline;
    {
        std::lock_guard lock(reorderLock_);
        timeline = timeline_;
    }
    displayQueue_->post([sink = sink_, accepted = accepted_, timeline, frames = std::move(frames)] {
        for (const auto& f : frames) {
            const double rendererTime = timeline ? timeline(f.pts) : f.pts;
            if (sink && sink->enqueue(f.frame, rendererTime, f.sideData))
                accepted->fetch_add(1);
        }
    });
}

bool SampleBufferRenderer::admitFrame(bool clockArmed, double packetTime, double clockTime)
{
    std::optional<double> rate;
    double effective;
    {
        std::lock_guard lock(reorderLock_);
        rate = felFrameRate_;
        if (finite(packetTime) && rate && *rate > 0) {
            const double r = *rate;
            if (gateMaxPacketPTS_ && *gateMaxPacketPTS_ - packetTime > 16.0 / r) {
                gateMaxPacketPTS_ = packetTime; // a jump back: start over, keep the lead
            } else {
                const double largest = gateMaxPacketPTS_ ? std::max(*gateMaxPacketPTS_, packetTime) : packetTime;
                gateMaxPacketPTS_ = largest;
                gateReorderLead_ = std::min(std::max(gateReorderLead_, largest - packetTime), 8.0 / r);
            }
        }
        effective = finite(packetTime) ? packetTime - gateReorderLead_
                                       : newestEnqueuedPts_.value_or(std::numeric_limits<double>::quiet_NaN());
    }
    if (sink_ && !sink_->isReadyForMoreMediaData())
        return false;
    if (!rate || !(*rate > 0) || !finite(*rate) || !clockArmed || !finite(effective) || !finite(clockTime))
        return true;
    return effective <= clockTime + 9.0 / *rate;
}

void SampleBufferRenderer::drainReorderBuffer()
{
    std::vector<PendingFrame> out;
    {
        std::lock_guard lock(reorderLock_);
        while (!reorder_.empty()) {
            PendingFrame f = std::move(reorder_.front());
            reorder_.pop_front();
            if (lastHandedPts_ && f.pts <= *lastHandedPts_) {
                ++counters_.lost;
                continue;
            }
            noteHandedOff(f.pts);
            lastEnqueuedFrame_ = f.frame;
            out.push_back(std::move(f));
        }
    }
    handOff(std::move(out));
}

void SampleBufferRenderer::setArrivalFloor(std::optional<double> time)
{
    skipUntilPTS_ = time;
    if (time && finite(*time) && arrivalFloor_) {
        arrivalFloor_->frontier = *time - arrivalFloor_->interval / 2;
        arrivalFloor_->pending.clear();
        arrivalFloor_->skipThreshold = time;
    }
}

void SampleBufferRenderer::flush(bool removeDisplayedImage, std::optional<double> skipTime, bool keepsArrivalFloor)
{
    {
        std::lock_guard lock(reorderLock_);
        reorder_.clear();
        pendingPresentations_.clear();
        lastHandedPts_.reset();
        newestEnqueuedPts_.reset();
        gateMaxPacketPTS_.reset();
        gateReorderLead_ = 0;
        gFlushGeneration.fetch_add(1);
        if (!keepsArrivalFloor)
            setArrivalFloor(skipTime);
    }
    displayQueue_->post([sink = sink_, removeDisplayedImage] {
        if (sink)
            sink->flush(removeDisplayedImage);
    });
}

void SampleBufferRenderer::setFrameRate(bool isDualLayer, std::optional<double> rate)
{
    std::lock_guard lock(reorderLock_);
    if (isDualLayer)
        felFrameRate_ = (rate && finite(*rate) && *rate > 0) ? *rate : 24.0;
    else
        felFrameRate_.reset();
    gateMaxPacketPTS_.reset();
    gateReorderLead_ = 0;
}

void SampleBufferRenderer::setFelFrameRate(std::optional<double> rate)
{
    std::lock_guard lock(reorderLock_);
    if (rate && *rate >= 10 && *rate <= 120)
        arrivalFloor_ = ArrivalFloor{1.0 / *rate, -std::numeric_limits<double>::infinity(), {}, std::nullopt};
    else
        arrivalFloor_.reset();
}

std::optional<bool> SampleBufferRenderer::prerollSatisfied(bool isLive, double clockTime)
{
    std::lock_guard lock(reorderLock_);
    if (!finite(clockTime))
        return std::nullopt;
    std::optional<double> rate = felFrameRate_;
    if (!rate && arrivalFloor_ && arrivalFloor_->interval > 0)
        rate = 1.0 / arrivalFloor_->interval;
    if (isLive && !rate)
        return std::nullopt;
    if (!newestEnqueuedPts_)
        return false;
    const double interval = rate ? 1.0 / *rate : 0;
    const double need = rate ? std::min(8 * interval, 0.167) : 0.125;
    return *newestEnqueuedPts_ + interval - clockTime >= need;
}

int64_t SampleBufferRenderer::presentedFrames(double clockTime)
{
    const auto status = sink_ ? sink_->status() : FrameSink::Status::ok;
    std::lock_guard lock(reorderLock_);
    if (status == FrameSink::Status::ok && finite(clockTime)) {
        while (!pendingPresentations_.empty() && pendingPresentations_.front() <= clockTime) {
            pendingPresentations_.pop_front();
            ++presentedCount_;
        }
    }
    return presentedCount_;
}

SampleBufferRenderer::HandoffCounters SampleBufferRenderer::takeHandoffCounters()
{
    std::lock_guard lock(reorderLock_);
    HandoffCounters c = counters_;
    counters_.minimumGap.reset();
    counters_.maximumGap.reset();
    return c;
}

void SampleBufferRenderer::flushFailedQueueBeforeResume()
{
    if (!sink_ || sink_->status() != FrameSink::Status::failed)
        return;
    LogHook::log("[SWRenderer] display queue failed before resume; flushing", LogCategory::swPlayback);
    std::function<void(QueueFlushReason)> observer;
    {
        std::lock_guard lock(reorderLock_);
        observer = queueFlushObserver_;
    }
    displayQueue_->post([sink = sink_] { sink->flush(false); });
    if (observer)
        observer(QueueFlushReason::failed);
}

void SampleBufferRenderer::loadRenderMetrics(std::function<void(std::optional<RenderMetrics>)> completion)
{
    if (completion)
        completion(sink_ ? sink_->renderMetrics() : std::nullopt);
}

void SampleBufferRenderer::updatePictureInPictureSubtitles(
    std::vector<SubtitleCue> cues, bool active, double delaySeconds)
{
    std::function<void()> start;
    {
        std::lock_guard lock(reorderLock_);
        pipCues_ = std::move(cues);
        pipActive_ = active;
        if (finite(delaySeconds))
            pipDelay_ = delaySeconds;
        if (active && !pipStarted_) {
            pipStarted_ = true;
            start = pipStartHandler_;
        }
    }
    if (start)
        start();
}

void SampleBufferRenderer::setPictureInPictureStartHandler(std::function<void()> handler)
{
    std::lock_guard lock(reorderLock_);
    pipStartHandler_ = std::move(handler);
}

void SampleBufferRenderer::syncDisplayQueue()
{
    displayQueue_->sync([] {});
}

} // namespace nimbra
