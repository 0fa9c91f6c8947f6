#include "types/live_recording_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log_hook.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace nimbra {
namespace {

std::string avError(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

void logRecording(const std::string& line)
{
    LogHook::log(line, LogCategory::muxer);
}

} // namespace

// LiveRecordingQueue

LiveRecordingQueue::LiveRecordingQueue(
    int64_t ceilingBytes, std::shared_ptr<SerialQueue> queue, std::function<void(QueuedPacket&&)> write)
    : ceiling_(ceilingBytes)
    , queue_(std::move(queue))
    , write_(std::move(write))
{
}

bool LiveRecordingQueue::enqueue(QueuedPacket packet)
{
    const int64_t size = static_cast<int64_t>(packet.bytes.size());
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return false;
        if (pendingBytes_ + size > ceiling_) {
            droppedBytes_ += size;
            return false;
        }
        pendingBytes_ += size;
        pending_.push_back(std::move(packet));
    }
    queue_->post([this] { drainOne(); });
    return true;
}

void LiveRecordingQueue::drainOne()
{
    QueuedPacket packet;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty())
            return;
        packet = std::move(pending_.front());
        pending_.pop_front();
        pendingBytes_ -= static_cast<int64_t>(packet.bytes.size());
    }
    write_(std::move(packet));
}

void LiveRecordingQueue::finish(std::function<void()> drained)
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    // Posted after every drain job of the queued packets, so it runs once they are written.
    queue_->post([this, drained = std::move(drained)] {
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty())
                    break;
            }
            drainOne();
        }
        if (drained)
            drained();
    });
}

int64_t LiveRecordingQueue::droppedBytes() const
{
    std::lock_guard lock(mutex_);
    return droppedBytes_;
}

int64_t LiveRecordingQueue::pendingBytes() const
{
    std::lock_guard lock(mutex_);
    return pendingBytes_;
}

// LiveRecordingWriter

LiveRecordingWriter::LiveRecordingWriter(std::string path, FailureHandler onFailure)
    : path_(std::move(path))
    , onFailure_(std::move(onFailure))
    , serialQueue_(SerialQueue::create("nimbra.record"))
{
}

std::shared_ptr<LiveRecordingWriter> LiveRecordingWriter::create(const std::string& path,
    const std::vector<RecordingStreamDescriptor>& streams, int64_t queueCeilingBytes, FailureHandler onFailure)
{
    std::shared_ptr<LiveRecordingWriter> w(new LiveRecordingWriter(path, std::move(onFailure)));
    AVFormatContext* ctx = nullptr;
    int rc = avformat_alloc_output_context2(&ctx, nullptr, "mpegts", path.c_str());
    if (rc < 0 || !ctx)
        throw RecordingFailure::cannotCreateFile(avError(rc));
    auto fail = [&](RecordingFailure f) {
        if (ctx->pb)
            avio_closep(&ctx->pb);
        avformat_free_context(ctx);
        return f;
    };
    for (const auto& d : streams) {
        if (d.codecParameters.isEmpty() || d.timeBaseNum <= 0 || d.timeBaseDen <= 0)
            continue;
        AVStream* st = avformat_new_stream(ctx, nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, d.codecParameters.codecParameters()) < 0)
            throw fail(RecordingFailure::cannotCreateFile("cannot add stream"));
        st->codecpar->codec_tag = 0;
        st->time_base = AVRational{d.timeBaseNum, d.timeBaseDen};
        w->mapping_[d.sourceStreamIndex] = OutputStream{st->index, st->time_base};
        if (d.isVideo && !w->videoSourceStreamIndex_)
            w->videoSourceStreamIndex_ = d.sourceStreamIndex;
    }
    if (w->mapping_.empty())
        throw fail(RecordingFailure::noStreamsToCopy());
    rc = avio_open(&ctx->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        throw fail(RecordingFailure::cannotCreateFile(avError(rc)));
    rc = avformat_write_header(ctx, nullptr);
    if (rc < 0) {
        auto f = fail(RecordingFailure::cannotCreateFile(avError(rc)));
        std::remove(path.c_str());
        throw f;
    }
    w->ctx_ = ctx;
    w->bytesWritten_ = avio_tell(ctx->pb);
    LiveRecordingWriter* raw = w.get(); // the queue lives inside the writer
    w->queue_ = std::make_unique<LiveRecordingQueue>(queueCeilingBytes, w->serialQueue_,
        [raw](LiveRecordingQueue::QueuedPacket&& p) { raw->writeQueued(std::move(p)); });
    logRecording("[Recording] started path=" + path + " streams=" + std::to_string(w->mapping_.size()));
    return w;
}

LiveRecordingWriter::~LiveRecordingWriter()
{
    if (!queue_)
        return; // never opened: create() failed before the file was ready
    bool needsTeardown;
    {
        std::lock_guard lock(teardownMutex_);
        needsTeardown = !teardownStarted_;
    }
    if (needsTeardown) {
        finish(RecordingEndReason::sessionEnded);
    }
    waitForTeardown();
}

