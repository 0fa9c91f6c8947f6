#include "reader/forward_only_stream.h"

#include "platform/engine_clock.h"

#include <algorithm>
#include <utility>

namespace nimbra {

ForwardOnlyStream::ForwardOnlyStream(std::shared_ptr<EngineClock> clock)
    : _clock(std::move(clock)), _systemClock(dynamic_cast<SystemEngineClock*>(_clock.get()) != nullptr)
{
}

void ForwardOnlyStream::attach(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task)
{
    std::lock_guard lock(_sync->lock);
    _session = std::move(session);
    _task = std::move(task);
}

void ForwardOnlyStream::detach()
{
    std::lock_guard lock(_sync->lock);
    _session.reset();
    _task.reset();
}

bool ForwardOnlyStream::claimStart()
{
    std::lock_guard lock(_sync->lock);
    return !std::exchange(_started, true);
}

void ForwardOnlyStream::setExpectedBytes(int64_t bytes)
{
    std::lock_guard lock(_sync->lock);
    _expectedBytes = bytes >= 1 ? bytes : -1;
}

void ForwardOnlyStream::refuse(int status)
{
    std::lock_guard lock(_sync->lock);
    _refusedStatus = status;
}

ForwardOnlyStream::Arrival ForwardOnlyStream::append(std::vector<uint8_t> bytes)
{
    Arrival arrival;
    std::lock_guard lock(_sync->lock);
    if (_failed || bytes.empty())
        return arrival;
    arrival.taken = true;
    arrival.first = _buffer.count() == 0 && _bytesRead == 0;
    arrival.bytes = static_cast<int64_t>(bytes.size());
    _buffer.append(std::move(bytes));
    const int64_t size = _buffer.count();
    _peakBytes = std::max(_peakBytes, size);
    if (size > kFlowControlLimit) {
        _failed = true;
        _failureCause = AVIOReaderError(AVIOReaderError::Case::originIgnoresFlowControl);
        arrival.toCancel = _task;
    } else if (!_taskSuspended && size > kHighWater) {
        _taskSuspended = true;
        arrival.toSuspend = _task;
    }
    ++_signals;
    _sync->changed.notify_all();
    return arrival;
}

void ForwardOnlyStream::end(std::optional<int> urlFailureCode, bool failed)
{
    std::lock_guard lock(_sync->lock);
    _urlFailureCode = urlFailureCode;
    if (failed)
        _failed = true;
    _ended = true;
    ++_signals;
    _sync->changed.notify_all();
}

ForwardOnlyStream::Step ForwardOnlyStream::take(uint8_t* destination, int64_t count, int64_t& position)
{
    Step step;
    std::lock_guard lock(_sync->lock);
    const int64_t offset = position - _bytesRead;
    const int64_t available = _buffer.count() - offset;
    if (offset < 0 || available <= 0) {
        if (_ended) {
            step.ended = true;
            return step;
        }
        if (_taskSuspended) {
            _taskSuspended = false;
            step.toResume = _task;
        }
        step.mustWait = true;
        return step;
    }
    const int64_t n = std::min(count, available);
    _buffer.copy(destination, offset, n);
    position += n;
    step.copied = n;
    const int64_t behind = position - _bytesRead;
    if (behind > kKeptBehind) {
        const int64_t drop = behind - kKeptBehind;
        _buffer.advance(drop);
        _bytesRead += drop;
    }
    if (_taskSuspended && _buffer.count() < kHighWater / 2) {
        _taskSuspended = false;
        step.toResume = _task;
    }
    return step;
}

bool ForwardOnlyStream::waitForChange(double seconds)
{
    std::unique_lock lock(_sync->lock);
    const uint64_t seen = _signals;
    const auto deadline =
        _clock->now() + std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(seconds));
    while (_signals == seen) {
        if (_clock->now() >= deadline)
            return false;
        if (_systemClock) {
            _sync->changed.wait_until(lock, std::chrono::time_point<std::chrono::steady_clock, EngineClock::Duration>(
                                                deadline.time_since_epoch()));
        } else {
            std::weak_ptr<Sync> weak = _sync;
            TimerHandle timer = _clock->scheduleAt(deadline, [weak] {
                if (auto sync = weak.lock()) {
                    std::lock_guard guard(sync->lock);
                    sync->changed.notify_all();
                }
            });
            _sync->changed.wait(lock);
            timer.cancel();
        }
    }
    return true;
}

void ForwardOnlyStream::signal()
{
    std::lock_guard lock(_sync->lock);
    ++_signals;
    _sync->changed.notify_all();
}

std::vector<uint8_t> ForwardOnlyStream::peekHead(size_t count)
{
    std::lock_guard lock(_sync->lock);
    if (_bytesRead != 0)
        return {};
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(count), _buffer.count());
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (n > 0)
        _buffer.copy(bytes.data(), 0, n);
    return bytes;
}

bool ForwardOnlyStream::canSeekTo(int64_t target)
{
    std::lock_guard lock(_sync->lock);
    return target >= _bytesRead;
}

ForwardOnlyStream::Status ForwardOnlyStream::status()
{
    std::lock_guard lock(_sync->lock);
    Status status;
    status.refusedStatus = _refusedStatus;
    status.ended = _ended;
    status.failed = _failed;
    status.cause = _failureCause;
    status.total = _bytesRead + _buffer.count();
    status.expected = _expectedBytes;
    status.endedEmpty = _ended && _buffer.count() == 0 && _bytesRead == 0;
    status.urlFailureCode = _urlFailureCode;
    return status;
}

int64_t ForwardOnlyStream::expectedBytes()
{
    std::lock_guard lock(_sync->lock);
    return _expectedBytes;
}

std::shared_ptr<UrlSessionTask> ForwardOnlyStream::abandon(bool& wasSuspended)
{
    std::lock_guard lock(_sync->lock);
    ++_signals;
    _sync->changed.notify_all();
    wasSuspended = std::exchange(_taskSuspended, false);
    return _task;
}

std::shared_ptr<UrlSessionTask> ForwardOnlyStream::discard(bool& wasSuspended, std::shared_ptr<UrlSession>& session)
{
    std::lock_guard lock(_sync->lock);
    _ended = true;
    _buffer = ChunkedByteWindow();
    session = std::move(_session);
    _session.reset();
    auto task = std::move(_task);
    _task.reset();
    wasSuspended = std::exchange(_taskSuspended, false);
    ++_signals;
    _sync->changed.notify_all();
    return task;
}

} // namespace nimbra