void LiveRecordingWriter::recordPacket(const AVPacket* packet)
{
    if (!packet)
        return;
    bool refused = false;
    {
        std::lock_guard lock(ctxLock_);
        if (closed_ || !mapping_.count(packet->stream_index))
            return;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (!sawFirstKeyframe_) {
            const bool opens = key && (!videoSourceStreamIndex_ || *videoSourceStreamIndex_ == packet->stream_index);
            if (!opens)
                return;
            sawFirstKeyframe_ = true;
        }
        LiveRecordingQueue::QueuedPacket q;
        q.bytes.assign(packet->data, packet->data + std::max(packet->size, 0));
        q.sourceStreamIndex = packet->stream_index;
        q.pts = packet->pts;
        q.dts = packet->dts;
        q.duration = packet->duration;
        q.isKeyframe = key;
        refused = !queue_->enqueue(std::move(q));
    }
    if (refused) {
        int64_t written, dropped;
        {
            std::lock_guard lock(ctxLock_);
            if (closed_)
                return; // finishing: the queue refuses by design
            written = bytesWritten_;
            dropped = queue_->droppedBytes();
        }
        reportFailure(RecordingFailure::writeTooSlow(written, dropped));
    }
}

void LiveRecordingWriter::writeQueued(LiveRecordingQueue::QueuedPacket&& q)
{
    std::optional<RecordingFailure> failure;
    {
        std::lock_guard lock(ctxLock_);
        if (!ctx_ || pendingFailure_)
            return;
        auto it = mapping_.find(q.sourceStreamIndex);
        if (it == mapping_.end())
            return;
        AVStream* st = ctx_->streams[it->second.outputIndex];
        AVPacket* p = av_packet_alloc();
        if (!p || av_new_packet(p, static_cast<int>(q.bytes.size())) < 0) {
            av_packet_free(&p);
            failure = RecordingFailure::writeFailed("out of memory");
        } else {
            if (!q.bytes.empty())
                std::memcpy(p->data, q.bytes.data(), q.bytes.size());
            p->pts = q.pts;
            p->dts = q.dts;
            p->duration = q.duration;
            p->stream_index = it->second.outputIndex;
            if (q.isKeyframe)
                p->flags |= AV_PKT_FLAG_KEY;
            av_packet_rescale_ts(p, it->second.sourceTimeBase, st->time_base);
            const int rc = av_interleaved_write_frame(ctx_, p);
            av_packet_free(&p);
            bytesWritten_ = std::max<int64_t>(bytesWritten_, avio_tell(ctx_->pb));
            if (rc == AVERROR(ENOSPC))
                failure = RecordingFailure::diskFull(bytesWritten_);
            else if (rc < 0 && rc != AVERROR(EINVAL)) // a packet with bad timestamps is skipped
                failure = RecordingFailure::writeFailed(avError(rc));
        }
    }
    if (failure)
        reportFailure(*failure);
}

void LiveRecordingWriter::reportFailure(const RecordingFailure& failure)
{
    {
        std::lock_guard lock(ctxLock_);
        if (failureReported_ || closed_)
            return;
        failureReported_ = true;
        pendingFailure_ = failure;
        closed_ = true;
    }
    {
        std::lock_guard lock(teardownMutex_);
        if (teardownStarted_)
            return;
        teardownStarted_ = true;
    }
    logRecording(std::string("[Recording] failed: ") + failure.what());
    // The jobs hold the serial queue, not the writer: the writer's destructor waits for the
    // teardown, so it is alive until leaveTeardown(), and nothing touches it afterwards.
    queue_->finish([this, q = serialQueue_, failure] {
        teardown("failed");
        FailureHandler handler = onFailure_;
        leaveTeardown();
        if (handler)
            handler(failure);
    });
}

void LiveRecordingWriter::finish(RecordingEndReason reason)
{
    if (!queue_)
        return;
    {
        std::lock_guard lock(ctxLock_);
        closed_ = true;
    }
    {
        std::lock_guard lock(teardownMutex_);
        if (teardownStarted_)
            return;
        teardownStarted_ = true;
    }
    // The finish may come from the destructor, when no shared owner is left.
    queue_->finish([this, q = serialQueue_, reason] {
        teardown(std::string(toString(reason)));
        leaveTeardown();
    });
}

void LiveRecordingWriter::teardown(const std::string& reason)
{
    int64_t dropped = queue_->droppedBytes();
    std::lock_guard lock(ctxLock_);
    if (!ctx_)
        return;
    int rc = av_write_trailer(ctx_);
    if (ctx_->pb)
        bytesWritten_ = std::max<int64_t>(bytesWritten_, avio_tell(ctx_->pb));
    const int closeRc = avio_closep(&ctx_->pb);
    avformat_free_context(ctx_);
    ctx_ = nullptr;
    if ((rc < 0 || closeRc < 0) && !pendingFailure_)
        pendingFailure_ = RecordingFailure::writeFailed(avError(rc < 0 ? rc : closeRc));
    logRecording("[Recording] finished reason=" + reason + " dropped=" + std::to_string(dropped)
        + " bytes=" + std::to_string(bytesWritten_));
}

void LiveRecordingWriter::leaveTeardown()
{
    std::lock_guard lock(teardownMutex_);
    teardownFinished_ = true;
    teardownDone_.notify_all();
}

void LiveRecordingWriter::waitForTeardown()
{
    std::unique_lock lock(teardownMutex_);
    if (!teardownStarted_)
        return;
    teardownDone_.wait(lock, [this] { return teardownFinished_; });
}

int64_t LiveRecordingWriter::bytesWritten() const
{
    std::lock_guard lock(ctxLock_);
    return bytesWritten_;
}

std::optional<RecordingFailure> LiveRecordingWriter::pendingFailure() const
{
    std::lock_guard lock(ctxLock_);
    return pendingFailure_;
}

bool LiveRecordingWriter::isClosed() const
{
    std::lock_guard lock(ctxLock_);
    return closed_;
}

bool LiveRecordingWriter::sawFirstKeyframe() const
{
    std::lock_guard lock(ctxLock_);
    return sawFirstKeyframe_;
}

} // namespace nimbra
